// The SMS page's "Organizer" button: the organizer opens over the page, a message sent again
// lands in the message field, a stored message to change goes to the send flow's hook, and
// the page is brought up to date afterwards.
#include "organizer/formorganizer.h"
#include "shell/organizerbutton.h"
#include "sms/formsmspage.h"
#include "tests/organizer/organizertest.h"
#include "tests/support/guiapp.h"
#include "widgets/shellrequests.h"
#include "widgets/sortedlistview.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gmock/gmock.h>

using namespace riz;
using namespace riz::test;
using ::testing::ElementsAre;

namespace {

// Inside the organizer: a click on a folder, a row of its list, then a toolbar button.
void ClickThrough(QDialog& d, const QString& folder, int row, QAction* (*button)(TFormOrganizer&))
{
    auto& f = static_cast<TFormOrganizer&>(d);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const auto found = f.TVHistory->findItems(folder, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(f.TVHistory->viewport(), Qt::LeftButton, {},
                      f.TVHistory->visualItemRect(found[0]).center());
    QTest::mouseClick(f.LVHistory->viewport(), Qt::LeftButton, {},
                      f.LVHistory->visualItemRect(f.LVHistory->topLevelItem(row)).center());
    QTest::mouseClick(f.ToolBar->widgetForAction(button(f)), Qt::LeftButton);
    if (d.isVisible())
        d.reject();
}

class OrganizerButton : public OrganizerTest
{
protected:
    void SetUp() override
    {
        OrganizerTest::SetUp();
        AddHistory("Gesendete SMS;", "491711234567", "1,", "Bis morgen");
        AddQueued(1, "Peter", "erste");
        AddQueued(2, "Paul", "zweite");
        Commit();
        SetUpdateCheckHandler([this](int mode) { updateChecks.push_back(mode); });
        page = std::make_unique<TFormSMSPage>();
        TSMSPage::THooks hooks;
        InstallOrganizer(*page, hooks);
        hooks.UpdateQueueCounter = [this] { ++counterUpdates; };
        page->Page().InstallHooks(std::move(hooks));
        page->resize(549, 322);
        page->show();
        page->ResetSMSPage();
    }
    void TearDown() override
    {
        page.reset();
        SetUpdateCheckHandler(nullptr);
        OrganizerTest::TearDown();
    }

    std::unique_ptr<TFormSMSPage> page;
    std::vector<int> updateChecks;
    int counterUpdates = 0;
};

TEST_F(OrganizerButton, SendAgainPutsTheTextIntoTheMessageField)
{
    ASSERT_TRUE(page->BtnOrganizer->isEnabled());
    EXPECT_TRUE(OrganizerSeams().ConfirmRegistration);
    DialogDriver::Push("TFormOrganizer", [](QDialog& d) {
        ClickThrough(d, QStringLiteral("Gesendete SMS"), 0,
                     [](TFormOrganizer& f) { return f.TBSend; });
    });
    QTest::mouseClick(page->BtnOrganizer, Qt::LeftButton);
    EXPECT_EQ(page->MMessage->toPlainText(), QStringLiteral("Bis morgen"));
    EXPECT_EQ(page->Page().MMessage.Text, "Bis morgen");
    EXPECT_EQ(counterUpdates, 1);
    EXPECT_THAT(updateChecks, ElementsAre(1));

    // Closed without a result: the field stays, the page is brought up to date all the same.
    ModalHook::PushAnswer("TFormOrganizer", QDialog::Rejected);
    QTest::mouseClick(page->BtnOrganizer, Qt::LeftButton);
    EXPECT_EQ(page->MMessage->toPlainText(), QStringLiteral("Bis morgen"));
    EXPECT_EQ(counterUpdates, 2);
    EXPECT_THAT(updateChecks, ElementsAre(1, 1));
}

TEST_F(OrganizerButton, ChangeHandsTheStoredMessageToTheSendFlow)
{
    std::vector<int> edited;
    OrganizerSeams().EditStoredMessage = [&edited] {
        edited.push_back(DataModuleSMS->CDSSMSQueue.FieldByName("QUEUE_ID").AsInteger());
    };
    DialogDriver::Push("TFormOrganizer", [](QDialog& d) {
        ClickThrough(d, QStringLiteral("Gelagerte SMS"), 1,
                     [](TFormOrganizer& f) { return f.TBRename; });
    });
    QTest::mouseClick(page->BtnOrganizer, Qt::LeftButton);
    EXPECT_THAT(edited, ElementsAre(2));
    EXPECT_EQ(page->MMessage->toPlainText(), QString());
    EXPECT_EQ(counterUpdates, 1);
}

} // namespace
