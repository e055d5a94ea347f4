// The import's buttons in the main window, wired as the program wires them: "Importieren..." on
// the "Adressen" tab reads the chosen file and the desktop's stores of the user's home, and the
// page shows the contacts taken over, the reminder page their birthdays; on the "Reminder" tab
// the events.
#include "account/accountui.h"
#include "data/datacollection.h"
#include "data/datamodules.h"
#include "organizer/formreminderpage.h"
#include "outlook/formoutlookselection.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "sms/formaddressbookpage.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/guiapp.h"
#include "tests/support/nobrowser.h"
#include "tests/support/testpaths.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace riz {
namespace {

TEST(ImportWindow, ButtonsOfBothPagesImportAndRefresh)
{
    test::GuiApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    DialogDriver::Clear();
    test::UseNoBrowser();
    // A home of the test's own, without Evolution or Thunderbird.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(test::TempDir("riz-import-home")));
    qunsetenv("XDG_DATA_HOME");
    Clock::SetNow(EncodeDateTime({2026, 6, 1, 10, 0, 0, 0}));
    // The credits page asks the service when the window is shown; no service here.
    AccountTaskRunner() = [](int, int& result) {
        result = 0;
        return 2;
    };
    const std::string dir = test::TempDir("riz-import-window");
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        test::LogInAddressBookProfile(3);
        test::AddContact("Hans Meier", "0172 5555555");
        InstallProgramParts(window);
        window.ShowMainWindow();
        TFormAddressBookPage* book = FormAddressBookPage();
        TFormReminderPage* reminder = FormReminderPage();
        ASSERT_NE(book, nullptr);
        ASSERT_NE(reminder, nullptr);
        EXPECT_EQ(test::ListRows(book->LVAddressBook), std::vector<std::string>{"Hans Meier"});

        ModalHook::PushAnswer("file-open", 1, test::DataFile("outlook/vcard30-folded.vcf"));
        test::Drive<TFormOutlookContacts>("TFormOutlookContacts", [](TFormOutlookContacts& d) {
            d.BtnSelectAll->click();
            d.BtnTakeOver->click();
        });
        book->BtnOutlook->click();
        EXPECT_EQ(
            test::ListRows(book->LVAddressBook),
            (std::vector<std::string>{"Hans Meier", "Meier, Peter", "Schmidt, Anna (Vertrieb)"}));
        EXPECT_EQ(book->LContactCount->text(), QStringLiteral("3"));
        // Anna Schmidt's birthday on the reminder page.
        ASSERT_EQ(reminder->LVBirthDay->topLevelItemCount(), 1);
        EXPECT_EQ(reminder->LVBirthDay->topLevelItem(0)->text(1),
                  QStringLiteral("Schmidt, Anna (Vertrieb)"));

        ModalHook::PushAnswer("info", 1);
        ModalHook::PushAnswer("file-open", 1, test::DataFile("outlook/calendar.ics"));
        test::Drive<TFormOutlookCalendar>("TFormOutlookCalendar", [](TFormOutlookCalendar& d) {
            d.LVRemindList->topLevelItem(0)->setSelected(true);
            d.BtnSelect->click();
            d.BtnTakeOver->click();
        });
        reminder->BtnOutlook->click();
        ASSERT_EQ(reminder->LVRemindList->topLevelItemCount(), 1);
        EXPECT_EQ(reminder->LVRemindList->topLevelItem(0)->text(0), QStringLiteral("09.06.2026"));

        RemoveProgramParts();
    }
    DestroyDataModules();
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
    Clock::Reset();
    AccountTaskRunner() = nullptr;
    qputenv("HOME", home);
    EXPECT_FALSE(ModalHook::HasPending());
}

} // namespace
} // namespace riz
