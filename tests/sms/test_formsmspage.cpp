/*
 * Tests the SMS page form, first alone and then inside the main window. The fixture gives each
 * test a fresh data environment, a logged-in profile and a shown, reset and refreshed form. Tests
 * drive the widgets with QTest and then check both the widgets and the page model behind `Page()`.
 * Message boxes are answered ahead of time through `ModalHook::PushAnswer`, and
 * `test::TakePrompts` reads back which ones appeared, in order.
 */
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "sms/formsmspage.h"
#include "tests/data/dataenv.h"
#include "tests/sms/smstest.h"
#include "tests/support/guiapp.h"
#include "tests/support/nobrowser.h"
#include "tests/support/testpaths.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace riz {
namespace {

class FormSMSPageTest : public ::testing::Test
{
protected:
    // The order matters. The profile is logged in before the form is built, so the refresh can
    // show its number. The fixed size of 549 by 322 fixes the width of 293 that
    // `SenderFieldAsTheUserTypes` expects for `RBMySelf`.
    void SetUp() override
    {
        test::GuiApp();
        // Answers and history left over from an earlier test would otherwise answer or show up in
        // this test's prompts.
        ModalHook::Clear();
        ModalHook::ClearHistory();
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-smsform"));
        env->Start(true);
        test::LogInProfile("+49 172 5555555");
        form = std::make_unique<TFormSMSPage>();
        form->resize(549, 322);
        form->show();
        form->ResetSMSPage();
        form->RefreshSMSPage();
    }
    void TearDown() override
    {
        // The form goes first, while the data environment it was built on still exists. Clearing
        // the hook then drops any answer a test pushed but never used.
        form.reset();
        env.reset();
        ModalHook::Clear();
    }

    std::unique_ptr<test::TDataEnvironment> env;
    std::unique_ptr<TFormSMSPage> form;
};

TEST_F(FormSMSPageTest, TypingUpdatesTheCountersAndTheCostLine)
{
    // On an empty page all 160 characters of one SMS are left and no SMS is counted.
    EXPECT_EQ(form->LLeft->text(), QStringLiteral("160"));
    EXPECT_EQ(form->LSMSCount->text(), QStringLiteral("0"));
    // The two numbers separated by a semicolon count as two receivers in the cost line below.
    QTest::keyClicks(form->EReceiver, QStringLiteral("0171 1111111; 0160 2222222"));
    QTest::keyClicks(form->MMessage, QStringLiteral("Hallo"));
    QTest::keyClick(form->MMessage, Qt::Key_Return);
    QTest::keyClicks(form->MMessage, QString(158, QLatin1Char('x')));
    // The line break is held as CR LF. The word of 158 letters does not fit behind "Hallo":
    // the first part is "Hallo" and blanks, the word the second.
    EXPECT_EQ(form->Page().MMessage.Text, "Hallo\r\n" + std::string(158, 'x'));
    // "Hallo", CR LF and 158 letters make 165 characters, more than one SMS holds. The second part
    // carries only the word, so 160 - 158 = 2 characters are left.
    EXPECT_EQ(form->LSMSCount->text(), QStringLiteral("2"));
    EXPECT_EQ(form->LLeft->text(), QStringLiteral("2"));
    EXPECT_EQ(form->LCost->text(), QStringLiteral("Kosten: 2 SMS x 2 Empfänger = 6 Credits"));

    // With word cutting allowed the count stays 2, because 165 characters need two parts either
    // way.
    form->CBDontCutLastWord->click();
    EXPECT_FALSE(form->Page().CBDontCutLastWord.Checked);
    EXPECT_EQ(form->LSMSCount->text(), QStringLiteral("2"));
}

TEST_F(FormSMSPageTest, FreeModeByClicks)
{
    // Worked length: 120 + 1 + 19 = 140 characters, longer than the 130 that free mode allows.
    const QString text140 =
        QString(120, QLatin1Char('a')) + QStringLiteral(" ") + QString(19, QLatin1Char('z'));
    QTest::keyClicks(form->MMessage, text140);
    // The answer is pushed before the click because the question box is modal and takes the next
    // queued answer.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    QTest::mouseClick(form->LFree, Qt::LeftButton); // the label is the box's caption
    EXPECT_TRUE(form->CBFree->isChecked());
    // Switching to free mode cuts the message to its first 130 characters and locks the sender to
    // "Sponsor".
    EXPECT_EQ(form->MMessage->toPlainText(), text140.left(130));
    EXPECT_EQ(form->EOtherSender->text(), QStringLiteral("Sponsor"));
    EXPECT_TRUE(form->EOtherSender->isReadOnly());
    EXPECT_TRUE(form->RBOtherSender->isChecked());
    EXPECT_FALSE(form->RBMySelf->isEnabled());
    EXPECT_FALSE(form->CBQueue->isEnabled());
    EXPECT_FALSE(form->RBLater->isEnabled());
    EXPECT_EQ(form->LLeft->text(), QStringLiteral("0"));

    // The field takes no more than 130 characters.
    form->MMessage->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->MMessage, QStringLiteral("noch mehr"));
    EXPECT_EQ(form->MMessage->toPlainText(), text140.left(130));

    form->CBFree->click();
    // Leaving free mode brings back all 140 characters, so the form kept the text from before the
    // cut.
    EXPECT_EQ(form->MMessage->toPlainText(), text140);
    EXPECT_TRUE(form->RBMySelf->isChecked());
    EXPECT_TRUE(form->RBMySelf->isEnabled());
    EXPECT_FALSE(form->EOtherSender->isReadOnly());
    EXPECT_EQ(form->EOtherSender->text(), QString());
}

TEST_F(FormSMSPageTest, SenderFieldAsTheUserTypes)
{
    EXPECT_TRUE(form->RBMySelf->isChecked());
    EXPECT_FALSE(form->LWhatNow->isVisible());
    // The caption shows the profile number as it was logged in the fixture.
    EXPECT_EQ(form->RBMySelf->text(), QStringLiteral("Meine Nummer:  +49 172 5555555"));
    EXPECT_EQ(form->RBMySelf->width(), 293);

    // Typing checks "Text:"; a letter after 12 digits is refused with its message.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // After 12 digits the letter is refused with message 11010, which is answered by the pushed
    // OK. The field keeps the digits and its normal base colour.
    QTest::keyClicks(form->EOtherSender, QStringLiteral("123456789012a"));
    EXPECT_TRUE(form->RBOtherSender->isChecked());
    EXPECT_EQ(form->EOtherSender->text(), QStringLiteral("123456789012"));
    EXPECT_EQ(test::TakePrompts(), std::vector<std::string>{"error: " + LoadStr(11010)});
    EXPECT_EQ(form->EOtherSender->palette().color(QPalette::Base),
              QApplication::palette(form->EOtherSender).color(QPalette::Base));

    // Letters limit the field to 11 characters.
    QTest::keyClick(form->EOtherSender, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->EOtherSender, Qt::Key_Backspace);
    // With letters in the field the limit is 11 characters, so the typed text stops after "Hallo
    // Welt,".
    QTest::keyClicks(form->EOtherSender, QStringLiteral("Hallo Welt, hier Lena"));
    EXPECT_EQ(form->EOtherSender->text(), QStringLiteral("Hallo Welt,"));
    EXPECT_EQ(form->EOtherSender->maxLength(), 11);

    form->RBMySelf->click();
    // The own number is given as the sender without the country prefix or blanks: "+49 172
    // 5555555" becomes "01725555555". The field beside it takes the window colour.
    EXPECT_EQ(form->Page().GetSenderText(), "01725555555");
    EXPECT_EQ(form->EOtherSender->palette().color(QPalette::Base),
              QApplication::palette(form->EOtherSender).color(QPalette::Window));
}

TEST_F(FormSMSPageTest, LinksButtonsAndPages)
{
    // Each info box gets its own pushed answer, and both prompts are read back in the order they
    // appeared.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    emit form->LHelpFree->linkActivated(QStringLiteral("#"));
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    form->BtnSounds->click();
    EXPECT_EQ(test::TakePrompts(),
              (std::vector<std::string>{"info: " + LoadStr(30903), "info: " + LoadStr(30913)}));

    // On a refreshed, empty page every one of these buttons starts disabled.
    for (QPushButton* b : {form->BtnTo, form->BtnSend, form->BtnReset, form->BtnSendQueue,
                           form->BtnOrganizer, form->BtnLogos, form->BtnSMSStatement})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(form->BtnTo->text(), QStringLiteral(" An...   "));

    int sends = 0;
    TSMSPage::THooks hooks;
    hooks.BtnSend = [&sends] { ++sends; };
    form->Page().InstallHooks(hooks);
    // Once a send hook is installed, `UpdateView` enables the button, and a real mouse click
    // reaches the hook exactly once.
    form->UpdateView();
    ASSERT_TRUE(form->BtnSend->isEnabled());
    QTest::mouseClick(form->BtnSend, Qt::LeftButton);
    EXPECT_EQ(sends, 1);

    // Checking the queue box turns the send button into storing.
    form->CBQueue->click();
    EXPECT_EQ(form->BtnSend->text(), QStringLiteral("Lagern"));

    for (const char* name : {"sms", "logo", "ringtone"})
        ASSERT_NE(form->StackPage(name), nullptr) << name;
    // The model switches the stack page by name, and `UpdateView` carries the switch over to the
    // notebook widget.
    form->Page().ShowStackPage("logo");
    form->UpdateView();
    EXPECT_EQ(form->Notebook->currentWidget(), form->StackPage("logo"));
}

TEST_F(FormSMSPageTest, LaterEnablesThePickers)
{
    EXPECT_FALSE(form->DSendDate->isEnabled());
    form->RBLater->click();
    EXPECT_TRUE(form->RBLater->isChecked());
    EXPECT_FALSE(form->RBNow->isChecked());
    EXPECT_TRUE(form->DSendDate->isEnabled());
    EXPECT_TRUE(form->TSendTime->isEnabled());
    // The two pickers write back into the model as one date-time: the date plus the time of day.
    form->DSendDate->setDate(QDate(2026, 12, 24));
    form->TSendTime->setTime(QTime(18, 30));
    EXPECT_EQ(form->Page().SendDateTime, EncodeDate(2026, 12, 24) + EncodeTime(18, 30, 0, 0));
}

TEST_F(FormSMSPageTest, AScreenReaderHearsRadioButtonsNamedFieldsAndLinks)
{
    // Both lambdas go through Qt's accessibility interface, as a screen reader would.
    const auto role = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->role(); };
    const auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    for (QRadioButton* r : {form->RBMySelf, form->RBOtherSender, form->RBNow, form->RBLater})
        EXPECT_EQ(role(r), QAccessible::RadioButton) << r->text().toStdString();
    EXPECT_EQ(name(form->EReceiver), QString::fromUtf8("Empfänger"));
    EXPECT_EQ(name(form->MMessage), QStringLiteral("Nachricht:"));
    EXPECT_EQ(name(form->CBFree), QStringLiteral("Kostenlose SMS"));
    EXPECT_EQ(role(form->LHelpFree), QAccessible::Link);
    EXPECT_EQ(name(form->LHelpFree), QStringLiteral("Hilfe zu Kostenlose SMS"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->CBFree)->text(QAccessible::Description),
              ToQString(LoadStr(30903)));

    // The arrow keys move within a pair, and the page follows.
    QApplication::setActiveWindow(form.get());
    form->RBNow->setFocus();
    QTest::keyClick(form->RBNow, Qt::Key_Down);
    EXPECT_TRUE(form->RBLater->isChecked());
    EXPECT_FALSE(form->RBNow->isChecked());
    // The arrow key changes the model as well as the widget, and the model's change enables the
    // date picker.
    EXPECT_TRUE(form->Page().RBLater.Checked);
    EXPECT_TRUE(form->DSendDate->isEnabled());
    EXPECT_TRUE(form->RBMySelf->isChecked()); // the other pair stays
}

// The page in the main window's SMS tab, reset and refreshed when the window is shown, sending
// on Alt+S.
TEST(SMSPageInMainWindow, HooksOfTheShell)
{
    test::GuiApp();
    ModalHook::Clear();
    test::UseNoBrowser();
    const std::string dir = test::TempDir("riz-smsshell");
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        // Stopping the startup timer keeps it from firing during the test.
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        // Installing the program parts creates the page inside the SMS tab and registers the
        // shell's hooks, among them the one that refreshes the SMS page.
        InstallProgramParts(window);
        TFormSMSPage* page = FormSMSPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(window.PageWidget(TFormRIZAvivaze::pgSMS)->isAncestorOf(page));

        int sends = 0;
        TSMSPage::THooks hooks;
        hooks.BtnSend = [&sends] { ++sends; };
        page->Page().InstallHooks(hooks);
        // The text is set before the window is shown, so the next check proves that showing the
        // window reset the page.
        page->Page().SetMessageText("vom letzten Mal");
        window.ShowMainWindow();
        EXPECT_EQ(page->MMessage->toPlainText(), QString()); // emptied when shown
        // This environment has no logged-in profile, so the refresh leaves no own number to
        // choose.
        EXPECT_FALSE(page->RBMySelf->isEnabled());           // refreshed: no profile, no number
        EXPECT_TRUE(page->LWhatNow->isVisibleTo(page));

        // The Alt+S shortcut only reaches the page when the window is active and the SMS tab is
        // the one shown.
        QApplication::setActiveWindow(&window);
        window.ShowPage(TFormRIZAvivaze::pgSMS);
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(sends, 1);
        RemoveProgramParts();
        // Removing the program parts also removes the shell's refresh hook.
        EXPECT_TRUE(TFormRIZAvivaze::SharedHooks().RefreshSMSPage.empty());
    }
    // The data modules and the shell's shared state are torn down only after the window's scope
    // has ended, so the next test starts from nothing.
    DestroyDataModules();
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
}

} // namespace
} // namespace riz
