// The send flow in the main window: a message taken back from the queue onto the page is
// stored there again when the window is shown anew and when "Beenden" ends the program.
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "organizer/organizerseams.h"
#include "platform/modalhook.h"
#include "platform/widgets/msgbox.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "tests/sms/addressbooktest.h"
#include "tests/sms/sendtest.h"
#include "tests/sms/smstest.h"
#include "tests/support/guiapp.h"
#include "tests/support/nobrowser.h"
#include "tests/support/testpaths.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace riz;
using namespace riz::test;

namespace {

// The organizer's "Ändern" on a stored message, as the main window runs it.
void EditStored(int queueId)
{
    ASSERT_TRUE(DataModuleSMS->CDSSMSQueue.Locate("QUEUE_ID", TValue(std::int32_t(queueId))));
    OrganizerSeams().EditStoredMessage();
    DataModuleSMS->CommitMessageTables();
    FormSMSPage()->UpdateView();
}

TEST(SendFlowInMainWindow, ATakenBackMessageIsStoredAgainBeforeThePageIsEmptiedOrTheProgramEnds)
{
    GuiApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    UseNoBrowser();
    const std::string dir = TempDir("riz-send-shell");
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        InstallProgramParts(window);
        LogInProfile("+49 172 5555555");
        DataModuleCust->CommitCustomerTables();
        // Known payment options: the refresh of the page asks the service for none.
        AppParam->SetValidPaymentOptions("<free-50>");
        AppParam->SetOneUserProfileFinished(true); // the next start reads the tables
        PutQueueRow(1, "0171 1111111;", "Erste");
        PutQueueRow(2, "0160 2222222;", "Zweite");
        DataModuleSMS->CommitMessageTables();
        window.ShowMainWindow();
        TFormSMSPage* page = FormSMSPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->LQueueCount->text(), QStringLiteral("2"));

        // Taken back, then the window hidden and shown again: the page is emptied; the
        // message never left the queue, so nothing is said.
        EditStored(1);
        EXPECT_EQ(page->MMessage->toPlainText(), QStringLiteral("Erste"));
        EXPECT_EQ(QueueRows({"QUEUE_ID"}), (std::vector<std::string>{"1", "2"}));
        window.hide();
        window.ShowMainWindow();
        EXPECT_TRUE(TakeShown().empty());
        EXPECT_EQ(page->MMessage->toPlainText(), QString());
        EXPECT_EQ(QueueRows(),
                  (std::vector<std::string>{"1|0171 1111111;|Erste", "2|0160 2222222;|Zweite"}));

        // A new message typed, then the window hidden and shown again: it is kept as a draft.
        QTest::keyClicks(page->EReceiver, QStringLiteral("0151 3333333"));
        SendPage::TypeInto(page->MMessage, QStringLiteral("Neu"));
        window.hide();
        ModalHook::PushAnswer("info", TMsgBox::mrOk); // no tray here: a box tells it
        window.ShowMainWindow();
        EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30112)});
        EXPECT_EQ(page->MMessage->toPlainText(), QString());

        // Taken back and edited, then "Beenden".
        EditStored(2);
        page->MMessage->moveCursor(QTextCursor::End);
        SendPage::TypeInto(page->MMessage, QStringLiteral(" und mehr"));
        ModalHook::PushAnswer("info", TMsgBox::mrOk);
        window.MenuItemExitClick();
        EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30112)});
        RemoveProgramParts();
    }
    DestroyDataModules();
    TFormRIZAvivaze::SharedHooks() = {};

    // Started again: the message is in "Gelagerte SMS".
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        DataModuleCust->LoginCustomer("kunde1@example.de");
        EXPECT_EQ(QueueRows({"QUEUE_ID", "RECEIVER", "SMS_TEXT", "TREE"}),
                  (std::vector<std::string>{"1|0171 1111111;|Erste|Gelagerte SMS;",
                                            "2|0160 2222222;|Zweite und mehr|Gelagerte SMS;",
                                            "3|0151 3333333|Neu|Gelagerte SMS;Entwürfe;"}));
    }
    DestroyDataModules();
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
    EXPECT_FALSE(ModalHook::HasPending());
}

// A confirmed log-off stores it too, before the profile leaves (here the only profile: the
// program ends after it).
TEST(SendFlowInMainWindow, ATakenBackMessageIsStoredAgainAtALogOff)
{
    GuiApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    UseNoBrowser();
    const std::string dir = TempDir("riz-send-logoff");
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        InstallProgramParts(window);
        LogInProfile("+49 172 5555555");
        DataModuleCust->CommitCustomerTables();
        AppParam->SetValidPaymentOptions("<free-50>");
        PutQueueRow(1, "0171 1111111;", "Erste");
        DataModuleSMS->CommitMessageTables();
        window.ShowMainWindow();
        EditStored(1);
        EXPECT_EQ(QueueRows({"QUEUE_ID"}), std::vector<std::string>{"1"});
        FormSMSPage()->MMessage->moveCursor(QTextCursor::End);
        SendPage::TypeInto(FormSMSPage()->MMessage, QStringLiteral(" geändert"));
        ModalHook::PushAnswer("question", TMsgBox::mrYes); // 20101: log off?
        ModalHook::PushAnswer("info", TMsgBox::mrOk);      // 30112
        TFormRIZAvivaze::SharedHooks().LogOff();
        const std::vector<std::string> shown = TakeShown();
        ASSERT_EQ(shown.size(), 2U);
        EXPECT_EQ(shown[1], Box("info", 30112));
        EXPECT_EQ(QueueRows({"QUEUE_ID", "SMS_TEXT"}),
                  std::vector<std::string>{"1|Erste geändert"});
        RemoveProgramParts();
    }
    DestroyDataModules();
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
    EXPECT_FALSE(ModalHook::HasPending());
}

} // namespace
