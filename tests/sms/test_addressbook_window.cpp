// The address book page and the receiver field in the main window, wired as the program wires
// them: the tab filled, the SMS page's refresh filling the list, "SMS Senden" switching to the
// SMS tab, the receiver field normalised when the focus leaves it, " An...   " enabled.
#include "data/datacollection.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "sms/formaddressbookpage.h"
#include "sms/formsmsaddressbook.h"
#include "sms/formsmspage.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/guiapp.h"
#include "tests/support/nobrowser.h"
#include "tests/support/testpaths.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace riz {
namespace {

TEST(AddressBookWindow, PageAndReceiverFieldInTheMainWindow)
{
    test::GuiApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    DialogDriver::Clear();
    test::UseNoBrowser();
    const std::string dir = test::TempDir("riz-addr-window");
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        test::AddContact("Hans Meier", "0172 5555555", "Familie;");
        test::AddContact("Peter Schulz", "", "Familie;");
        InstallProgramParts(window);
        TFormAddressBookPage* book = FormAddressBookPage();
        TFormSMSPage* sms = FormSMSPage();
        ASSERT_NE(book, nullptr);
        EXPECT_TRUE(window.PageWidget(TFormRIZAvivaze::pgAddressBook)->isAncestorOf(book));

        // Showing the window refreshes the SMS page, which fills the address book list.
        window.ShowMainWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(test::ListRows(book->LVAddressBook),
                  (std::vector<std::string>{"Hans Meier", "Peter Schulz", "Familie [Gruppe]"}));
        EXPECT_TRUE(sms->BtnTo->isEnabled());
        EXPECT_TRUE(book->BtnSendSMSToContact->isEnabled());
        // The import's button, wired by the shell.
        EXPECT_TRUE(book->BtnOutlook->isEnabled());
        EXPECT_EQ(book->BtnOutlook->text(), LoadQStr(52106));

        window.ShowPage(TFormRIZAvivaze::pgAddressBook);
        test::SelectRows(book->LVAddressBook, {"Peter Schulz", "Familie"});
        book->BtnSendSMSToContact->click();
        EXPECT_EQ(window.CurrentPage(), TFormRIZAvivaze::pgSMS);
        EXPECT_EQ(sms->EReceiver->text(), QStringLiteral("Familie;"));
        EXPECT_TRUE(DataModuleSMS->ReceiverChosen);
        EXPECT_EQ(sms->LCost->text(), QStringLiteral("Kosten: 0 SMS x 1 Empfänger = 0 Credits"));

        // Typed, then left for the message field: normalised, the number turned into the name.
        sms->EReceiver->setFocus();
        sms->EReceiver->selectAll();
        QTest::keyClicks(sms->EReceiver, QStringLiteral("peter,  0172/555 5555"));
        EXPECT_FALSE(DataModuleSMS->ReceiverChosen);
        sms->MMessage->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(sms->EReceiver->text(), QStringLiteral("Peter Schulz;Hans Meier;"));

        // " An...   " adds from the address book.
        test::Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
            QTest::keyClicks(d.ESearch, QStringLiteral("fam"));
            d.BtnOK->click();
        });
        sms->BtnTo->click();
        EXPECT_EQ(sms->EReceiver->text(), QStringLiteral("Peter Schulz;Hans Meier;Familie;"));

        RemoveProgramParts();
    }
    DestroyDataModules();
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
    EXPECT_FALSE(ModalHook::HasPending());
}

} // namespace
} // namespace riz
