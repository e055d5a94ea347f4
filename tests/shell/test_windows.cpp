// The shared list of every window of the program (tests/support/allwindows.h), checked
// itself: every form class the sources define has an entry, and every entry opens a window
// of that class, offscreen, without asking the server. The checks that span all windows
// (layout, accessibility) rely on both.
#include "tests/support/allwindows.h"
#include "tests/support/guiapp.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

namespace riz::test {
namespace {

class Windows : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GuiApp(); }
};

TEST_F(Windows, EveryFormClassOfTheSourcesHasAnEntry)
{
    const std::set<std::string> classes = FormClassesInSources();
    // The scan itself works: it finds forms of every feature folder.
    for (const char* known : {"riz::TFormEnterCreditCode", "riz::TFormOrganizer", "riz::TFormLogo",
                              "riz::TFormContactProperties", "riz::TFormSettings",
                              "riz::TFormOutlookCalendar", "riz::TFormBanner"})
        EXPECT_TRUE(classes.count(known)) << known;
    EXPECT_EQ(FormClassesWithoutEntry(), std::vector<std::string>{});
}

TEST_F(Windows, EveryEntryOpensAWindowOfItsClass)
{
    TWindowWorld world;
    int opened = 0;
    for (const TWindowEntry& entry : AllWindows()) {
        bool visited = false;
        try {
            entry.Open(world, [&](QWidget& window) {
                visited = true;
                ++opened;
                EXPECT_TRUE(window.isVisible()) << entry.Name;
                EXPECT_TRUE(ContainsType(window, entry.FormClass))
                    << entry.Name << " opened " << TypeName(window);
                std::printf("[ window   ] %-48s %s\n", entry.Name.c_str(),
                            TypeName(window).c_str());
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.Name << ": " << e.what();
        }
        EXPECT_TRUE(visited) << entry.Name << " was not opened";
        EXPECT_EQ(world.TakeTasks(), std::vector<int>{}) << entry.Name << " asked the server";
    }
    std::printf("[ windows  ] %d opened\n", opened);
    EXPECT_GT(opened, 0);
}

} // namespace
} // namespace riz::test
