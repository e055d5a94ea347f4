// The reminder upload against a real riz-service: an event uploaded from the page comes back as
// a reminder SMS on the customer's simulated phone and as a mail in the outbox, and a later
// history load files it under "Event Reminder"; too few credits switch the page to e-mail only;
// an unconfirmed account confirms its code and the upload runs again.
#include "account/formconfirmregistration.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodulesms.h"
#include "organizer/remindbefore.h"
#include "organizer/reminderevents.h"
#include "organizer/reminderpage.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/account/credittest.h"
#include "tests/service/serviceclient.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace riz;

namespace {

constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;

// Each test starts its own service process in SetUp, and TearDown requires that every answer
// queued for a message box was used.
class ReminderE2E : public ::testing::Test
{
protected:
    static constexpr const char* kEmail = "lena@example.de";
    static constexpr const char* kPassword = "Sonne2026";
    static constexpr const char* kPhone = "+491725555555";

    void SetUp() override
    {
        // Queued answers, recorded prompts and scripted dialogs left by an earlier test would
        // otherwise be consumed or checked by this one.
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        // The service reminds by its own clock, the machine's.
        Clock::Reset();
        service = std::make_unique<test::ServiceProcess>();
        // A failed start aborts the test here and prints the service's own error text.
        ASSERT_TRUE(service->Running()) << service->Error();
    }
    void TearDown() override
    {
        client.reset();
        // Each PushAnswer must have been taken by a message box; a leftover means a prompt the
        // test expected never appeared.
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }

    // A customer of the service with a mobile number and credits, and the client logged in as
    // it with SMS and e-mail reminders for events.
    void Start(int credits, bool confirmed = true)
    {
        // Registration runs through the service's client protocol; confirmation, credits and the
        // phone number are then set directly on the service, and the returned customer id must be
        // positive for the profile below.
        test::ServiceClient helper(service->Host(), service->Port());
        const int id = helper.Register(kEmail, kPassword);
        ASSERT_GT(id, 0);
        // Left unconfirmed, the first SAVE_REMINDER_LIST comes back with result 5, as the third
        // test expects.
        if (confirmed)
            service->Confirm(kEmail);
        service->SetCredits(kEmail, credits);
        // ?1 and ?2 bind kPhone and kEmail in that order.
        service->Query("UPDATE customers SET cell_phone = ?1 WHERE email = ?2", {kPhone, kEmail});
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, id);
        page = std::make_unique<TReminderPage>();
        page->RefreshEventList();
        // Only unchecked options are switched, and each one through OptionClick, so the page
        // handles the change as it would a click; setting Checked alone would not run that
        // handler.
        for (auto o : {TReminderPage::opEventEmail, TReminderPage::opEventSMS}) {
            if (!page->Options[o].Checked) {
                page->Options[o].Checked = true;
                page->OptionClick(o);
            }
        }
    }
    // An event whose reminder is due a few seconds from now: five minutes ahead, reminded five
    // minutes before.
    void AddSoonDueEvent(const std::string& description)
    {
        TEventValues event;
        // Times count in days. Due 5 minutes 3 seconds ahead and reminded 5 minutes before, the
        // reminder falls due about 3 seconds from now, well inside WaitFor's default 20 seconds.
        event.When = Clock::Now() + 5 * kMinute + 3 * kSecond;
        event.Description = description;
        event.RemindBefore = TextToRemindBefore("5 Minuten");
        AddEvent(event);
        // The event is committed and the list reloaded so the page's save uploads it.
        DataModuleReminder->CommitReminderList();
        page->RefreshEventList();
    }
    // Polls every 100 ms until the deadline, then checks once more, so a condition met during the
    // last sleep still counts; false means it timed out.
    static bool WaitFor(const std::function<bool()>& done, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done();
    }
    // Mail to the customer of any kind other than "event" is skipped.
    std::vector<test::OutboxMail> EventMails() const
    {
        std::vector<test::OutboxMail> mails;
        for (const auto& m : service->Outbox(kEmail))
            if (m.Kind == "event")
                mails.push_back(m);
        return mails;
    }
    static std::vector<std::string> Prompts() { return test::TakeMessageBoxes(); }
    static std::string Prompt(const std::string& kind, int id)
    {
        return test::MessageBoxOf(kind, id);
    }
    // Locate moves the local customer table's cursor to kEmail's row, so FieldByName reads that
    // profile's option.
    bool ProfileOption(const char* field)
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Locate("EMAIL_ADDRESS", TValue(std::string(kEmail)));
        return c.FieldByName(field).AsBoolean();
    }

    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<test::ClientInstall> client;
    std::unique_ptr<TReminderPage> page;
};

TEST_F(ReminderE2E, UploadedEventRemindsByPhoneAndMailAndLandsInTheHistory)
{
    Start(500);
    AddSoonDueEvent("Zahnarzt Dr. Weber");
    // The one queued answer is for the info box that a successful save shows.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->BtnSaveClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30501)});
    const auto saved = service->Requests("SAVE_REMINDER_LIST");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Result, 0);
    // The upload carries the SMS option that Start switched on.
    EXPECT_NE(saved[0].Message.find("remind_with_sms=1"), std::string::npos);

    ASSERT_TRUE(WaitFor([this] { return !service->PhoneInbox(kPhone).empty(); }))
        << "no reminder SMS arrived";
    const auto sms = service->PhoneInbox(kPhone);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0].Kind, "event");
    EXPECT_NE(sms[0].Text.find("Zahnarzt Dr. Weber"), std::string::npos) << sms[0].Text;
    ASSERT_TRUE(WaitFor([this] { return !EventMails().empty(); }));
    EXPECT_NE(EventMails()[0].Body.find("Zahnarzt Dr. Weber"), std::string::npos);
    // 500 minus 485 means the single event SMS was charged 15 credits; the mail cost nothing.
    EXPECT_EQ(service->Credits(kEmail), 485);

    // The history of the service brings the reminder into its folder.
    ASSERT_EQ(client->Execute(50445), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    TClientDataSet& history = DataModuleSMS->CDSSMSHistory;
    ASSERT_EQ(history.RecordCount(), 1);
    history.First();
    // The folder path ends with its separator, so a top-level folder reads "Event Reminder;".
    EXPECT_EQ(history.FieldByName("TREE").AsString(), "Event Reminder;");
    EXPECT_NE(history.FieldByName("SMS_TEXT").AsString().find("Zahnarzt Dr. Weber"),
              std::string::npos);
}

TEST_F(ReminderE2E, TooFewCreditsSwitchToEmailOnlyAndNoSmsGoes)
{
    // 10 credits is below the 15 that one SMS cost in the first test; the service refuses the list
    // with result 86 and the page shows error 11112.
    Start(10);
    AddSoonDueEvent("Oma anrufen");
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->BtnSaveClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11112)});
    ASSERT_EQ(service->Requests("SAVE_REMINDER_LIST").back().Result, 86);
    // After the refusal, both SMS options are off in the local profile, both e-mail options stay
    // on, and the service's row agrees with "0" and "1".
    for (const char* field : {"REMIND_WITH_SMS", "REMIND_BIRTHDAY_WITH_SMS"})
        EXPECT_FALSE(ProfileOption(field)) << field;
    for (const char* field : {"REMIND_WITH_EMAIL", "REMIND_BIRTHDAY_WITH_EMAIL"})
        EXPECT_TRUE(ProfileOption(field)) << field;
    EXPECT_FALSE(page->Options[TReminderPage::opEventSMS].Checked);
    EXPECT_EQ(service->Query("SELECT remind_with_sms, remind_with_email FROM customers "
                             "WHERE email = ?1",
                             {kEmail}),
              (std::vector<std::vector<std::string>>{{"0", "1"}}));

    // The mail reminder still goes out, although the SMS option was dropped.
    ASSERT_TRUE(WaitFor([this] { return !EventMails().empty(); })) << "no reminder mail";
    EXPECT_NE(EventMails()[0].Body.find("Oma anrufen"), std::string::npos);
    // A few scheduler rounds later still no SMS, and nothing charged.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The phone inbox stays empty and the credits stay at 10.
    EXPECT_TRUE(service->PhoneInbox(kPhone).empty());
    EXPECT_EQ(service->Credits(kEmail), 10);

    // With e-mail only the service takes the list; the event, reminded now, is asked about.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->BtnSaveClick();
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("question", 20502), Prompt("info", 30501)}));
    EXPECT_EQ(service->Requests("SAVE_REMINDER_LIST").back().Result, 0);
}

TEST_F(ReminderE2E, UnconfirmedAccountConfirmsAndUploadsAgain)
{
    Start(500, /*confirmed=*/false);
    TEventValues event;
    // Two days ahead with a one-day remind-before, so the reminder does not fall due while the
    // test runs.
    event.When = Clock::Now() + 2;
    // The single Windows-1252 byte is later compared unchanged against what the service's database
    // holds.
    event.Description = "Steuererkl\xe4rung abgeben"; // Windows-1252
    event.RemindBefore = TextToRemindBefore("1 Tag");
    AddEvent(event);
    DataModuleReminder->CommitReminderList();
    page->RefreshEventList();

    // The code is read from the service so that the scripted dialog can type it.
    const std::string code = service->RegistrationCode(kEmail);
    ASSERT_FALSE(code.empty());
    // When the confirmation dialog opens during the save, the script types the code and presses
    // OK, and the page then uploads again.
    DialogDriver::Push("TFormConfirmRegistration", [&code](QDialog& d) {
        auto& f = static_cast<TFormConfirmRegistration&>(d);
        f.ECode->setText(QString::fromStdString(code));
        f.BtnOK->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->BtnSaveClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30501)});
    const auto saved = service->Requests("SAVE_REMINDER_LIST");
    // Two uploads: the first refused with result 5 for the unconfirmed account, the second
    // accepted after exactly one CONFIRM_REGISTRATION.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Result, 5);
    EXPECT_EQ(saved[1].Result, 0);
    EXPECT_EQ(service->Requests("CONFIRM_REGISTRATION").size(), 1u);
    EXPECT_TRUE(service->IsConfirmed(kEmail));
    EXPECT_EQ(service->Query("SELECT r.description FROM reminders r JOIN customers c "
                             "ON c.id = r.customer_id WHERE c.email = ?1",
                             {kEmail}),
              (std::vector<std::vector<std::string>>{{"Steuererkl\xe4rung abgeben"}}));
    // The options stayed as they were.
    EXPECT_TRUE(ProfileOption("REMIND_WITH_SMS"));
}

} // namespace
