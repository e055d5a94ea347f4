/*
 * These tests drive the SMS page (TSMSPage) against a data environment built fresh in a temporary
 * directory for each test. They check how the page splits and counts message parts, how free mode
 * cuts the text to 130 characters and restores it, how the sender field is limited and how
 * receivers and cost are counted. Modal boxes are answered from a queue in ModalHook, and the
 * prompts they show are read back with test::TakePrompts. The clock, the tray flag and the default
 * QLocale are changed by some tests and reset in TearDown.
 */
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "sms/smspage.h"
#include "tests/data/dataenv.h"
#include "tests/sms/smstest.h"
#include "tests/support/testpaths.h"
#include "widgets/desktopintegration.h"

#include <QLocale>
#include <cmath>

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace riz {
namespace {

// Builds a run of one repeated letter, so part lengths in the cases can be read as plain counts.
std::string Letters(int count, char letter = 'a')
{
    return std::string(static_cast<std::size_t>(count), letter);
}

// Everything the page shows, in one text, to compare a page before and after.
std::string Snapshot(const TSMSPage& p)
{
    // Covers every control the free-mode switch touches, plus CharsPerPart, which free mode lowers
    // from 160 to 130; equal snapshots mean the page and that shared setting were left unchanged.
    std::ostringstream out;
    const auto control = [&out](const char* name, const TControlState& s) {
        out << name << ": enabled " << s.Enabled << " visible " << s.Visible << " checked "
            << s.Checked << " text [" << s.Text << "] max " << s.MaxLength << " readonly "
            << s.ReadOnly << " window " << s.WindowColour << " width " << s.Width << "\n";
    };
    control("EReceiver", p.EReceiver);
    control("BtnSend", p.BtnSend);
    control("RBMySelf", p.RBMySelf);
    control("RBOtherSender", p.RBOtherSender);
    control("EOtherSender", p.EOtherSender);
    control("LWhatNow", p.LWhatNow);
    control("MMessage", p.MMessage);
    control("LLeft", p.LLeft);
    control("LSMSCount", p.LSMSCount);
    control("LCost", p.LCost);
    control("CBDontCutLastWord", p.CBDontCutLastWord);
    control("CBFree", p.CBFree);
    control("LFree", p.LFree);
    control("CBQueue", p.CBQueue);
    control("RBNow", p.RBNow);
    control("RBLater", p.RBLater);
    control("DSendDate", p.DSendDate);
    control("TSendTime", p.TSendTime);
    out << "parts " << p.PartCount << " composed [" << p.ComposedText << "] chars per part "
        << DataModuleSMS->CharsPerPart << "\n";
    return out.str();
}

class SMSPage : public ::testing::Test
{
protected:
    // Queued answers and prompt history left by a previous test are cleared first. The page is
    // built only after the data environment has started, because it reads the data modules.
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-smspage"));
        env->Start(true);
        page = std::make_unique<TSMSPage>();
    }
    void TearDown() override
    {
        // Destroyed in reverse order of creation: the page goes before the data environment it
        // reads.
        page.reset();
        env.reset();
        Clock::Reset();
        ModalHook::Clear();
        // locale is captured when the fixture is constructed, before any test calls
        // QLocale::setDefault, so this puts back the default every test started with.
        QLocale::setDefault(locale);
    }

    void AddContact(const std::string& name, const std::string& cellPhone, const std::string& lists)
    {
        // The row goes through Append/Post, so CountReceivers and cost lookups see it like any
        // stored contact; lists is a semicolon-terminated list of distribution-list names.
        TClientDataSet& t = DataModuleAddresses->CDSAddressBook;
        t.Append();
        t.FieldByName("NAME").SetAsString(name);
        t.FieldByName("CELL_PHONE").SetAsString(cellPhone);
        t.FieldByName("DISTRIBUTION_LIST").SetAsString(lists);
        t.Post();
    }

    void ClickFree(bool checked)
    {
        // Setting Checked alone changes nothing; the page acts only on the click handler, as it
        // would after a real click.
        page->CBFree.Checked = checked;
        page->CBFreeClick();
    }

    std::unique_ptr<test::TDataEnvironment> env;
    std::unique_ptr<TSMSPage> page;
    // Default-constructed QLocale, which takes a copy of the default locale at that moment.
    const QLocale locale;
};

TEST_F(SMSPage, CountersFollowTheText)
{
    // 161 characters with the only blank at position 150.
    const std::string blankAt150 = Letters(149) + " " + Letters(11, 'b');
    // 150 letters in 3 lines (154 characters with the line breaks), and 158 in 3 lines (162).
    const std::string lines150 = Letters(50) + "\r\n" + Letters(50, 'b') + "\r\n" + Letters(50);
    const std::string lines158 = Letters(53) + "\r\n" + Letters(53, 'b') + "\r\n" + Letters(52);
    struct Case
    {
        const char* name;
        std::string text;
        bool wholeWords;
        int parts;
        int left;
        std::size_t composed;
    };
    // Parts are 160 characters long, and Left is what remains in the last part. For example, 161
    // letters need 2 parts and leave 320 - 161 = 159. With whole words on, the text with a blank
    // at 150 keeps its first 149 letters, is padded with 10 blanks to 159, and leaves 320 - 170 =
    // 150. Empty text has 0 parts, but text made only of line breaks has 1.
    const Case cases[] = {
        {"empty", "", true, 0, 160, 0},
        {"empty, option off", "", false, 0, 160, 0},
        {"160", Letters(160), false, 1, 0, 160},
        {"160, option on", Letters(160), true, 1, 0, 160},
        {"161, option off", Letters(161), false, 2, 159, 161},
        {"161 with a blank at 150, option off", blankAt150, false, 2, 159, 161},
        // 149 letters and 10 blanks, then the 11 letters after the blank.
        {"161 with a blank at 150, option on", blankAt150, true, 2, 150, 170},
        {"a word of 200 letters is cut at 160", Letters(200), true, 2, 120, 200},
        {"150 in 3 lines, option on", lines150, true, 1, 10, 150},
        {"150 in 3 lines, option off", lines150, false, 1, 10, 150},
        {"158 in 3 lines, option on: line breaks take no room", lines158, true, 1, 2, 158},
        {"158 in 3 lines, option off: they count in the parts", lines158, false, 2, 2, 158},
        {"only line breaks, option on", "\r\n\r\n\r\n", true, 1, 160, 0},
        {"only line breaks, option off", "\r\n\r\n\r\n", false, 1, 160, 0},
        // The pair split by the part border is counted in neither part; joined, it goes.
        {"a line break across the border", Letters(159) + "\r\n" + Letters(10), true, 2, 151, 169},
    };
    // One page serves all cases, so each case sets the option before the text; SetMessageText
    // recounts from both.
    for (const Case& c : cases) {
        page->CBDontCutLastWord.Checked = c.wholeWords;
        page->SetMessageText(c.text);
        EXPECT_EQ(page->PartCount, c.parts) << c.name;
        EXPECT_EQ(page->LSMSCount.Text, std::to_string(c.parts)) << c.name;
        EXPECT_EQ(page->LLeft.Text, std::to_string(c.left)) << c.name;
        EXPECT_EQ(page->ComposedText.size(), c.composed) << c.name;
        // Line breaks must never reach the composed text, whichever way the option is set.
        EXPECT_EQ(page->ComposedText.find_first_of("\r\n"), std::string::npos) << c.name;
    }
}

TEST_F(SMSPage, PartsKeepTheLastWordWholeAndPadToTheirLength)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string first;
        std::string rest;
    };
    // TakeNextPart returns one part and removes it from remaining, which is passed by reference. A
    // part broken at a blank is padded up to 159 characters; one broken at a line break is padded
    // to 160. A word longer than the part is cut at 160.
    const Case cases[] = {
        {"break at a blank: 159 characters", Letters(149) + " " + Letters(11, 'b'),
         Letters(149) + std::string(10, ' '), Letters(11, 'b')},
        // The part grows by the line break's two characters to 162; breaking at it pads to
        // 160.
        {"break at a line break: n - 2", Letters(100) + "\r\n" + Letters(70, 'b'),
         Letters(100) + std::string(60, ' '), Letters(70, 'b')},
        {"blank right after the part: no padding", Letters(160) + " " + Letters(5, 'b'),
         Letters(160), " " + Letters(5, 'b')},
        {"one word: cut hard", Letters(170), Letters(160), Letters(10)},
        {"shorter than a part", "Bis morgen!", "Bis morgen!", ""},
    };
    for (const Case& c : cases) {
        std::string remaining = c.text;
        EXPECT_EQ(page->TakeNextPart(remaining), c.first) << c.name;
        EXPECT_EQ(remaining, c.rest) << c.name;
    }
}

// The number is given in international form so that GetSenderText can be checked turning it into a
// national one once free mode is off.
TEST_F(SMSPage, FreeModeCutsTheMessageAndGivesItBack)
{
    test::LogInProfile("+49 172 5555555");
    page->RefreshSMSPage();
    page->SetSenderText("Lena");
    const std::string text140 = Letters(120) + " " + Letters(19, 'z');
    page->SetMessageText(text140);
    // Prompts from the refresh and setup are dropped, so that only the free-mode question is
    // compared below.
    ModalHook::ClearHistory();

    // Answering yes lets free mode cut the 140-character text to 130.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ClickFree(true);
    EXPECT_EQ(test::TakePrompts(),
              std::vector<std::string>{"question: " + Format(LoadStr(20604), 130, 131)});
    // Guards the resource text itself, so that the Format arguments above fill placeholders that
    // really exist.
    EXPECT_NE(LoadStr(20604).find("%d Zeichen"), std::string::npos);
    EXPECT_EQ(page->MMessage.Text, text140.substr(0, 130));
    EXPECT_EQ(page->MMessage.MaxLength, 130);
    EXPECT_EQ(DataModuleSMS->CharsPerPart, 130);
    EXPECT_EQ(page->LLeft.Text, "0");
    EXPECT_EQ(page->LSMSCount.Text, "1");
    // Sender "Sponsor", fixed.
    EXPECT_TRUE(page->RBOtherSender.Checked);
    EXPECT_FALSE(page->RBMySelf.Checked);
    EXPECT_FALSE(page->RBMySelf.Enabled);
    EXPECT_FALSE(page->RBOtherSender.Enabled);
    EXPECT_TRUE(page->EOtherSender.ReadOnly);
    EXPECT_FALSE(page->EOtherSender.WindowColour);
    EXPECT_EQ(page->GetSenderText(), "Sponsor");
    // Sent now, not stored; "SMS formatieren" keeps its state but is disabled.
    EXPECT_TRUE(page->RBNow.Checked);
    EXPECT_FALSE(page->RBNow.Enabled);
    EXPECT_FALSE(page->RBLater.Enabled);
    EXPECT_FALSE(page->DSendDate.Enabled);
    EXPECT_FALSE(page->CBQueue.Checked);
    EXPECT_FALSE(page->CBQueue.Enabled);
    EXPECT_TRUE(page->CBDontCutLastWord.Checked);
    EXPECT_FALSE(page->CBDontCutLastWord.Enabled);
    // Typing on stops at 130.
    page->MessageEdited(page->MMessage.Text + "mehr");
    EXPECT_EQ(page->MMessage.Text, text140.substr(0, 130));

    // Switching back puts back everything free mode replaced: the full 140 characters (Left 160 -
    // 140 = 20), the typed sender and the option states.
    ClickFree(false);
    EXPECT_TRUE(test::TakePrompts().empty());
    EXPECT_EQ(page->MMessage.Text, text140);
    EXPECT_EQ(page->MMessage.MaxLength, 0);
    EXPECT_EQ(DataModuleSMS->CharsPerPart, 160);
    EXPECT_EQ(page->LLeft.Text, "20");
    EXPECT_TRUE(page->RBMySelf.Checked);
    EXPECT_TRUE(page->RBMySelf.Enabled);
    EXPECT_TRUE(page->RBOtherSender.Enabled);
    EXPECT_EQ(page->EOtherSender.Text, "Lena");
    EXPECT_FALSE(page->EOtherSender.ReadOnly);
    // The leading country code +49 is replaced by 0, and the blanks are dropped.
    EXPECT_EQ(page->GetSenderText(), "01725555555");
    EXPECT_TRUE(page->RBNow.Enabled);
    EXPECT_TRUE(page->CBQueue.Enabled);
    EXPECT_TRUE(page->CBDontCutLastWord.Enabled);
}

TEST_F(SMSPage, FreeModeKeepsAnEditedTextAndTheChosenTime)
{
    test::LogInProfile("+49 172 5555555");
    page->RefreshSMSPage();
    // Later sending is chosen before free mode, to check that free mode forces "now" and that
    // switching back restores the later choice.
    page->RBNow.Checked = false;
    page->RBLater.Checked = true;
    page->RBSendTimeClick();
    const std::string text140 = Letters(140);
    page->SetMessageText(text140);
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ClickFree(true);
    EXPECT_TRUE(page->RBNow.Checked);

    // One of the first 130 characters edited: the edited text stays.
    const std::string edited = "X" + text140.substr(1, 129);
    page->MessageEdited(edited);
    ClickFree(false);
    EXPECT_EQ(page->MMessage.Text, edited);
    EXPECT_TRUE(page->RBLater.Checked);
    EXPECT_TRUE(page->DSendDate.Enabled);
    EXPECT_TRUE(page->TSendTime.Enabled);
}

TEST_F(SMSPage, DeclinedFreeModeLeavesThePageAsItWas)
{
    test::LogInProfile("+49 172 5555555");
    page->RefreshSMSPage();
    page->SetMessageText(Letters(140));
    const std::string before = Snapshot(*page);

    // Declining must not touch any control, nor the 160-character part length compared in the
    // snapshot.
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    ClickFree(true);
    EXPECT_EQ(Snapshot(*page), before);
    // The parts stay those of a paid SMS while the user types on.
    page->MessageEdited(Letters(141));
    // 141 characters against a 160-character part leave 19; with 130-character parts they would
    // need a second part.
    EXPECT_EQ(page->LLeft.Text, "19");
    EXPECT_EQ(page->LSMSCount.Text, "1");
}

TEST_F(SMSPage, FreeModeAppliedAgainByARefreshKeepsWhatItReplaced)
{
    test::LogInProfile("+49 172 5555555");
    page->RefreshSMSPage();
    page->EOtherSenderClick();
    page->SetSenderText("Lena");
    page->SetMessageText("Hallo");
    // No answer is queued here; the message is only five characters.
    ClickFree(true);
    // A refresh while free mode is on applies it again; the sender it saved the first time must
    // not be overwritten by "Sponsor".
    page->RefreshSMSPage(); // the window shown again, the account dialog closed ...
    EXPECT_EQ(page->EOtherSender.Text, "Sponsor");
    ClickFree(false);
    EXPECT_EQ(page->EOtherSender.Text, "Lena");
    EXPECT_TRUE(page->RBOtherSender.Checked);
    EXPECT_EQ(page->GetSenderText(), "Lena");
}

TEST_F(SMSPage, FreeModeOffWithoutMobileNumberKeepsMySelfDisabled)
{
    // With an empty mobile number the page has no own number to fall back to, so switching free
    // mode off must not re-enable "my number".
    test::LogInProfile("");
    page->RefreshSMSPage();
    ClickFree(true);
    ClickFree(false);
    EXPECT_FALSE(page->RBMySelf.Enabled);
    EXPECT_TRUE(page->RBOtherSender.Checked);
    EXPECT_EQ(page->GetSenderText(), "Parvion");
}

TEST_F(SMSPage, SenderTextLengthRules)
{
    struct Case
    {
        const char* typed;
        const char* kept;
        int maxLength;
        bool error;
    };
    // A sender made only of digits may have up to 16 of them, while one with a letter in it is
    // limited to 11. Typing a letter after 12 or 11 digits would exceed that limit, so the letter
    // is refused with an error and only the digits are kept. An empty field keeps the digit limit
    // of 16.
    const Case cases[] = {
        {"1234567890123456", "1234567890123456", 16, false},
        {"123456789012a", "123456789012", 16, true}, // a letter after 12 digits
        {"12345678901a", "12345678901", 16, true},
        {"1234567890a", "1234567890a", 11, false},
        {"Hallo", "Hallo", 11, false},
        {"0172Lena", "0172Lena", 11, false},
        {"", "", 16, false},
    };
    for (const Case& c : cases) {
        // A fresh page for each case, so that MaxLength and the text never carry over from the
        // case before.
        page = std::make_unique<TSMSPage>();
        // The answer is queued only where the error box is expected, and the prompt list below
        // must then hold exactly that one error.
        if (c.error)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        page->SetSenderText(c.typed);
        EXPECT_EQ(page->EOtherSender.Text, c.kept) << c.typed;
        EXPECT_EQ(page->EOtherSender.MaxLength, c.maxLength) << c.typed;
        const std::vector<std::string> expected =
            c.error ? std::vector<std::string>{"error: " + LoadStr(11010)}
                    : std::vector<std::string>{};
        EXPECT_EQ(test::TakePrompts(), expected) << c.typed;
    }
}

TEST_F(SMSPage, SenderText)
{
    struct Case
    {
        const char* cellPhone;
        bool mySelf;
        const char* senderText;
        const char* sender;
    };
    // With "my number" chosen, the sender is the profile's mobile number in national form. With
    // the other sender chosen, a typed text is used, and an empty one gives a fixed default.
    const Case cases[] = {
        {"+49 172 5555555", true, "", "01725555555"},
        {"0172/5555555", true, "", "01725555555"},
        {"+43 664 1234567", true, "", "06641234567"}, // the country code is dropped
        {"0172 privat", true, "", "0"},
        {"+49 172 5555555", false, "", "Parvion"},
        {"+49 172 5555555", false, "Lena", "Lena"},
    };
    int id = 1;
    for (const Case& c : cases) {
        // Each case logs in with its own id.
        test::LogInProfile(c.cellPhone, id++);
        page->RBMySelf.Checked = c.mySelf;
        page->RBOtherSender.Checked = !c.mySelf;
        page->SetSenderText(c.senderText);
        EXPECT_EQ(page->GetSenderText(), c.sender) << c.cellPhone << " / " << c.senderText;
    }
}

TEST_F(SMSPage, SenderChoiceFollowsTheMobileNumber)
{
    std::vector<bool> remindersAllowed;
    // Each call of the reminder hook is recorded, so the test can show that each refresh reports
    // whether a mobile number is now present.
    TSMSPage::THooks hooks;
    hooks.AllowSMSReminders = [&](bool allowed) { remindersAllowed.push_back(allowed); };
    page->InstallHooks(hooks);

    test::LogInProfile("");
    page->RefreshSMSPage();
    EXPECT_FALSE(page->RBMySelf.Enabled);
    // The radio button widens from 215 to 293 once a number is shown in its caption.
    EXPECT_EQ(page->RBMySelf.Width, 215);
    EXPECT_EQ(page->RBMySelf.Text, "Meine Nummer:  Nicht angegeben");
    EXPECT_TRUE(page->RBOtherSender.Checked);
    EXPECT_TRUE(page->EOtherSender.WindowColour);
    EXPECT_TRUE(page->LWhatNow.Visible);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->LWhatNowClick();
    EXPECT_EQ(test::TakePrompts(), std::vector<std::string>{"info: " + LoadStr(30901)});
    // Without a tray the text sends the user to the window's "Menü" instead.
    TDesktopIntegration::SetTrayPresent(false);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->LWhatNowClick();
    // The tray is put back at once, so later code in this test sees it present again.
    TDesktopIntegration::SetTrayPresent(true);
    EXPECT_EQ(test::TakePrompts(), std::vector<std::string>{"info: " + LoadStr(30970)});
    // Checks that the no-tray text really does not mention a tray.
    EXPECT_EQ(LoadStr(30970).find("Tray"), std::string::npos);

    // The customer's number is written straight into the data set, and the page only picks it up
    // on the next refresh.
    DataModuleCust->CDSCustomer.Edit();
    DataModuleCust->CDSCustomer.FieldByName("CELL_PHONE").SetAsString("+49 172 5555555");
    DataModuleCust->CDSCustomer.Post();
    page->RefreshSMSPage();
    EXPECT_TRUE(page->RBMySelf.Enabled);
    EXPECT_EQ(page->RBMySelf.Width, 293);
    EXPECT_EQ(page->RBMySelf.Text, "Meine Nummer:  +49 172 5555555");
    EXPECT_FALSE(page->LWhatNow.Visible);
    EXPECT_EQ(remindersAllowed, (std::vector<bool>{false, true}));

    // The sender field's colour follows "Text:"; clicking or typing in it checks "Text:".
    page->RBMySelf.Checked = true;
    page->RBOtherSender.Checked = false;
    page->RBOtherSenderClick();
    EXPECT_FALSE(page->EOtherSender.WindowColour);
    page->EOtherSenderKeyPress();
    EXPECT_TRUE(page->RBOtherSender.Checked);
    EXPECT_FALSE(page->RBMySelf.Checked);
    EXPECT_TRUE(page->EOtherSender.WindowColour);
}

TEST_F(SMSPage, FreeCountOfAnEarlierDayIsForgotten)
{
    // The clock's whole-number part is the day; 0.25 puts it six hours into that day.
    Clock::SetNow(EncodeDate(2026, 3, 10) + 0.25);
    const int today = static_cast<int>(std::floor(Clock::Now()));
    struct Case
    {
        int day;
        const char* label;
        int left;
    };
    // A count stored for the day before is reset to -1 and the plain label is shown. A count
    // stored for today is kept and shown in the label.
    for (const Case& c :
         {Case{today - 1, "Kostenlose SMS", -1}, Case{today, "Kostenlos (noch 3)", 3}}) {
        DataModuleSMS->FreeSmsLeft = 3;
        DataModuleSMS->FreeSmsDay = c.day;
        page->RefreshSMSPage();
        EXPECT_EQ(page->LFree.Text, c.label);
        EXPECT_EQ(DataModuleSMS->FreeSmsLeft, c.left);
    }
}

TEST_F(SMSPage, RefreshRunsItsStepsInOrder)
{
    std::vector<std::string> steps;
    TSMSPage::THooks hooks;
    // Makes a hook that only records a name; name points to a string literal, which outlives the
    // lambda.
    const auto step = [&steps](const char* name) {
        return [&steps, name] { steps.push_back(name); };
    };
    hooks.AllowSMSReminders = [&steps](bool) { steps.push_back("sender choice"); };
    hooks.UpdateQueueCounter = step("queue");
    hooks.RefreshReminderOptions = step("reminder options");
    hooks.FillAddressBookList = step("address book");
    // These two hooks also record the free label, showing that it is updated after the birthday
    // list and before the credit label.
    hooks.FillBirthdayList = [&] { steps.push_back("birthdays, free label " + page->LFree.Text); };
    hooks.UpdateCreditLabel = [&] { steps.push_back("credits, free label " + page->LFree.Text); };
    hooks.UpdatePaymentChoices = step("payment");
    page->InstallHooks(hooks);

    Clock::SetNow(EncodeDate(2026, 3, 10) + 0.5);
    DataModuleSMS->FreeSmsLeft = 4;
    DataModuleSMS->FreeSmsDay = static_cast<int>(std::floor(Clock::Now()));
    page->RefreshSMSPage();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"sender choice", "queue", "reminder options",
                                        "address book", "birthdays, free label Kostenlose SMS",
                                        "credits, free label Kostenlos (noch 4)", "payment"}));
}

TEST_F(SMSPage, ButtonsWaitForTheirParts)
{
    // Each of these buttons stays disabled until the hook it calls has been installed.
    for (const TControlState* b :
         {&page->BtnTo, &page->BtnSend, &page->BtnReset, &page->BtnSendQueue, &page->BtnOrganizer,
          &page->BtnLogos, &page->BtnSMSStatement})
        EXPECT_FALSE(b->Enabled);
    EXPECT_TRUE(page->BtnSounds.Enabled);
    EXPECT_TRUE(page->BtnTexts.Enabled);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->BtnSoundsClick();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->BtnTextsClick();
    // Sounds and texts are enabled from the start, and both show the same info text.
    EXPECT_EQ(test::TakePrompts(),
              (std::vector<std::string>{"info: " + LoadStr(30913), "info: " + LoadStr(30913)}));
    for (const auto& [handler, id] : {std::pair{&TSMSPage::LHelpDontCutLastWordClick, 30902},
                                      std::pair{&TSMSPage::LHelpFreeClick, 30903},
                                      std::pair{&TSMSPage::LHelpQueueClick, 30904}}) {
        ModalHook::PushAnswer("info", TMsgBox::mrOk);
        ((*page).*handler)();
        EXPECT_EQ(test::TakePrompts(), std::vector<std::string>{"info: " + LoadStr(id)});
    }

    int sends = 0;
    TSMSPage::THooks hooks;
    hooks.BtnSend = [&sends] { ++sends; };
    // Only BtnSend's hook is set, so BtnSend becomes enabled while BtnTo stays disabled.
    page->InstallHooks(hooks);
    EXPECT_TRUE(page->BtnSend.Enabled);
    EXPECT_FALSE(page->BtnTo.Enabled);
    page->BtnSendClick();
    EXPECT_EQ(sends, 1);

    page->CBQueue.Checked = true;
    page->CBQueueClick();
    // With the queue option on the button stores instead of sending, and its caption follows the
    // checkbox both ways.
    EXPECT_EQ(page->BtnSend.Text, "Lagern");
    page->CBQueue.Checked = false;
    page->CBQueueClick();
    EXPECT_EQ(page->BtnSend.Text, "Senden");
}

TEST_F(SMSPage, ResetEmptiesThePage)
{
    // 0.75 of a day is 18:00:00, the time the check below starts from.
    Clock::SetNow(EncodeDate(2026, 3, 10) + 0.75);
    page->SetReceiverText("0172 5555555");
    page->SetMessageText("Hallo");
    page->CBQueue.Checked = true;
    page->CBQueueClick();
    page->ResetSMSPage();
    EXPECT_EQ(page->EReceiver.Text, "");
    EXPECT_EQ(page->MMessage.Text, "");
    EXPECT_EQ(page->LLeft.Text, "160");
    EXPECT_EQ(page->LSMSCount.Text, "0");
    EXPECT_FALSE(page->CBQueue.Checked);
    EXPECT_EQ(page->BtnSend.Text, "Senden");
    // "später:" proposes the next full minute (the clock stands at 18:00:00).
    EXPECT_DOUBLE_EQ(page->SendDateTime, EncodeDate(2026, 3, 10) + EncodeTime(18, 1, 0, 0));
    EXPECT_FALSE(page->SendTimeChosen);
}

TEST_F(SMSPage, ReceiversCountedWithoutAsking)
{
    test::LogInProfile("+49 172 5555555");
    AddContact("Anna", "0171 1111111", "Familie;");
    AddContact("Bernd", "0172/2222222", "Familie;Verein;");
    AddContact("Clara", "", "Familie;");
    AddContact("Dora", "+49 173 3333333", "");
    struct Case
    {
        const char* field;
        int receivers;
    };
    // Separators are semicolons, commas and blanks. List names match whatever their case, and
    // contacts without a mobile number are skipped. Numbers are compared after normalising, so a
    // contact, its number written another way and a list it belongs to all count once. An unknown
    // name also counts once, whatever its case. In the last case Anna and Bernd (from the two
    // lists), Dora and 0160 1234567 give 4.
    const Case cases[] = {
        {"", 0},
        {" ; ,", 0},
        {"0160 1234567", 1},
        {"Familie", 2},               // Clara has no mobile number
        {"familie; Anna", 2},         // Anna is a member: once
        {"Familie; 0171/1111111", 2}, // Anna's number
        {"Dora, Verein;", 2},
        {"Dora; +49 173 3333333; 0173-3333333", 1},
        {"Clara", 1}, // a contact named directly counts (its send will report it)
        {"Unbekannt; unbekannt", 1},
        {"Familie; Verein; Dora; 0160 1234567", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountReceivers(c.field), c.receivers) << c.field;
}

TEST_F(SMSPage, CostLineUnderTheCounters)
{
    test::LogInProfile("+49 172 5555555");
    AddContact("Anna", "0171 1111111", "Familie;");
    AddContact("Bernd", "0172 2222222", "Familie;");
    // A price of 15 is read as 1.5 credits per SMS. For example, 170 letters make 2 parts, and two
    // list members plus one number make 3 receivers, so 2 x 3 x 1.5 = 9.
    AppParam->iSMSPrice = 15;
    page->SetReceiverText("Familie; 0160 1234567");
    page->SetMessageText(Letters(170));
    EXPECT_EQ(page->LCost.Text, "Kosten: 2 SMS x 3 Empf\xE4nger = 9 Credits");

    // A German default locale makes 1.5 print as "1,5"; TearDown restores the previous default.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    page->SetReceiverText("0160 1234567");
    page->SetMessageText("Hallo");
    EXPECT_EQ(page->LCost.Text, "Kosten: 1 SMS x 1 Empf\xE4nger = 1,5 Credits");

    // Free mode reads the free count instead.
    Clock::SetNow(EncodeDate(2026, 3, 10) + 0.5);
    DataModuleSMS->FreeSmsLeft = 5;
    DataModuleSMS->FreeSmsDay = static_cast<int>(std::floor(Clock::Now()));
    ClickFree(true);
    EXPECT_EQ(page->LCost.Text, "Kosten: 1 SMS x 1 Empf\xE4nger = kostenlos (heute noch 5)");
    // Moving on by one day makes today's free count stale. Any recount then shows no remaining
    // number and resets the free label.
    Clock::Advance(1);
    page->SetMessageText("Hallo!");
    EXPECT_EQ(page->LCost.Text, "Kosten: 1 SMS x 1 Empf\xE4nger = kostenlos");
    EXPECT_EQ(page->LFree.Text, "Kostenlose SMS");
}

TEST(RemoveLineBreaks, PairsUntilNoneIsLeft)
{
    // Only "\r\n" pairs are removed. Removing them repeats until none is left, so "\r\r\n\n" goes
    // entirely, while a lone "\r" or a reversed "\n\r" stays.
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\r\n"), "ab");
    EXPECT_EQ(RemoveLineBreaks("a\r\r\n\nb"), "ab"); // removing one pair makes another
    EXPECT_EQ(RemoveLineBreaks("a\n\rb\r"), "a\n\rb\r");
}

} // namespace
} // namespace riz
