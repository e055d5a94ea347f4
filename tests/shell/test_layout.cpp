// Every window of the program, offscreen, as the user sees it: each entry of the shared window
// list is opened (filled with typical and the longest texts) and checked for controls that got
// less room than they need. The same program runs three times (ctest): at 100 %, at 200 %
// (QT_SCALE_FACTOR=2) and with a 12 pt font (RIZ_LAYOUT_FONT_POINTS=12: the desktop's font, and
// the dialogs' own). The list of opened windows is printed, so a window missing from it shows.
#include "platform/modalhook.h"
#include "platform/text.h"
#include "tests/support/allwindows.h"
#include "tests/support/guiapp.h"
#include "tests/support/layoutcheck.h"
#include "widgets/dialogfont.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace riz::test {
namespace {

int FontPoints()
{
    const char* points = std::getenv("RIZ_LAYOUT_FONT_POINTS");
    return points ? std::atoi(points) : 0;
}

class Layout : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GuiApp();
        if (const int points = FontPoints()) {
            QFont font = QApplication::font();
            font.setPointSize(points);
            QApplication::setFont(font);
            SetDialogPointSize(points);
        }
    }
};

TEST_F(Layout, EveryWindowGivesItsControlsTheRoomTheyNeed)
{
    const double scale = QApplication::primaryScreen()->devicePixelRatio();
    std::printf("[ layout   ] scale %.0f %%, font %d pt, dialogs %d pt\n", scale * 100,
                QApplication::font().pointSize(), DialogPointSize());
    TWindowWorld world;
    std::vector<std::string> problems;
    int opened = 0;
    for (const TWindowEntry& entry : AllWindows()) {
        bool visited = false;
        try {
            entry.Open(world, [&](QWidget& window) {
                visited = true;
                ++opened;
                EXPECT_TRUE(ContainsType(window, entry.FormClass))
                    << entry.Name << " opened " << TypeName(window);
                const std::vector<std::string> found = CheckLayout(window);
                std::printf("[ window   ] %-48s %4dx%-4d %s\n", entry.Name.c_str(), window.width(),
                            window.height(), found.empty() ? "ok" : "PROBLEMS");
                for (const std::string& p : found) {
                    std::printf("[ problem  ]     %s\n", p.c_str());
                    problems.push_back(entry.Name + ": " + p);
                }
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.Name << ": " << e.what();
        }
        EXPECT_TRUE(visited) << entry.Name << " was not opened";
        EXPECT_EQ(world.TakeTasks(), std::vector<int>{}) << entry.Name << " asked the server";
    }
    std::printf("[ layout   ] %d windows opened, %zu problems\n", opened, problems.size());
    EXPECT_TRUE(problems.empty()) << problems.size() << " layout problems (listed above)";
}

// A word-wrapped label is cut only by a piece its wrap cannot break: a compound with hyphens
// wraps after a hyphen ("Willkommens-Credit-" / "Code"), a word without one does not.
TEST_F(Layout, AWrappedLabelIsCutOnlyByWhatItsWrapCannotBreak)
{
    const struct
    {
        QString Text;
        bool Cut;
    } cases[] = {
        {QStringLiteral("Sie haben sich bereits einen Willkommens-Credit-Code geben lassen."),
         false},
        {QStringLiteral("Der Willkommenscreditcodeverwaltungsdienst antwortet nicht."), true},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(c.Text);
        label->setWordWrap(true);
        layout->addWidget(label);
        const QFontMetrics fm(label->font());
        // Room for "Willkommens-Credit-", not for the whole compound.
        label->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Willkommens-Credit-")) + 4);
        window.show();
        QApplication::processEvents();
        ASSERT_LT(label->contentsRect().width(),
                  fm.horizontalAdvance(QStringLiteral("Willkommens-Credit-Code")));
        const std::vector<std::string> found = CheckLayout(window);
        const bool cut = std::any_of(found.begin(), found.end(), [](const std::string& p) {
            return p.find("wider than the label") != std::string::npos;
        });
        EXPECT_EQ(cut, c.Cut) << c.Text.toStdString();
    }
}

} // namespace
} // namespace riz::test
