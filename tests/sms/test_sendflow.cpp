// The send flow on the SMS page with a recording runner in place of the service: the checks
// before a send, every result of the send task, the walk over the receivers, storing with
// "Offline schreiben", the queue run and its journal, taking messages back.
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datasetutils.h"
#include "data/phonenumber.h"
#include "platform/clock.h"
#include "platform/datereader.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/formcontactproperties.h"
#include "sms/formselectreceiver.h"
#include "sms/formsenderrors.h"
#include "sms/formsmsaddressbook.h"
#include "sms/queuejournal.h"
#include "tests/data/dataenv.h"
#include "tests/sms/addressbooktest.h"
#include "tests/sms/sendtest.h"
#include "tests/sms/smstest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"
#include "tests/support/testtaskcontext.h"
#include "tests/support/typing.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace riz;
using namespace riz::test;

namespace {

constexpr double kNow = 46000.5; // a fixed "now" for the whole test

// What one run of the send task carried.
struct SentRequest
{
    std::string Text;
    std::string Sender;
    std::vector<std::string> Numbers;
    bool SendNow = true;
    TDateTime SendDate = 0;
    bool Free = false;
    std::string SendOption;
    double Stamp = 0; // the request time of the envelope
};

// Stands in for the runner and the service: records what a send carries and answers as the
// service would.
struct FakeService
{
    std::vector<int> results = {0}; // one per run; the last repeats
    bool cancel = false;
    std::map<std::string, int> refused; // receiver number -> code
    int haveFree = -1;
    std::vector<SentRequest> requests;
    int nextQueueId = 1;

    int Run(int taskId, int& code)
    {
        EXPECT_EQ(taskId, 50441);
        TDataModuleSMS& sms = *DataModuleSMS;
        SentRequest r{sms.SmsText,    sms.SmsSender,      {},
                      sms.SendNow,    sms.SendDate,       sms.FreeSms,
                      sms.SendOption, TaskContext().Now()};
        TClientDataSet& rows = sms.CDSSMSReceiver;
        for (rows.First(); !rows.Eof(); rows.Next())
            r.Numbers.push_back(rows.FieldByName("RECEIVER_NUMBER").AsString());
        requests.push_back(r);
        if (cancel)
            return 2;
        code = results[std::min(requests.size(), results.size()) - 1];
        if (code == 87 || code == 0) {
            sms.FreeSmsLeft = haveFree;
            sms.FreeSmsDay = static_cast<int>(Clock::Now());
        }
        if (code == 0) {
            for (rows.First(); !rows.Eof(); rows.Next()) {
                rows.Edit();
                const auto it = refused.find(rows.FieldByName("RECEIVER_NUMBER").AsString());
                if (it != refused.end())
                    rows.FieldByName("RESPONSE_CODE").SetAsInteger(it->second);
                else
                    rows.FieldByName("QUEUE_IDS").SetAsString(std::to_string(nextQueueId++) + ",");
                rows.Post();
            }
        }
        return 1;
    }
};

class SendFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::SetNow(kNow);
        env = std::make_unique<TDataEnvironment>(TempDir("riz-sendflow"));
        env->Start(true);
        LogInProfile("+49 172 5555555");
        SetCredits(100000);
        DataModuleCust->CommitCustomerTables();
        page = std::make_unique<SendPage>();
        page->hooks.RunTask = [this](int id, int& code) { return service.Run(id, code); };
        page->hooks.ConfirmRegistration = [this] {
            ++confirmations;
            return confirmAnswer;
        };
        page->hooks.ShowSponsorBanner = [this] { ++banners; };
        page->Install();
        ModalHook::ClearHistory();
    }
    void TearDown() override
    {
        page.reset();
        env.reset();
        Clock::Reset();
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        EXPECT_FALSE(DialogDriver::HasPending("TFormContactProperties"));
        EXPECT_FALSE(DialogDriver::HasPending("TFormSendErrors"));
        ModalHook::Clear();
        DialogDriver::Clear();
    }

    static void SetCredits(int tenths)
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("CREDITS").SetAsInteger(tenths);
        c.Post();
    }
    // Clicks "Senden" (or "Lagern"), answering the boxes of these kinds on the way.
    void ClickSend(const std::vector<std::string>& boxes = {})
    {
        for (const std::string& kind : boxes)
            ModalHook::PushAnswer(kind, kind == "question" ? TMsgBox::mrYes : TMsgBox::mrOk);
        page->form.BtnSend->click();
    }
    // Stores the page's message and returns the new queue row's id.
    void Store(const QString& receivers, const QString& message)
    {
        page->Type(receivers, message);
        if (!page->form.CBQueue->isChecked())
            page->form.CBQueue->click();
        ClickSend();
    }

    FakeService service;
    std::unique_ptr<TDataEnvironment> env;
    std::unique_ptr<SendPage> page;
    TestTaskContext context;
    int confirmations = 0;
    bool confirmAnswer = true;
    int banners = 0;
};

TEST_F(SendFlowTest, ChecksBeforeTheServiceStopTheSend)
{
    AddContact("Anna", "0171 1111111", "Chor;");
    AddContact("Bernd", "", "Leer;");
    struct Case
    {
        const char* name;
        QString receivers;
        QString message;
        bool free = false;
        int freeLeft = -1;
        std::string box; // the box shown, UTF-8
    };
    const std::vector<Case> cases = {
        {"no message", "Anna", "", false, -1, Box("error", 11003)},
        {"line breaks only", "Anna", "\n\n", false, -1, Box("error", 11003)},
        // The service refuses a text of blanks (84) after the request went.
        {"blanks only", "Anna", "   \n \t ", false, -1, Box("error", 11003)},
        {"no receiver", "", "Hallo", false, -1, Box("error", 11020)},
        // Normalised to nothing: nothing may go to nobody.
        {"blanks and separators", " ; , ;", "Hallo", false, -1, Box("error", 11020)},
        {"a list without numbers", "Leer", "Hallo", false, -1, Box("error", 11020)},
        {"free limit reached", "Anna", "Hallo", true, 0, Box("error", 11008)},
        {"not enough free SMS", "Anna; 0160 2222222", "Hallo", true, 1, Box("error", 11009)},
        {"an unknown receiver", "Niemand", "Hallo", false, -1,
         "error: " + Cp1252ToUtf8(Format(LoadStr(11011), "Niemand;"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->flow.BtnResetClick();
        if (page->form.CBFree->isChecked() != c.free)
            page->form.CBFree->click();
        DataModuleSMS->FreeSmsLeft = c.freeLeft;
        DataModuleSMS->FreeSmsDay = static_cast<int>(kNow);
        page->Type(c.receivers, c.message);
        const std::string message = page->Message();
        ClickSend({"error"});
        EXPECT_EQ(TakeShown(), std::vector<std::string>{c.box});
        EXPECT_TRUE(service.requests.empty());
        EXPECT_EQ(page->Message(), message); // the page keeps its content
    }
    EXPECT_TRUE(HistoryRows().empty());
    EXPECT_TRUE(QueueRows().empty());
}

TEST_F(SendFlowTest, ResultsWithoutASendKeepThePage)
{
    struct Case
    {
        const char* name;
        int result;
        bool cancel;
        int haveFree;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"cancelled", 0, true, -1, {}},
        {"login refused", 11, false, -1, {Box("error", 10609)}},
        {"no credits", 86, false, -1, {Box("error", 11001)}},
        {"free limit reached", 87, false, 0, {Box("error", 11008)}},
        {"free count unknown", 87, false, -1, {}},
        {"not enough free SMS", 87, false, 2, {Box("error", 11009)}},
        {"anything else", 3, false, -1, {Box("error", 10901)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = FakeService();
        service.results = {c.result};
        service.cancel = c.cancel;
        service.haveFree = c.haveFree;
        page->Type("0171 1111111", "Hallo");
        ClickSend(c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{"error"});
        EXPECT_EQ(TakeShown(), c.shown);
        EXPECT_EQ(service.requests.size(), 1U);
        EXPECT_EQ(page->Message(), "Hallo");
        EXPECT_EQ(page->Receivers(), "0171 1111111;");
        EXPECT_TRUE(HistoryRows().empty());
    }
    // 87 shows the new count in the free label.
    EXPECT_EQ(page->form.LFree->text(), QStringLiteral("Kostenlos (noch 2)"));
}

TEST_F(SendFlowTest, AnUnconfirmedRegistrationIsConfirmedAndTheSendRepeated)
{
    service.results = {5, 0};
    page->Type("0171 1111111", "Hallo");
    DialogDriver::Push("TFormContactProperties", [](QDialog& d) { d.reject(); });
    ClickSend({"info"});
    EXPECT_EQ(confirmations, 1);
    ASSERT_EQ(service.requests.size(), 2U);
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"0171 1111111|Hallo"});

    // The code dialog cancelled: nothing more.
    service = FakeService();
    service.results = {5};
    confirmAnswer = false;
    page->Type("0171 1111111", "Noch einmal");
    ClickSend();
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(service.requests.size(), 1U);
    EXPECT_EQ(page->Message(), "Noch einmal");
    TakeShown();
}

TEST_F(SendFlowTest, SentToAContactAndToANumberThatIsNone)
{
    AddContact("Anna", "0171 1111111");
    page->form.RBLater->click();
    page->form.Page().SendDateTime = kNow + 1;
    page->Type("Anna; 0160 2222222", "Hallo\nWelt");
    // The number that is no contact: the dialog for a new contact, only the mobile number
    // filled in; cancelled, the history keeps the number as typed.
    DialogDriver::Push("TFormContactProperties", [](QDialog& d) {
        auto& f = static_cast<TFormContactProperties&>(d);
        EXPECT_EQ(f.ECellPhone->text(), QStringLiteral("+491602222222"));
        EXPECT_EQ(f.EName->text(), QString());
        EXPECT_EQ(f.EEmail->text(), QString());
        f.BtnCancel->click();
    });
    ClickSend({"info"});
    ASSERT_EQ(service.requests.size(), 1U);
    const SentRequest& r = service.requests[0];
    EXPECT_EQ(r.Text, "Hallo\r\nWelt");
    EXPECT_EQ(r.Sender, "01725555555");
    EXPECT_EQ(r.Numbers, (std::vector<std::string>{"+491711111111", "+491602222222"}));
    EXPECT_FALSE(r.SendNow);
    EXPECT_DOUBLE_EQ(r.SendDate, kNow + 1);
    EXPECT_EQ(TakeShown(), (std::vector<std::string>{
                               "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                               Box("info", 30401)}));
    EXPECT_EQ(
        HistoryRows({"SMS_SENDER", "RECEIVER", "SMS_TEXT", "QUEUE_IDS", "TREE"}),
        (std::vector<std::string>{"01725555555|Anna|Hallo\r\nWelt|1,|Gesendete SMS;",
                                  "01725555555|0160 2222222|Hallo\r\nWelt|2,|Gesendete SMS;"}));
    EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSHistory.FieldByName("SENT_DATE").AsDateTime(), kNow + 1);
    // Cleared: "jetzt" again, the page "sms".
    EXPECT_EQ(page->Message(), "");
    EXPECT_EQ(page->Receivers(), "");
    EXPECT_TRUE(page->form.RBNow->isChecked());
    EXPECT_FALSE(page->form.DSendDate->isEnabled());
    // Written at once.
    env->Start(true);
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 2);
    page.reset();
}

TEST_F(SendFlowTest, RefusedReceiversAreReported)
{
    AddContact("Anna", "0171 1111111");
    AddContact("Bernd", "0160 2222222");
    AddContact("Carla", "0151 3333333");
    // One refused: one box, the page not cleared.
    service.refused = {{"+491602222222", 83}};
    page->Type("Anna; Bernd", "Hallo");
    ClickSend({"error"});
    EXPECT_EQ(TakeShown(), std::vector<std::string>{"error: Bernd konnte die SMS nicht empfangen.  "
                                                    "Die Nummer des Empfängers ist falsch"});
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Hallo"});
    EXPECT_EQ(page->Message(), "Hallo");

    // The text refused (84): a text longer than one SMS is told its length, a short one not.
    service.refused = {{"+491602222222", 84}};
    const std::string tooLong(200, 'x');
    for (const std::string& text : {std::string("Kurz"), tooLong}) {
        page->Type("Bernd", QString::fromStdString(text));
        ClickSend({"error"});
        const std::string expected =
            "error: Bernd konnte die SMS nicht empfangen.  "
            "Der Nachrichttext wurde vom Server abgewiesen." +
            (text == tooLong ? " " + Cp1252ToUtf8(Format(LoadStr(11098), 200)) : std::string());
        EXPECT_EQ(TakeShown(), std::vector<std::string>{expected});
    }

    // Several: the dialog, sorted by name, each with its text; a code without text has none.
    service.refused = {{"+491602222222", 104}, {"+491711111111", 80}, {"+491513333333", 99}};
    page->Type("Carla; Bernd; Anna", "Logo");
    DialogDriver::Push("TFormSendErrors", [](QDialog& d) {
        auto& f = static_cast<TFormSendErrors&>(d);
        EXPECT_EQ(TakeShown(),
                  std::vector<std::string>{"TFormSendErrors: Parvion RIZ Avivaze - Sendefehler"});
        ASSERT_EQ(f.LVReceivers->topLevelItemCount(), 3);
        std::vector<std::string> shown;
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem* item = f.LVReceivers->topLevelItem(i);
            f.LVReceivers->setCurrentItem(item);
            shown.push_back(item->text(0).toStdString() + ": " +
                            f.MDescription->toPlainText().toStdString());
        }
        EXPECT_EQ(shown, (std::vector<std::string>{
                             "Anna: Die Empfängernummer konnte nicht gelesen werden.",
                             "Bernd: " + Cp1252ToUtf8(LoadStr(11609)), "Carla: "}));
        f.BtnClose->click();
    });
    ClickSend();
    EXPECT_EQ(HistoryRows().size(), 1U);
}

TEST_F(SendFlowTest, AFreeSmsShowsTheBannerInsteadOfTheSuccess)
{
    AddContact("Anna", "0171 1111111");
    service.haveFree = 4;
    page->form.CBFree->click();
    page->Type("Anna", "Gratis");
    ClickSend();
    EXPECT_EQ(banners, 1);
    EXPECT_TRUE(TakeShown().empty()); // no 30401
    EXPECT_TRUE(service.requests[0].Free);
    EXPECT_EQ(page->form.LFree->text(), QStringLiteral("Kostenlos (noch 4)"));
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Gratis"});
}

// "später": the minute chosen in the time field is what is sent and stored, not that minute
// with the seconds of the moment the page was made; a fresh "später" starts at the next full
// minute from now, also when the page was shown a while ago.
TEST_F(SendFlowTest, LaterSendsAndStoresTheMinuteChosen)
{
    const TDateTime day = EncodeDate(2026, 3, 10);
    page->form.resize(549, 322);
    page->form.show();
    Clock::SetNow(day + EncodeTime(19, 57, 43, 0));
    page->form.ResetSMSPage();
    AddContact("Anna", "0171 1111111");
    const struct
    {
        const char* what;
        TDateTime clicked;  // when "später" is clicked
        QTime proposed;     // what the time field then shows
        QString typed;      // typed into its hour and minute, empty: kept
        bool store;         // "Offline schreiben"
        TDateTime expected; // sent or stored
    } cases[] = {
        {"sent at a minute typed", day + EncodeTime(19, 58, 50, 0), QTime(19, 59), "2015", false,
         day + EncodeTime(20, 15, 0, 0)},
        {"sent at the minute proposed", day + EncodeTime(20, 31, 5, 0), QTime(20, 32), "", false,
         day + EncodeTime(20, 32, 0, 0)},
        {"stored with a minute typed", day + EncodeTime(21, 0, 59, 0), QTime(21, 1), "2230", true,
         day + EncodeTime(22, 30, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clock::SetNow(c.clicked);
        if (c.store != page->form.CBQueue->isChecked())
            page->form.CBQueue->click();
        page->form.RBLater->click();
        EXPECT_EQ(page->form.TSendTime->time(), c.proposed);
        if (!c.typed.isEmpty()) {
            FocusField(page->form.TSendTime);
            page->form.TSendTime->setSelectedSection(QDateTimeEdit::HourSection);
            TypeKeys(c.typed);
        }
        page->Type("Anna", "Bis gleich");
        if (c.store) {
            ClickSend();
            EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSQueue.FieldByName("SEND_DATE").AsDateTime(),
                             c.expected);
        } else {
            ClickSend({"info"});
            ASSERT_FALSE(service.requests.empty());
            EXPECT_FALSE(service.requests.back().SendNow);
            EXPECT_DOUBLE_EQ(service.requests.back().SendDate, c.expected);
            EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSHistory.FieldByName("SENT_DATE").AsDateTime(),
                             c.expected);
        }
        TakeShown();
    }
}

// "später:" reads the date typed by the one date reader (a send time lies ahead: "27" is
// 2027). A date it cannot read and a time that has passed are said before anything is sent
// or stored; the page keeps what was typed.
TEST_F(SendFlowTest, LaterTakesTypedDatesAndSaysWhenOneIsUnreadOrPassed)
{
    const TDateTime day = EncodeDate(2026, 3, 10);
    page->form.resize(549, 322);
    page->form.show();
    Clock::SetNow(day + EncodeTime(10, 0, 20, 0));
    page->form.ResetSMSPage();
    AddContact("Anna", "0171 1111111");
    const TDateTime march5 = EncodeDate(2027, 3, 5) + EncodeTime(12, 0, 0, 0);
    const std::string passed =
        "error: " + Cp1252ToUtf8(Format(LoadStr(11841), std::string("10.03.2026 09:30")));
    const struct
    {
        const char* typedDate;
        QString typedTime; // hour and minute, empty: kept
        bool store;
        TDateTime expected; // 0: refused with the box
        std::string box;
    } cases[] = {
        {"5.3.2027", "1200", false, march5, ""},
        {"05.03.2027", "1200", false, march5, ""},
        {"05032027", "1200", true, march5, ""},
        {"5.3.27", "1200", false, march5, ""},
        {"2027-03-05", "1200", false, march5, ""},
        {"5.3.202", "1200", false, 0,
         "error: " + Cp1252ToUtf8(DateRefusal(LoadStr(30960), "5.3.202"))},
        {"5.3.202", "1200", true, 0,
         "error: " + Cp1252ToUtf8(DateRefusal(LoadStr(30960), "5.3.202"))},
        {"10.3.2026", "0930", false, 0, passed},
        // A two-digit year just passed is that year, refused, not a send a century ahead.
        {"5.3.25", "1200", false, 0,
         "error: " + Cp1252ToUtf8(Format(LoadStr(11841), std::string("05.03.2025 12:00")))},
        {"10.3.2026", "0930", true, 0, passed},
        // The minute that has begun is not passed yet.
        {"10.3.2026", "1000", false, day + EncodeTime(10, 0, 0, 0), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typedDate) + (c.store ? " stored" : " sent"));
        service.requests.clear();
        if (c.store != page->form.CBQueue->isChecked())
            page->form.CBQueue->click();
        page->form.RBLater->click();
        FocusField(page->form.DSendDate);
        page->form.DSendDate->selectAll();
        TypeKeys(QString::fromUtf8(c.typedDate));
        FocusField(page->form.TSendTime);
        page->form.TSendTime->setSelectedSection(QDateTimeEdit::HourSection);
        TypeKeys(c.typedTime);
        page->Type("Anna", "Bis gleich");
        const int queued = DataModuleSMS->CDSSMSQueue.RecordCount();
        if (c.expected == 0) {
            ClickSend({"error"});
            EXPECT_EQ(TakeShown(), std::vector<std::string>{c.box});
            EXPECT_TRUE(service.requests.empty());
            EXPECT_EQ(DataModuleSMS->CDSSMSQueue.RecordCount(), queued);
            EXPECT_EQ(page->Message(), "Bis gleich");
            page->flow.BtnResetClick();
            continue;
        }
        if (c.store) {
            ClickSend();
            EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSQueue.FieldByName("SEND_DATE").AsDateTime(),
                             c.expected);
        } else {
            ClickSend({"info"});
            ASSERT_FALSE(service.requests.empty());
            EXPECT_DOUBLE_EQ(service.requests.back().SendDate, c.expected);
        }
        TakeShown();
    }
}

// A receiver beginning with "00" is never sent as typed: the "+" form is offered naming both;
// Yes sends to it and the field shows it, No sends nothing.
TEST_F(SendFlowTest, AReceiverBeginningWith00IsOfferedInItsPlusForm)
{
    const std::string question =
        "question: " + Cp1252ToUtf8(PlusFormQuestion("0049 171 2345678", "+49 171 2345678"));
    page->Type("0049 171 2345678", "Hallo");
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    page->form.BtnSend->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{question});
    EXPECT_TRUE(service.requests.empty());
    EXPECT_TRUE(QueueRows().empty());

    DialogDriver::Push("TFormContactProperties", [](QDialog& d) {
        static_cast<TFormContactProperties&>(d).BtnCancel->click();
    });
    ClickSend({"question", "info"});
    EXPECT_EQ(TakeShown().front(), question);
    ASSERT_EQ(service.requests.size(), 1U);
    EXPECT_EQ(service.requests[0].Numbers, std::vector<std::string>{"+491712345678"});
}

// A contact's number stored with "00" (imported, or from before) is offered in its "+" form
// when the contact or a list of it is sent to; "Nein" sends nothing.
TEST_F(SendFlowTest, AContactsNumberBeginningWith00IsOfferedInItsPlusForm)
{
    AddContact("Anna", "0049 171 1111111", "Chor;");
    AddContact("Bernd", "0160 2222222", "Chor;");
    const std::string question =
        "question: " + Cp1252ToUtf8(PlusFormQuestion("0049 171 1111111", "+49 171 1111111"));
    for (const char* receiver : {"Anna", "Chor"}) {
        SCOPED_TRACE(receiver);
        service.requests.clear();
        page->flow.BtnResetClick();
        page->Type(receiver, "Hallo");
        ModalHook::PushAnswer("question", TMsgBox::mrNo);
        page->form.BtnSend->click();
        EXPECT_EQ(TakeShown(), std::vector<std::string>{question});
        EXPECT_TRUE(service.requests.empty());
        ClickSend({"question", "info"});
        EXPECT_EQ(TakeShown().front(), question);
        ASSERT_EQ(service.requests.size(), 1U);
        EXPECT_EQ(service.requests[0].Numbers.front(), "+491711111111");
    }
}

TEST_F(SendFlowTest, StoringNeedsNoServiceAndNumbersTheRows)
{
    AddContact("Anna", "0171 1111111");
    page->form.CBQueue->click();
    EXPECT_EQ(page->form.BtnSend->text(), QStringLiteral("Lagern"));
    // The receivers are checked as for a send.
    page->Type("Niemand", "Hallo");
    ClickSend({"error"});
    EXPECT_TRUE(QueueRows().empty());
    TakeShown();

    Store("anna", "Erste");
    Store("0160 2222222", "Zweite");
    page->form.RBLater->click();
    page->form.Page().SendDateTime = kNow + 2;
    Store("Anna", "Später");
    EXPECT_TRUE(service.requests.empty());
    EXPECT_TRUE(TakeShown().empty());
    EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("3"));
    EXPECT_TRUE(page->form.BtnSendQueue->isEnabled());
    EXPECT_EQ(QueueRows({"QUEUE_ID", "SMS_SENDER", "RECEIVER", "SMS_TEXT", "DONT_SPLIT",
                         "SEND_OPTION", "FREE", "SEND", "TREE"}),
              (std::vector<std::string>{
                  "1|01725555555|Anna;|Erste|True|sms|False||Gelagerte SMS;",
                  "2|01725555555|0160 2222222;|Zweite|True|sms|False||Gelagerte SMS;",
                  "3|01725555555|Anna;|Später|True|sms|False||Gelagerte SMS;"}));
    // "später:" keeps its date, "jetzt" stores 0.
    EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSQueue.FieldByName("SEND_DATE").AsDateTime(), kNow + 2);
    DataModuleSMS->CDSSMSQueue.First();
    EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSQueue.FieldByName("SEND_DATE").AsDateTime(), 0);
    // The page is cleared and still stores.
    EXPECT_EQ(page->Message(), "");
    EXPECT_TRUE(page->form.CBQueue->isChecked());

    // The last row deleted: its number comes again; all deleted: 1.
    DataModuleSMS->CDSSMSQueue.Last();
    DataModuleSMS->CDSSMSQueue.Delete();
    Store("Anna", "Wieder drei");
    EXPECT_EQ(QueueRows().back(), "3|Anna;|Wieder drei");
    DataModuleSMS->CDSSMSQueue.DeleteVisibleRows();
    Store("Anna", "Wieder eins");
    EXPECT_EQ(QueueRows(), std::vector<std::string>{"1|Anna;|Wieder eins"});

    // Written at once.
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde1@example.de");
    EXPECT_EQ(QueueRows(), std::vector<std::string>{"1|Anna;|Wieder eins"});
    page.reset();
}

TEST_F(SendFlowTest, QueueRunStopsAtTheFirstRowThatFails)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Eins");
    PutQueueRow(2, "Niemand;", "Zwei", kNow + 1, "Hallo");
    PutQueueRow(3, "Anna;", "Drei");
    DataModuleSMS->CommitMessageTables();
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();

    ModalHook::PushAnswer("error", TMsgBox::mrOk); // 11011 for the second row
    page->form.BtnSendQueue->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{
                               "error: " + Cp1252ToUtf8(Format(LoadStr(11011), "Niemand;"))});
    ASSERT_EQ(service.requests.size(), 1U);
    EXPECT_EQ(service.requests[0].Text, "Eins");
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Eins"});
    // The second stays in the queue while it is on the page; the third stays too, neither
    // with the run's mark.
    EXPECT_EQ(QueueRows({"QUEUE_ID", "SEND"}), (std::vector<std::string>{"2|False", "3|False"}));
    EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("2"));
    // The second on the page, as stored.
    EXPECT_EQ(page->Receivers(), "Niemand;");
    EXPECT_EQ(page->Message(), "Zwei");
    EXPECT_TRUE(page->form.RBOtherSender->isChecked());
    EXPECT_EQ(page->form.EOtherSender->text(), QStringLiteral("Hallo"));
    EXPECT_TRUE(page->form.RBLater->isChecked());
    EXPECT_TRUE(page->form.DSendDate->isEnabled());
    EXPECT_DOUBLE_EQ(page->form.Page().SendDateTime, kNow + 1);
    EXPECT_TRUE(page->flow.HoldsTakenBackMessage());

    // On disk: the first row's history and the queue without it were written before the
    // second row went; the taken-back row is still stored.
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde1@example.de");
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Eins"});
    EXPECT_EQ(QueueRows({"QUEUE_ID"}), (std::vector<std::string>{"2", "3"}));
    page.reset();
}

// A stored row's ambiguous name is settled by the choice dialog in a queue run, whatever
// "An..." settled on the page: the page's choice is its own field's, not the row's.
TEST_F(SendFlowTest, AnAmbiguousNameOfAQueueRowIsAskedAboutAlsoAfterAnToOnThePage)
{
    AddContact("Hans Meier", "0171 1111111");
    AddContact("Hans Schulz", "0172 2222222");
    const std::string selectReceiver =
        "TFormSelectReceiver: Parvion RIZ Avivaze - Empfängerauswahl";
    const std::string chooseReceivers =
        "TFormSMSAddressBook: Parvion RIZ Avivaze - Empfänger auswählen";
    const struct
    {
        const char* what;
        bool anToOnThePage;                // "An..." picked "Hans Meier" for the page first
        std::optional<std::string> choice; // in the row's choice dialog; none: "Abbrechen"
        std::vector<std::string> numbers;  // what went to the service
    } cases[] = {
        {"the page untouched", false, "Hans Schulz", {"+491722222222"}},
        {"after \"An...\" on the page", true, "Hans Schulz", {"+491722222222"}},
        {"after \"An...\", the choice cancelled", true, std::nullopt, {}},
    };
    int queueId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.requests.clear();
        page->Type("", "");
        std::vector<std::string> shown;
        if (c.anToOnThePage) {
            Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
                SelectRows(d.ListView1, {"Hans Meier"});
                d.BtnOK->click();
            });
            page->form.BtnTo->click();
            ASSERT_EQ(page->Receivers(), "Hans Meier;");
            ASSERT_TRUE(DataModuleSMS->ReceiverChosen);
            shown.push_back(chooseReceivers);
        }
        PutQueueRow(++queueId, "Hans;", "An Hans");
        DataModuleSMS->CommitMessageTables();
        page->flow.UpdateQueueCounter();
        page->form.UpdateView();

        std::vector<std::string> offered;
        Drive<TFormSelectReceiver>("TFormSelectReceiver", [&](TFormSelectReceiver& d) {
            offered = ListRows(d.LVNames);
            if (!c.choice) {
                d.BtnCancel->click();
                return;
            }
            SelectRows(d.LVNames, {*c.choice});
            d.BtnOK->click();
        });
        if (!c.numbers.empty())
            ModalHook::PushAnswer("info", TMsgBox::mrOk);
        page->form.BtnSendQueue->click();
        shown.push_back(selectReceiver);
        if (!c.numbers.empty())
            shown.push_back(Box("info", 30401));
        EXPECT_EQ(TakeShown(), shown) << "no \"unbekannte Empfänger\"";
        EXPECT_EQ(offered, (std::vector<std::string>{"Hans Meier", "Hans Schulz"}));
        EXPECT_FALSE(DialogDriver::HasPending("TFormSelectReceiver"));
        if (c.numbers.empty()) {
            // Cancelled: nothing sent, the row stays stored and goes onto the page; what the
            // page held is kept as a row of its own first.
            EXPECT_TRUE(service.requests.empty());
            EXPECT_EQ(QueueRows({"QUEUE_ID", "RECEIVER"}),
                      (std::vector<std::string>{std::to_string(queueId) + "|Hans;",
                                                std::to_string(queueId + 1) + "|Hans Meier;"}));
            EXPECT_EQ(page->Receivers(), "Hans;");
            continue;
        }
        ASSERT_EQ(service.requests.size(), 1U);
        EXPECT_EQ(service.requests[0].Numbers, c.numbers);
        EXPECT_TRUE(QueueRows().empty());
        // The page keeps its own receivers, and "An..."'s choice of them.
        EXPECT_EQ(page->Receivers(), c.anToOnThePage ? "Hans Meier;" : "");
        EXPECT_EQ(DataModuleSMS->ReceiverChosen, c.anToOnThePage);
    }
}

TEST_F(SendFlowTest, ARowWhoseSendWasUnderWayGoesAgainWithItsRequestTime)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Eins");
    PutQueueRow(2, "Anna;", "Zwei");
    PutQueueRow(3, "Anna;", "Drei");
    // The first try of row 2 got its history row written, then the run died.
    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    h.Append();
    h.FieldByName("RECEIVER").SetAsString("Anna");
    h.FieldByName("SMS_TEXT").SetAsString("Zwei");
    h.FieldByName("QUEUE_IDS").SetAsString("7,");
    h.Post();
    DataModuleSMS->CommitMessageTables();
    const double firstTry = kNow - 0.001;
    QueueJournal().Write({DataModuleCust->LoggedInCustomerId, 2, firstTry});

    // The organizer sends row 3 only; the row under way goes too.
    service.nextQueueId = 7; // the service answers row 2 as it did the first time
    service.results = {0};
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->flow.SendStoredMessages("3,");
    ASSERT_EQ(service.requests.size(), 2U);
    EXPECT_EQ(service.requests[0].Text, "Zwei");
    EXPECT_DOUBLE_EQ(service.requests[0].Stamp, firstTry);
    EXPECT_EQ(service.requests[1].Text, "Drei");
    EXPECT_DOUBLE_EQ(service.requests[1].Stamp, kNow);
    // Row 2 keeps its one history row.
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{"Anna|Zwei", "Anna|Drei"}));
    EXPECT_EQ(QueueRows({"QUEUE_ID", "SEND"}), std::vector<std::string>{"1|False"});
    EXPECT_FALSE(QueueJournal().Read());
    TakeShown();
}

TEST_F(SendFlowTest, MarkingTakesTheIdsBeforeEachComma)
{
    for (int id = 1; id <= 4; ++id)
        PutQueueRow(id, "Anna;", "Text " + std::to_string(id));
    page->flow.MarkQueueEntries("3,1,x,7,2");
    EXPECT_EQ(QueueRows({"QUEUE_ID", "SEND"}),
              (std::vector<std::string>{"1|True", "2|False", "3|True", "4|False"}));
    page->flow.MarkQueueEntries("all");
    EXPECT_EQ(QueueRows({"SEND"}), (std::vector<std::string>(4, "True")));
}

TEST_F(SendFlowTest, AMessageTakenBackIsStoredAgainUnlessSentOrEmptied)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Alt", 0, "01725555555");
    PutQueueRow(2, "Anna;", "Bleibt");
    DataModuleSMS->CommitMessageTables();
    // The organizer's "Ändern" on row 1: on the page, and still in the queue.
    ASSERT_TRUE(DataModuleSMS->CDSSMSQueue.Locate("QUEUE_ID", TValue(std::int32_t(1))));
    page->flow.EditStoredMessage();
    EXPECT_EQ(page->Message(), "Alt");
    EXPECT_TRUE(page->form.RBMySelf->isChecked()); // the customer's own number
    EXPECT_TRUE(page->form.CBQueue->isChecked());
    EXPECT_EQ(page->form.BtnSend->text(), QStringLiteral("Lagern"));
    EXPECT_EQ(QueueRows({"QUEUE_ID"}), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(page->flow.HoldsTakenBackMessage());

    // Edited, then the program ends: stored in its row as the page holds it.
    page->form.MMessage->moveCursor(QTextCursor::End);
    SendPage::TypeInto(page->form.MMessage, QStringLiteral(" und neu"));
    EXPECT_TRUE(page->flow.StoreTakenBackMessage());
    EXPECT_EQ(QueueRows(), (std::vector<std::string>{"1|Anna;|Alt und neu", "2|Anna;|Bleibt"}));
    EXPECT_EQ(page->Message(), "");
    EXPECT_FALSE(page->flow.StoreTakenBackMessage());

    // Stored by "Lagern" or emptied by "Felder leeren": nothing more to keep, and the row is
    // still there.
    DataModuleSMS->CDSSMSQueue.Last();
    page->flow.EditStoredMessage();
    ClickSend();
    EXPECT_FALSE(page->flow.HoldsTakenBackMessage());
    DataModuleSMS->CDSSMSQueue.Last();
    page->flow.EditStoredMessage();
    page->form.BtnReset->click();
    EXPECT_FALSE(page->flow.StoreTakenBackMessage());
    EXPECT_EQ(QueueRows({"QUEUE_ID"}), (std::vector<std::string>{"1", "2"}));
}

TEST_F(SendFlowTest, ATakenBackMessageGoesBackIntoTheQueueBeforeARunOrAnEditReplacesIt)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Eins");
    PutQueueRow(2, "Anna;", "Zwei");
    PutQueueRow(3, "Anna;", "Drei");
    DataModuleSMS->CommitMessageTables();
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();

    // No credits: every row is refused. Each run takes its first row onto the page; the one
    // the page held is in its row (with the page's changes) before the run marks the rows.
    service.results = {86};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(page->Message(), "Eins");
    page->form.MMessage->moveCursor(QTextCursor::End);
    SendPage::TypeInto(page->form.MMessage, QStringLiteral("!"));
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(service.requests.back().Text, "Eins!");
    EXPECT_EQ(page->Message(), "Eins!");
    EXPECT_EQ(QueueRows({"SMS_TEXT"}), (std::vector<std::string>{"Eins!", "Zwei", "Drei"}));

    // The organizer's "Ändern" on another row: the page's message is in its row first.
    ASSERT_TRUE(DataModuleSMS->CDSSMSQueue.Locate("QUEUE_ID", TValue(std::int32_t(3))));
    page->flow.EditStoredMessage();
    EXPECT_EQ(page->Message(), "Drei");
    EXPECT_EQ(QueueRows({"SMS_TEXT"}), (std::vector<std::string>{"Eins!", "Zwei", "Drei"}));
    TakeShown();

    // Credits again, and a draft typed on the page: the run sends every stored message (the
    // one on the page included) and leaves the draft where it is.
    service = FakeService();
    page->flow.BtnResetClick();
    page->Type("Bernd", "Entwurf");
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
    ASSERT_EQ(service.requests.size(), 3U);
    EXPECT_EQ(HistoryRows({"SMS_TEXT"}), (std::vector<std::string>{"Eins!", "Zwei", "Drei"}));
    EXPECT_TRUE(QueueRows().empty());
    EXPECT_EQ(page->Message(), "Entwurf");
    EXPECT_EQ(page->Receivers(), "Bernd");
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde1@example.de");
    EXPECT_EQ(HistoryRows().size(), 3U);
    EXPECT_TRUE(QueueRows().empty());
    page.reset();
}

TEST_F(SendFlowTest, ARestoredRowKeepsItsOwnSenderTimeAndTextInEveryMode)
{
    AddContact("Anna", "0171 1111111");
    struct Case
    {
        const char* name;
        bool pageFree;
        std::string sender; // as stored
        TDateTime sendDate; // 0: "jetzt"
    };
    const std::vector<Case> cases = {
        {"free page, another sender, later", true, "Hallo", kNow + 1},
        {"free page, the own number, now", true, "01725555555", 0},
        {"paid page, another sender, later", false, "Hallo", kNow + 2},
        {"paid page, the own number, later", false, "01725555555", kNow + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->flow.BtnResetClick();
        if (page->form.CBFree->isChecked() != c.pageFree)
            page->form.CBFree->click();
        DataModuleSMS->CDSSMSQueue.DeleteVisibleRows();
        PutQueueRow(1, "Anna;", "Gelagert", c.sendDate, c.sender);
        DataModuleSMS->CDSSMSQueue.First();
        page->flow.EditStoredMessage();

        EXPECT_FALSE(page->form.CBFree->isChecked());
        const bool own = c.sender == "01725555555";
        EXPECT_EQ(page->form.RBMySelf->isChecked(), own);
        EXPECT_EQ(page->form.RBOtherSender->isChecked(), !own);
        if (!own)
            EXPECT_EQ(page->form.EOtherSender->text().toStdString(), c.sender);
        EXPECT_EQ(page->form.RBLater->isChecked(), c.sendDate != 0);
        EXPECT_EQ(page->form.DSendDate->isEnabled(), c.sendDate != 0);
        if (c.sendDate != 0)
            EXPECT_DOUBLE_EQ(page->form.Page().SendDateTime, c.sendDate);
        EXPECT_EQ(page->Message(), "Gelagert");

        // "Lagern" stores it as it was.
        ClickSend();
        EXPECT_EQ(QueueRows({"SMS_SENDER", "RECEIVER", "SMS_TEXT", "FREE"}),
                  std::vector<std::string>{c.sender + "|Anna;|Gelagert|False"});
        EXPECT_DOUBLE_EQ(DataModuleSMS->CDSSMSQueue.FieldByName("SEND_DATE").AsDateTime(),
                         c.sendDate);
    }
    EXPECT_TRUE(TakeShown().empty());
    EXPECT_TRUE(service.requests.empty());
}

TEST_F(SendFlowTest, ARunsMarksEndWithItAndALaterSendSendsOnlyWhatWasChosen)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Eins");
    PutQueueRow(2, "Niemand;", "Zwei");
    PutQueueRow(3, "Anna;", "Drei");
    PutQueueRow(4, "Anna;", "Vier");
    DataModuleSMS->CommitMessageTables();
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();
    ModalHook::PushAnswer("error", TMsgBox::mrOk); // 11011 for the second row
    page->form.BtnSendQueue->click();
    TakeShown();
    EXPECT_EQ(QueueRows({"QUEUE_ID", "SEND"}),
              (std::vector<std::string>{"2|False", "3|False", "4|False"}));

    // The organizer sends the fourth alone: the third, which the run did not reach, stays.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->flow.SendStoredMessages("4,");
    ASSERT_EQ(service.requests.size(), 2U);
    EXPECT_EQ(service.requests[1].Text, "Vier");
    // The second, taken back by the run, stayed in the queue unmarked and stays too.
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND"}),
              (std::vector<std::string>{"Zwei|False", "Drei|False"}));
    TakeShown();

    // A mark that a file kept from an earlier run sends nothing either.
    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    ASSERT_TRUE(q.Locate("QUEUE_ID", TValue(std::int32_t(3))));
    q.Edit();
    q.FieldByName("SEND").SetAsBoolean(true);
    q.Post();
    DataModuleSMS->CommitMessageTables();
    page.reset();
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde1@example.de");
    page = std::make_unique<SendPage>();
    page->hooks.RunTask = [this](int id, int& code) { return service.Run(id, code); };
    page->Install();
    // The second alone (it fails again, 11011): the marked third does not go.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->flow.SendStoredMessages("2,");
    EXPECT_EQ(service.requests.size(), 2U);
    EXPECT_EQ(page->Message(), "Zwei");
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND"}),
              (std::vector<std::string>{"Zwei|False", "Drei|False"}));
    TakeShown();
}

TEST_F(SendFlowTest, AfterAQueueRunThePageAndTheSendValuesAgree)
{
    AddContact("Anna", "0171 1111111");
    AddContact("Bernd", "0160 2222222");
    // A stored logo for two, one of whom cannot take it.
    PutQueueRow(1, "Anna;Bernd;", "Operatorlogo \"Herz\" versendet.");
    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    q.Edit();
    q.FieldByName("SEND_OPTION").SetAsString("logo");
    q.FieldByName("OPTION_ID").SetAsInteger(7);
    q.FieldByName("OPTION_TYPE").SetAsString("NOL");
    q.FieldByName("OPTION_NAME").SetAsString("Herz");
    q.Post();
    service.refused = {{"+491602222222", 105}};
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(TakeShown(),
              (std::vector<std::string>{"error: Bernd konnte die SMS nicht empfangen.  " +
                                            Cp1252ToUtf8(LoadStr(11610)),
                                        Box("info", 30401)}));
    ASSERT_EQ(service.requests.size(), 1U);
    EXPECT_EQ(service.requests[0].SendOption, "logo");
    // The page shows a text message, and a text is what goes next.
    EXPECT_EQ(page->form.Page().StackPage, "sms");
    EXPECT_EQ(DataModuleSMS->SendOption, "sms");
    page->Type("Anna", "Nur Text");
    ClickSend({"info"});
    ASSERT_EQ(service.requests.size(), 2U);
    EXPECT_EQ(service.requests[1].SendOption, "sms");
    EXPECT_EQ(service.requests[1].Text, "Nur Text");

    // The organizer sends a stored text while the page shows a chosen logo: the logo stays the
    // page's choice, whatever became of the text.
    DataModuleSMS->SendOption = "logo";
    DataModuleSMS->OptionId = 9;
    DataModuleSMS->OptionName = "Stern";
    DataModuleSMS->OptionType = "NGG";
    page->form.Page().ShowStackPage("logo");
    PutQueueRow(2, "Anna;Bernd;", "Gelagerter Text");
    service.refused = {{"+491602222222", 83}};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->flow.SendStoredMessages("2,");
    TakeShown();
    ASSERT_EQ(service.requests.size(), 3U);
    EXPECT_EQ(service.requests[2].SendOption, "sms");
    EXPECT_EQ(page->form.Page().StackPage, "logo");
    EXPECT_EQ(DataModuleSMS->SendOption, "logo");
    EXPECT_EQ(DataModuleSMS->OptionId, 9);
    EXPECT_EQ(DataModuleSMS->OptionType, "NGG");

    // A text stored after an own logo was the selection carries no logo.
    page->flow.BtnResetClick();
    DataModuleSMS->OwnLogo = true;
    DataModuleSMS->OwnLogoData = "BM-eigenes-Logo";
    Store("Anna", "Text nach Logo");
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND_OPTION", "OWN_LOGO", "OWN_LOGO_DATA"}).back(),
              "Text nach Logo|sms|False|");
}

TEST_F(SendFlowTest, ARowEndedByAnExceptionLeavesNoQueueStateForTheNextSend)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Eins");
    DataModuleSMS->CommitMessageTables();
    // Storing the answer fails: the table write throws out of the run.
    TSendFlow::THooks throwing = page->hooks;
    throwing.RunTask = [this](int id, int& code) -> int {
        service.Run(id, code);
        throw std::runtime_error("disk full");
    };
    page->flow.InstallHooks(throwing);
    EXPECT_THROW(page->flow.BtnSendQueueClick(), std::runtime_error);
    // The journal names the row whose answer was lost, for the next run.
    ASSERT_TRUE(QueueJournal().Read());
    EXPECT_EQ(QueueJournal().Read()->QueueId, 1);
    QueueJournal().Clear();

    // A send from the page afterwards is no queue row: no journal, the page cleared after it.
    page->flow.InstallHooks(page->hooks);
    page->Type("Anna", "Zwei");
    ClickSend({"info"});
    EXPECT_FALSE(QueueJournal().Read());
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
    EXPECT_EQ(page->Message(), "");
    EXPECT_EQ(service.requests.back().Text, "Zwei");
}

} // namespace

namespace {

// The rows of the queue file as the next start reads them: "RECEIVER|SMS_TEXT|TREE".
std::vector<std::string> QueueFileRows()
{
    TClientDataSet file("file");
    file.FieldDefs = DataModuleSMS->CDSSMSQueue.FieldDefs;
    file.LoadFromFile(DataModuleSMS->QueueFile);
    return Rows(file, {"RECEIVER", "SMS_TEXT", "TREE"});
}

const std::string kDrafts = "Gelagerte SMS;Entwürfe;";

} // namespace

// Every path that puts something else on the page keeps the message the user was typing: in
// "Gelagerte SMS" as a draft, in the table file at once. Before, each of these paths
// overwrote it and it was nowhere.
TEST_F(SendFlowTest, EveryPathThatReplacesThePageKeepsTheTypedDraft)
{
    AddContact("Anna", "0171 1111111");
    struct Case
    {
        const char* path;
        std::string stored; // the stored message's receiver
        std::vector<std::string> boxes;
        std::function<void()> run;
        std::string pageAfter; // what the page holds afterwards
    };
    const std::vector<Case> cases = {
        {"Lager senden, a row fails (no credits)",
         "Anna;",
         {"error"},
         [&] {
             service.results = {86};
             page->form.BtnSendQueue->click();
         },
         "Gelagert"},
        {"Abbrechen in the connection dialog during a queue run",
         "Anna;",
         {},
         [&] {
             service.cancel = true;
             page->form.BtnSendQueue->click();
         },
         "Gelagert"},
        {"the organizer's Senden on the chosen message fails",
         "Anna;",
         {"error"},
         [&] {
             service.results = {86};
             page->flow.SendStoredMessages("1,");
         },
         "Gelagert"},
        {"the organizer's Aendern",
         "Anna;",
         {},
         [&] {
             ASSERT_TRUE(DataModuleSMS->CDSSMSQueue.Locate("QUEUE_ID", TValue(std::int32_t(1))));
             page->flow.EditStoredMessage();
         },
         "Gelagert"},
        {"a queue run stops at an unknown receiver",
         "Niemand;",
         {"error"},
         [&] { page->form.BtnSendQueue->click(); },
         "Gelagert"},
        {"the organizer's OK puts a sent message's text on the page",
         "Anna;",
         {},
         [&] { page->flow.PutSentText("Gesendeter Text"); },
         "Gesendeter Text"},
        {"the end, a log-off, the window shown again",
         "Anna;",
         {},
         [&] { page->flow.StoreTakenBackMessage(); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        service = FakeService();
        page->flow.BtnResetClick();
        DeleteAllRows(DataModuleSMS->CDSSMSQueue);
        QueueJournal().Clear();
        PutQueueRow(1, c.stored, "Gelagert");
        DataModuleSMS->CommitMessageTables();
        page->flow.UpdateQueueCounter();
        page->Type("Bernd;", "Mein Entwurf");
        for (const std::string& kind : c.boxes)
            ModalHook::PushAnswer(kind, TMsgBox::mrOk);
        c.run();
        TakeShown();
        EXPECT_EQ(page->Message(), c.pageAfter);
        // The draft once, as a draft; the stored message still in the queue.
        const std::vector<std::string> rows = QueueFileRows();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Bernd;|Mein Entwurf|" + kDrafts), 1)
            << ::testing::PrintToString(rows);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), c.stored + "|Gelagert|Gelagerte SMS;"), 1)
            << ::testing::PrintToString(rows);
        // A draft is the user's to send: "Lager:" counts the stored message only.
        EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("1"));
    }
}

// A message taken back onto the page is its queue row until it is sent or deleted: a failed
// run, "Felder leeren" and the end leave the row in the file; "Lagern" and "Senden" go to that
// row instead of making another.
TEST_F(SendFlowTest, ATakenBackMessageStaysInTheQueueUntilSentOrDeleted)
{
    AddContact("Anna", "0171 1111111");
    PutQueueRow(1, "Anna;", "Gelagert");
    DataModuleSMS->CommitMessageTables();
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();
    service.results = {86};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    TakeShown();
    EXPECT_EQ(page->Message(), "Gelagert");
    EXPECT_EQ(page->flow.TakenBackQueueId(), 1);
    EXPECT_EQ(QueueFileRows(), std::vector<std::string>{"Anna;|Gelagert|Gelagerte SMS;"});

    // "Felder leeren" empties the page; the stored message is still stored.
    page->form.BtnReset->click();
    EXPECT_EQ(page->Message(), "");
    EXPECT_EQ(QueueFileRows(), std::vector<std::string>{"Anna;|Gelagert|Gelagerte SMS;"});

    // Taken back again and changed: the end keeps the change in the same row.
    ASSERT_TRUE(DataModuleSMS->CDSSMSQueue.Locate("QUEUE_ID", TValue(std::int32_t(1))));
    page->flow.EditStoredMessage();
    page->form.MMessage->moveCursor(QTextCursor::End);
    SendPage::TypeInto(page->form.MMessage, QStringLiteral(" und neu"));
    EXPECT_TRUE(page->flow.StoreTakenBackMessage());
    EXPECT_EQ(QueueFileRows(), std::vector<std::string>{"Anna;|Gelagert und neu|Gelagerte SMS;"});

    // "Lagern" of a taken-back message stores it in its own row.
    page->flow.EditStoredMessage();
    page->form.MMessage->moveCursor(QTextCursor::End);
    SendPage::TypeInto(page->form.MMessage, QStringLiteral("!"));
    ClickSend();
    EXPECT_EQ(QueueFileRows(), std::vector<std::string>{"Anna;|Gelagert und neu!|Gelagerte SMS;"});

    // Sent from the page: the row goes with the history row.
    service.results = {0};
    page->flow.EditStoredMessage();
    page->form.CBQueue->click(); // "Senden" again
    ClickSend({"info"});
    EXPECT_TRUE(QueueFileRows().empty());
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Gelagert und neu!"});
    EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("0"));
}

// A send whose answer never came (the wait cancelled, the line broken) leaves its record, and
// the next send of the same message is the same request: the service answers it from its
// record and charges once. Before, the next try got a new request time and was sent and paid
// twice.
TEST_F(SendFlowTest, ASendWhoseAnswerWasLostGoesAgainAsTheSameRequest)
{
    AddContact("Anna", "0171 1111111");
    const double firstTry = kNow;

    // From the page.
    page->Type("Anna", "Vom Blatt");
    service.cancel = true;
    ClickSend();
    ASSERT_EQ(QueueJournal().ReadAll().size(), 1U);
    EXPECT_TRUE(QueueJournal().ReadAll()[0].Cancelled);
    EXPECT_EQ(page->Message(), "Vom Blatt"); // still there
    Clock::SetNow(kNow + 0.01);
    service.cancel = false;
    ClickSend({"info"});
    ASSERT_EQ(service.requests.size(), 2U);
    EXPECT_DOUBLE_EQ(service.requests[1].Stamp, firstTry);
    EXPECT_TRUE(QueueJournal().ReadAll().empty());
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Vom Blatt"});

    // Another message is another request.
    page->Type("Anna", "Anderer Text");
    ClickSend({"info"});
    EXPECT_DOUBLE_EQ(service.requests[2].Stamp, kNow + 0.01);

    // From the queue: "Abbrechen", then "Lager senden" again.
    PutQueueRow(1, "Anna;", "Vom Lager");
    DataModuleSMS->CommitMessageTables();
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();
    Clock::SetNow(kNow + 0.02);
    service.cancel = true;
    page->form.BtnSendQueue->click();
    EXPECT_EQ(QueueFileRows().size(), 1U);
    Clock::SetNow(kNow + 0.03);
    service.cancel = false;
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    TakeShown();
    ASSERT_EQ(service.requests.size(), 5U);
    EXPECT_EQ(service.requests[4].Text, "Vom Lager");
    EXPECT_DOUBLE_EQ(service.requests[4].Stamp, kNow + 0.02);
    EXPECT_TRUE(QueueFileRows().empty());
    EXPECT_TRUE(QueueJournal().ReadAll().empty());
}

// The page is kept as it is typed: a run that is killed leaves it in its own table, and the
// next login puts it into "Gelagerte SMS" with every page send whose answer never came.
TEST_F(SendFlowTest, WhatAKilledRunLeftIsFoundAtTheNextLogin)
{
    AddContact("Anna", "0171 1111111");
    // A send whose answer was lost, and then a new draft typed.
    page->Type("Anna", "Unterwegs");
    service.cancel = true;
    ClickSend();
    page->Type("Bernd", "Halb geschrieben");
    QTest::qWait(800); // the draft's delay
    DataModuleAddresses->CommitAddressBook();
    // Killed: nothing of the end runs.
    page.reset();
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde1@example.de");
    page = std::make_unique<SendPage>();
    page->hooks.RunTask = [this](int id, int& code) { return service.Run(id, code); };
    page->Install();
    // The window's first reset (the page is built when the window first shows, long after the
    // login) writes the page's empty draft: what the earlier run left goes into the queue
    // first. Found in the real program: the reset wrote over the draft's row.
    page->flow.StoreTakenBackMessage();
    EXPECT_EQ(page->flow.RecoverEarlierMessages(), 0); // once per login
    std::vector<std::string> rows = QueueFileRows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Anna;|Unterwegs|Gelagerte SMS;",
                                              "Bernd|Halb geschrieben|" + kDrafts}));
    EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("1"));
    // "Lager senden" sends the interrupted one as the request it was; the draft stays.
    service = FakeService();
    Clock::SetNow(kNow + 0.05);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    TakeShown();
    ASSERT_EQ(service.requests.size(), 1U);
    EXPECT_EQ(service.requests[0].Text, "Unterwegs");
    EXPECT_DOUBLE_EQ(service.requests[0].Stamp, kNow);
    EXPECT_EQ(QueueFileRows(), std::vector<std::string>{"Bernd|Halb geschrieben|" + kDrafts});
}

// The free mode's length holds for a text the organizer puts on the page: a longer one turns
// the free mode off instead of going to the service, which refuses it.
TEST_F(SendFlowTest, ASentTextLongerThanAFreeSmsEndsTheFreeMode)
{
    DataModuleSMS->FreeSmsLeft = 5;
    DataModuleSMS->FreeSmsDay = static_cast<int>(kNow);
    page->form.CBFree->click();
    ASSERT_TRUE(page->form.CBFree->isChecked());
    const std::string text(150, 'x');
    page->flow.PutSentText(text);
    EXPECT_FALSE(page->form.CBFree->isChecked());
    EXPECT_EQ(page->Message(), text);
    // A short one stays free (the long one is cut when the free mode comes on again).
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    page->form.CBFree->click();
    ASSERT_TRUE(page->form.CBFree->isChecked());
    page->flow.PutSentText("kurz");
    EXPECT_TRUE(page->form.CBFree->isChecked());
    EXPECT_EQ(page->Message(), "kurz");
    TakeShown();
}

namespace {

// Letters that would arrive as "?" are named and asked about before the message goes, sent or
// stored; "Nein" (the default) sends and stores nothing and keeps the page. Closest forms and
// dropped emoji show in the field as they are typed and are not asked about.
TEST_F(SendFlowTest, LettersThatGoAsQuestionMarksAreAskedAboutBeforeTheMessageGoes)
{
    AddContact("Anna", "0171 1111111");
    const QString typed = QString::fromUtf8("Ni hao 你好, Ayşe 😀 مرحبا");
    const QString shown = QString::fromUtf8("Ni hao 你好, Ayse  مرحبا");
    const std::string sent = Utf8ToCp1252("Ni hao ??, Ayse  ?????");
    const auto typeMessage = [this, &typed] {
        page->Type("Anna", "");
        page->form.MMessage->insertPlainText(typed); // pasted
    };
    const auto asked = [](bool storing) {
        return "question: " + Cp1252ToUtf8(FromQString(
                                  QuestionMarksQuestion(QString::fromUtf8("你好 مرحبا"), storing)));
    };

    typeMessage();
    EXPECT_EQ(page->form.MMessage->toPlainText().toStdString(), shown.toStdString());
    EXPECT_EQ(page->Message(), sent); // what the counters count
    EXPECT_EQ(page->form.LLeft->text(), QString::number(160 - static_cast<int>(sent.size())));

    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    page->form.BtnSend->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{asked(false)});
    EXPECT_TRUE(service.requests.empty());
    EXPECT_EQ(page->form.MMessage->toPlainText().toStdString(), shown.toStdString());
    EXPECT_EQ(page->Receivers(), "Anna");

    ClickSend({"question", "info"});
    ASSERT_EQ(service.requests.size(), 1U);
    EXPECT_EQ(service.requests[0].Text, sent);
    EXPECT_EQ(TakeShown(), (std::vector<std::string>{asked(false), Box("info", 30401)}));
    EXPECT_EQ(page->Message(), "");

    // "Lagern" asks the same before a row is written.
    page->form.CBQueue->click();
    typeMessage();
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    page->form.BtnSend->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{asked(true)});
    EXPECT_TRUE(QueueRows().empty());
    EXPECT_EQ(page->form.MMessage->toPlainText().toStdString(), shown.toStdString());
    ClickSend({"question"});
    EXPECT_EQ(TakeShown(), std::vector<std::string>{asked(true)});
    EXPECT_EQ(QueueRows(), std::vector<std::string>{"1|Anna;|" + Cp1252ToUtf8(sent)});
    EXPECT_EQ(service.requests.size(), 1U);

    // A text the code page holds, or whose letters have a closest form, asks nothing.
    page->form.CBQueue->click();
    page->Type("Anna", "");
    page->form.MMessage->insertPlainText(QString::fromUtf8("Grüße, 5 € – Ayşe Dağ 😀"));
    ClickSend({"info"});
    ASSERT_EQ(service.requests.size(), 2U);
    EXPECT_EQ(service.requests[1].Text, Utf8ToCp1252("Grüße, 5 € – Ayse Dag "));
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
}

} // namespace
