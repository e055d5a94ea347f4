// Sending against a real riz-service, the page driven as a user would: refused receivers, the
// contact dialog for numbers, free SMS with the banner, the results 86, 87 and 5, storing
// without the service, the queue run, a send for later, and a logo from the seeded catalog.
#include "account/formconfirmregistration.h"
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "media/formlogo.h"
#include "media/formlogocategory.h"
#include "media/logopage.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "shell/bannershow.h"
#include "shell/mediapages.h"
#include "sms/formcontactproperties.h"
#include "tasks/communicationscreen.h"
#include "tests/service/serviceclient.h"
#include "tests/sms/addressbooktest.h"
#include "tests/sms/sendtest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <algorithm>

using namespace riz;
using namespace riz::test;

namespace {

constexpr const char* kEmail = "sabine@example.de";
constexpr const char* kPassword = "Winter2026";

template <typename Condition> bool WaitFor(Condition condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A date-time to the minute, as the pickers show it.
QString Minute(double value)
{
    return ToQDateTime(value).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
QString Minute(const QDateTime& value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

std::vector<std::string> Texts(const std::vector<PhoneSms>& inbox)
{
    std::vector<std::string> texts;
    for (const PhoneSms& sms : inbox)
        texts.push_back(sms.Text);
    return texts;
}

class SendE2E : public ::testing::Test
{
protected:
    void Start(bool confirmed = true, ServiceOptions options = {})
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::Reset();
        service = std::make_unique<ServiceProcess>(options);
        ASSERT_TRUE(service->Running()) << service->Error();
        ServiceClient helper(service->Host(), service->Port());
        const auto id = helper.Register(kEmail, kPassword);
        ASSERT_GT(id, 0);
        if (confirmed)
            service->Confirm(kEmail);
        service->SetCredits(kEmail, 1000);
        client = std::make_unique<ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, static_cast<int>(id));
        SetCredits(1000);
        SetCommunicationScreen(&client->Screen());
        page = std::make_unique<SendPage>();
        page->hooks.ConfirmRegistration = [] { return ConfirmRegistration(); };
        page->hooks.ShowSponsorBanner = [] { ShowSponsorBanner(nullptr); };
    }
    void TearDown() override
    {
        page.reset();
        SetCommunicationScreen(nullptr);
        client.reset();
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        for (const char* kind : {"TFormContactProperties", "TFormSendErrors", "TFormLogoCategory",
                                 "TFormLogo", "TFormConfirmRegistration"})
            EXPECT_FALSE(DialogDriver::HasPending(kind)) << kind;
        ModalHook::Clear();
        DialogDriver::Clear();
    }
    // The balance the client knows (the cost question reads it).
    static void SetCredits(int tenths)
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("CREDITS").SetAsInteger(tenths);
        c.Post();
        DataModuleCust->CommitCustomerTables();
    }
    void ClickSend(const std::vector<std::string>& boxes = {})
    {
        for (const std::string& kind : boxes)
            ModalHook::PushAnswer(kind, TMsgBox::mrOk);
        page->form.BtnSend->click();
    }
    std::vector<std::string> Inbox(const std::string& number) const
    {
        return Texts(service->PhoneInbox(number));
    }

    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ClientInstall> client;
    std::unique_ptr<SendPage> page;
};

TEST_F(SendE2E, OneOfTwoReceiversRefusedAndANumberThatIsNoContact)
{
    Start();
    page->Install();
    AddContact("Anna", "0171 1111111");
    AddContact("Falsch", "0171 123"); // a number of the wrong length: 83
    page->Type("Anna; Falsch", "Hallo Anna");
    ClickSend({"error"});
    EXPECT_EQ(TakeShown(),
              std::vector<std::string>{"error: Falsch konnte die SMS nicht empfangen.  "
                                       "Die Nummer des Empfängers ist falsch"});
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Hallo Anna"});
    EXPECT_EQ(Inbox("+491711111111"), std::vector<std::string>{"Hallo Anna"});
    EXPECT_EQ(page->Receivers(), "Anna;Falsch;"); // the page keeps its content
    EXPECT_EQ(page->Message(), "Hallo Anna");

    // A typed number that is no contact: the contact dialog with the number; cancelled, the
    // number stays the history's receiver.
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        EXPECT_EQ(d.ECellPhone->text(), QStringLiteral("+491602222222"));
        EXPECT_EQ(d.EName->text(), QString());
        d.BtnCancel->click();
    });
    page->Type("0160 2222222", "Erste");
    ClickSend({"info"});
    // Confirmed: the contact is added and named in the history.
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        d.EName->setText(QStringLiteral("Paul Neu"));
        d.BtnOK->click();
    });
    page->Type("0160 2222222", "Zweite");
    ClickSend({"info"});
    EXPECT_EQ(TakeShown(), (std::vector<std::string>{
                               "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                               Box("info", 30401),
                               "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                               Box("info", 30401)}));
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{"Anna|Hallo Anna", "0160 2222222|Erste",
                                                       "Paul Neu|Zweite"}));
    EXPECT_EQ(ContactField("Paul Neu", "CELL_PHONE"), "+491602222222");
    EXPECT_EQ(Inbox("+491602222222"), (std::vector<std::string>{"Erste", "Zweite"}));
    // Both written.
    client->Reopen();
    EXPECT_EQ(HistoryRows().size(), 3U);
    EXPECT_TRUE(DataModuleAddresses->IsContact("Paul Neu"));
    page.reset();
}

TEST_F(SendE2E, FreeSmsShowBannersAndTheServiceHasTheLastWordOnTheirCount)
{
    ServiceOptions options;
    options.ExtraArgs = {"--free-sms-per-day", "2"};
    Start(true, options);
    page->Install();
    AddContact("Anna", "0171 1111111");
    AddContact("Bernd", "0160 2222222");
    page->form.CBFree->click();

    // One free SMS: the banner, no success box.
    ModalHook::PushAnswer("TFormBanner", TMsgBox::mrOk);
    page->Type("Anna", "Gratis eins");
    ClickSend();
    const std::vector<std::string> shown = TakeShown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].rfind("TFormBanner: ", 0), 0U) << shown[0];
    EXPECT_EQ(page->form.LFree->text(), QStringLiteral("Kostenlos (noch 1)"));
    EXPECT_FALSE(DataModuleSMS->CDSBanner.IsEmpty());
    EXPECT_EQ(Inbox("+491711111111").size(), 1U);

    // The service knows better than a count the client forgot: not enough (87 with 1 left).
    DataModuleSMS->FreeSmsLeft = -1;
    page->Type("Anna; Bernd", "Gratis zwei");
    ClickSend({"error"});
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("error", 11009)});
    EXPECT_EQ(page->form.LFree->text(), QStringLiteral("Kostenlos (noch 1)"));

    ModalHook::PushAnswer("TFormBanner", TMsgBox::mrOk);
    page->Type("Bernd", "Gratis drei");
    ClickSend();
    TakeShown();
    // The limit reached (87 with 0 left).
    DataModuleSMS->FreeSmsLeft = -1;
    page->Type("Anna", "Gratis vier");
    ClickSend({"error"});
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("error", 11008)});
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{"Anna|Gratis eins", "Bernd|Gratis drei"}));

    // Not enough credits for a paid one (86).
    page->form.CBFree->click();
    service->SetCredits(kEmail, 0);
    page->Type("Anna", "Bezahlt");
    ClickSend({"error"});
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("error", 11001)});
    EXPECT_EQ(page->Message(), "Bezahlt");
    EXPECT_EQ(HistoryRows().size(), 2U);
}

TEST_F(SendE2E, AnUnconfirmedAccountIsConfirmedWithTheMailedCodeAndSendsAgain)
{
    Start(/*confirmed=*/false);
    page->Install();
    AddContact("Anna", "0171 1111111");
    Drive<TFormConfirmRegistration>(
        "TFormConfirmRegistration", [this](TFormConfirmRegistration& d) {
            d.ECode->setText(QString::fromStdString(service->RegistrationCode(kEmail)));
            d.BtnOK->click();
        });
    page->Type("Anna", "Nach der Bestätigung");
    ClickSend({"info"});
    EXPECT_TRUE(service->IsConfirmed(kEmail));
    const auto sends = service->Requests("SEND_SMS");
    ASSERT_EQ(sends.size(), 2U);
    EXPECT_EQ(sends[0].Result, 5);
    EXPECT_EQ(sends[1].Result, 0);
    EXPECT_EQ(Inbox("+491711111111"),
              std::vector<std::string>{Utf8ToCp1252("Nach der Bestätigung")});
    EXPECT_EQ(TakeShown().back(), Box("info", 30401));
}

TEST_F(SendE2E, StoringNeedsNoServiceAndTheQueueRunStopsAtTheRowTheServiceRefuses)
{
    Start();
    page->Install();
    AddContact("Anna", "0171 1111111");
    AddContact("Bernd", "0160 2222222");
    service->Stop();
    page->form.CBQueue->click();
    EXPECT_EQ(page->form.BtnSend->text(), QStringLiteral("Lagern"));
    page->Type("Anna", "Eins");
    ClickSend();
    page->Type("Niemand", "Nicht gespeichert"); // checked as for a send: 11011
    ClickSend({"error"});
    page->Type("Bernd", "Zwei");
    ClickSend();
    page->form.RBLater->click();
    const QDateTime later = QDateTime::currentDateTime().addDays(1);
    page->form.DSendDate->setDate(later.date());
    page->form.TSendTime->setTime(QTime(later.time().hour(), later.time().minute()));
    page->Type("Anna", "Drei");
    ClickSend();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{
                               "error: " + Cp1252ToUtf8(Format(LoadStr(11011), "Niemand;"))});
    EXPECT_EQ(QueueRows(),
              (std::vector<std::string>{"1|Anna;|Eins", "2|Bernd;|Zwei", "3|Anna;|Drei"}));
    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    q.First();
    EXPECT_EQ(q.FieldByName("SEND_DATE").AsDateTime(), 0);
    q.Last();
    EXPECT_EQ(Minute(q.FieldByName("SEND_DATE").AsDateTime()), Minute(later));
    EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("3"));

    // The service again, with credits for one SMS: the second row is refused with 86.
    ServiceOptions options;
    options.DbPath = service->DbPath();
    service = std::make_unique<ServiceProcess>(options);
    ASSERT_TRUE(service->Running()) << service->Error();
    AppParam->SetHttpPort(service->Port());
    service->SetCredits(kEmail, 15);
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("error", 11001)});
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Eins"});
    EXPECT_EQ(Inbox("+491711111111"), std::vector<std::string>{"Eins"});
    EXPECT_EQ(page->Receivers(), "Bernd;");
    EXPECT_EQ(page->Message(), "Zwei");
    // The refused row is on the page and still stored.
    EXPECT_EQ(QueueRows({"QUEUE_ID", "SEND"}), (std::vector<std::string>{"2|False", "3|False"}));
    EXPECT_EQ(page->form.LQueueCount->text(), QStringLiteral("2"));
    EXPECT_TRUE(Inbox("+491602222222").empty());
}

TEST_F(SendE2E, ASendForLaterReachesThePhoneAtItsTime)
{
    Start();
    page->Install();
    AddContact("Anna", "0171 1111111");
    page->form.RBLater->click();
    const QDateTime at = QDateTime::currentDateTime().addSecs(120);
    page->form.DSendDate->setDate(at.date());
    page->form.TSendTime->setTime(QTime(at.time().hour(), at.time().minute()));
    page->Type("Anna", "Später");
    ClickSend({"info"});
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
    const auto scheduled = service->Query("SELECT send_at, delivered FROM messages");
    ASSERT_EQ(scheduled.size(), 1U);
    EXPECT_EQ(scheduled[0][1], "0");
    EXPECT_EQ(Minute(std::stod(scheduled[0][0])), Minute(at));
    EXPECT_TRUE(Inbox("+491711111111").empty());
    // The service's clock moved on to that time: the scheduler delivers it.
    service->Query("UPDATE messages SET send_at = send_at - 3.0 / 1440");
    EXPECT_TRUE(WaitFor([this] { return !Inbox("+491711111111").empty(); }));
    EXPECT_EQ(Inbox("+491711111111"), std::vector<std::string>{Utf8ToCp1252("Später")});
    EXPECT_EQ(Minute(DataModuleSMS->CDSSMSHistory.FieldByName("SENT_DATE").AsDateTime()),
              Minute(at));
}

TEST_F(SendE2E, ASeededLogoReachesThePhoneSentAtOnceAndFromTheQueue)
{
    Start();
    TLogoPage* logo = InstallMediaPages(page->form, page->pageHooks);
    page->hooks.PrepareMediaSend = [logo] { logo->PrepareSend(); };
    page->hooks.RestoreMedia = [logo] { logo->Restore(); };
    page->Install();
    AddContact("Anna", "0171 1111111");

    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        auto& f = static_cast<TFormLogoCategory&>(d);
        for (QListWidget* list : {f.LVCategory1, f.LVCategory2})
            for (QListWidgetItem* item : list->findItems(QStringLiteral("Liebe"), Qt::MatchExactly))
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(item).center());
        if (d.isVisible())
            d.reject();
    });
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        auto& f = static_cast<TFormLogo&>(d);
        const auto found = f.LVLogo->findItems(QStringLiteral("Herzen"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(f.LVLogo->viewport(), Qt::LeftButton, {},
                          f.LVLogo->visualItemRect(found[0]).center());
        if (d.isVisible())
            d.reject();
    });
    page->form.BtnLogos->click();
    EXPECT_EQ(page->form.Page().StackPage, "logo");
    logo->RBGroupGraphic->click();
    QTest::keyClicks(page->form.EReceiver, QStringLiteral("Anna"));
    ClickSend({"info"});

    const auto inbox = service->PhoneInbox("+491711111111");
    ASSERT_EQ(inbox.size(), 1U);
    EXPECT_EQ(inbox[0].Kind, "logo");
    EXPECT_EQ(inbox[0].Text, "[Gruppengrafik Herzen]");
    const std::string confirmation = "Gruppengrafik \"Herzen\" versendet.";
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|" + confirmation});
    const auto stored = service->Query("SELECT text, sms_type, logo_type FROM messages");
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0], (std::vector<std::string>{confirmation, "logo", "NGG"}));
    // Back to a text message afterwards.
    EXPECT_EQ(page->form.Page().StackPage, "sms");
    EXPECT_EQ(DataModuleSMS->SendOption, "sms");
    TakeShown();

    // The same logo as an operator logo, stored with "Offline schreiben": the queue keeps the
    // selection, "Ändern" brings the logo page back with its kind, and the queue run sends it.
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        auto& f = static_cast<TFormLogoCategory&>(d);
        for (QListWidgetItem* item :
             f.LVCategory1->findItems(QStringLiteral("Liebe"), Qt::MatchExactly))
            QTest::mouseClick(f.LVCategory1->viewport(), Qt::LeftButton, {},
                              f.LVCategory1->visualItemRect(item).center());
        if (d.isVisible())
            d.reject();
    });
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        auto& f = static_cast<TFormLogo&>(d);
        for (QListWidgetItem* item :
             f.LVLogo->findItems(QStringLiteral("Herzen"), Qt::MatchExactly))
            QTest::mouseClick(f.LVLogo->viewport(), Qt::LeftButton, {},
                              f.LVLogo->visualItemRect(item).center());
        if (d.isVisible())
            d.reject();
    });
    page->form.BtnLogos->click();
    logo->RBOperatorLogo->click();
    page->form.CBQueue->click();
    QTest::keyClicks(page->form.EReceiver, QStringLiteral("Anna"));
    ClickSend();
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND_OPTION", "OPTION_TYPE", "OPTION_NAME"}),
              std::vector<std::string>{"Operatorlogo \"Herzen\" versendet.|logo|NOL|Herzen"});
    DataModuleSMS->CDSSMSQueue.First();
    page->flow.EditStoredMessage();
    EXPECT_EQ(page->form.Page().StackPage, "logo");
    EXPECT_TRUE(logo->RBOperatorLogo->isChecked());
    EXPECT_FALSE(page->form.CBFree->isEnabled());
    ClickSend(); // "Lagern" again
    page->form.CBQueue->click();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    const auto phone = service->PhoneInbox("+491711111111");
    ASSERT_EQ(phone.size(), 2U);
    EXPECT_EQ(phone[1].Text, "[Logo Herzen]");
    EXPECT_EQ(HistoryRows().back(), "Anna|Operatorlogo \"Herzen\" versendet.");
    EXPECT_TRUE(QueueRows().empty());
    TakeShown();
}

TEST_F(SendE2E, AQueueRunLosesNoMessageAndALaterSendChargesOnlyWhatWasChosen)
{
    Start();
    page->Install();
    AddContact("Anna", "0171 1111111");
    page->form.CBQueue->click();
    for (const char* text : {"Eins", "Zwei", "Drei", "Vier"}) {
        page->Type("Anna", text);
        ClickSend();
    }
    page->form.CBQueue->click();
    ASSERT_EQ(QueueRows().size(), 4U);

    // No credits, "Lager senden" twice: each run takes its first row onto the page, and the row
    // stays in the queue.
    service->SetCredits(kEmail, 0);
    for (int run = 0; run < 2; ++run) {
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        page->form.BtnSendQueue->click();
    }
    EXPECT_EQ(TakeShown(), std::vector<std::string>(2, Box("error", 11001)));
    EXPECT_EQ(page->Message(), "Eins");
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND"}),
              (std::vector<std::string>{"Eins|False", "Zwei|False", "Drei|False", "Vier|False"}));
    EXPECT_TRUE(Inbox("+491711111111").empty());

    // Credits for one SMS: "Eins" goes, "Zwei" is taken onto the page; the rest waits, unmarked.
    service->SetCredits(kEmail, 15);
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("error", 11001)});
    EXPECT_EQ(Inbox("+491711111111"), std::vector<std::string>{"Eins"});
    EXPECT_EQ(page->Message(), "Zwei");
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND"}),
              (std::vector<std::string>{"Zwei|False", "Drei|False", "Vier|False"}));

    // The organizer sends "Drei" alone: only it goes out and is paid for.
    service->SetCredits(kEmail, 100);
    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    ASSERT_TRUE(q.Locate("SMS_TEXT", TValue(std::string("Drei"))));
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->flow.SendStoredMessages(std::to_string(q.FieldByName("QUEUE_ID").AsInteger()) + ",");
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
    EXPECT_EQ(Inbox("+491711111111"), (std::vector<std::string>{"Eins", "Drei"}));
    EXPECT_EQ(service->Credits(kEmail), 85);
    const auto sends = service->Requests("SEND_SMS");
    EXPECT_EQ(
        std::count_if(sends.begin(), sends.end(), [](const auto& r) { return r.Result == 0; }), 2);
    EXPECT_EQ(HistoryRows({"SMS_TEXT"}), (std::vector<std::string>{"Eins", "Drei"}));
    // "Zwei" is still stored, without a mark.
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND"}),
              (std::vector<std::string>{"Zwei|False", "Vier|False"}));
    // The files hold the same.
    page.reset();
    client->Reopen();
    EXPECT_EQ(HistoryRows({"SMS_TEXT"}), (std::vector<std::string>{"Eins", "Drei"}));
    EXPECT_EQ(QueueRows({"SMS_TEXT", "SEND"}),
              (std::vector<std::string>{"Zwei|False", "Vier|False"}));
}

TEST_F(SendE2E, AStoredLogoThatOneReceiverCannotTakeLeavesATextPageSendingText)
{
    Start();
    page->Install();
    AddContact("Anna", "0171 1111111");
    AddContact("Falsch", "0171 123"); // refused: 83
    PutQueueRow(1, "Anna;Falsch;", "Operatorlogo \"Herzen\" versendet.");
    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    q.Edit();
    q.FieldByName("SEND_OPTION").SetAsString("logo");
    q.FieldByName("OPTION_ID").SetAsInteger(101); // "Herzen" of the seeded catalog
    q.FieldByName("OPTION_TYPE").SetAsString("NOL");
    q.FieldByName("OPTION_NAME").SetAsString("Herzen");
    q.Post();
    DataModuleSMS->CommitMessageTables();
    page->flow.UpdateQueueCounter();
    page->form.UpdateView();
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    TakeShown();
    const int afterLogo = service->Credits(kEmail);
    EXPECT_EQ(service->PhoneInbox("+491711111111").at(0).Kind, "logo");

    // The page looks like a text page, and a text is what the next send carries and costs.
    EXPECT_EQ(page->form.Page().StackPage, "sms");
    page->Type("Anna", "Nur Text");
    ClickSend({"info"});
    TakeShown();
    const auto inbox = service->PhoneInbox("+491711111111");
    ASSERT_EQ(inbox.size(), 2U);
    EXPECT_EQ(inbox[1].Kind, "sms");
    EXPECT_EQ(inbox[1].Text, "Nur Text");
    EXPECT_EQ(service->Query("SELECT sms_type FROM messages ORDER BY rowid DESC LIMIT 1")[0][0],
              "sms");
    EXPECT_EQ(afterLogo - service->Credits(kEmail), 15);
}

TEST_F(SendE2E, AMessageEditedWhileTheFreeSmsIsCheckedKeepsItsSenderAndTime)
{
    Start();
    page->Install();
    AddContact("Anna", "0171 1111111");
    // Stored for tomorrow from the sender "Chor".
    page->form.RBOtherSender->click();
    QTest::keyClicks(page->form.EOtherSender, QStringLiteral("Chor"));
    page->form.RBLater->click();
    const QDateTime later = QDateTime::currentDateTime().addDays(1);
    page->form.DSendDate->setDate(later.date());
    page->form.TSendTime->setTime(QTime(later.time().hour(), later.time().minute()));
    page->form.CBQueue->click();
    page->Type("Anna", "Probe morgen");
    ClickSend();
    page->form.CBQueue->click();
    // "Kostenlose SMS" checked, then the organizer's "Ändern", "Lagern" and "Lager senden".
    page->form.CBFree->click();
    DataModuleSMS->CDSSMSQueue.First();
    page->flow.EditStoredMessage();
    ClickSend();
    page->form.CBQueue->click();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
    const auto stored = service->Query("SELECT sender, send_at, delivered, free FROM messages");
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0][0], "Chor");
    EXPECT_EQ(Minute(std::stod(stored[0][1])), Minute(later));
    EXPECT_EQ(stored[0][2], "0");
    EXPECT_EQ(stored[0][3], "0");
    EXPECT_TRUE(Inbox("+491711111111").empty());
}

// What the fields show is what the service gets and what the counters count: a character
// Windows-1252 lacks goes as its closest form, emoji and other symbols are dropped, in the
// receivers, the sender and the message alike. ("SMS formatieren" is on.)
TEST_F(SendE2E, CharactersOutsideTheCodePageGoAsTheFieldsShowThem)
{
    Start();
    page->Install();
    AddContact("Lukasz", "0171 1111111");
    const auto u = [](const char* utf8) { return QString::fromUtf8(utf8); };
    TypeText(page->form.EOtherSender, u("Łódź😀"));
    EXPECT_TRUE(page->form.RBOtherSender->isChecked());
    EXPECT_EQ(page->form.EOtherSender->text(), u("Lódz"));

    struct Case
    {
        QString typed;
        QString sent; // and shown in the field
        int parts;
        // Letters that go as "?" stay in the field as typed, and the send asks about them.
        bool asked = false;
    };
    const QString a159(159, QLatin1Char('a')), a160(160, QLatin1Char('a'));
    QString emoji20;
    for (int i = 0; i < 20; ++i)
        emoji20 += u("😀");
    const Case cases[] = {
        {u("Łódź"), u("Lódz"), 1},
        {u("Ayşe Yılmaz"), u("Ayse Yilmaz"), 1},
        // Typographic characters of the code page stay; the others become plain ones.
        {u("„Grüße“ – ‚bis‘ — bald…"), u("„Grüße“ – ‚bis‘ — bald…"), 1},
        {u("‛a‟ ‐ ‒ ― −5"), u("'a\" - - - -5"), 1},
        // A mixed line.
        {u("Cześć Łukasz 👋🏽, um 18 Uhr im „Pod Łososiem“ in Gdańsk 🍻"),
         u("Czesc Lukasz , um 18 Uhr im „Pod Lososiem“ in Gdansk "), 1},
        {u("Привет, Юля!"), u("Privet, Iulia!"), 1},
        {u("你好"), u("??"), 1, true},
        // Parts are counted on what is sent: 20 emoji do not make a second part, a ligature
        // of two letters does.
        {emoji20 + a160, a160, 1},
        {a159 + u("ﬁ"), a159 + u("fi"), 2},
        // Only emoji: nothing is left, refused as an empty message.
        {u("😀👍🏽❤️🇩🇪"), QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const size_t before = service->PhoneInbox("+491711111111").size();
        page->Type(QString(), QString());
        TypeText(page->form.EReceiver, u("Łukasz"));
        EXPECT_EQ(page->form.EReceiver->text(), u("Lukasz"));
        TypeText(page->form.MMessage, c.typed);
        EXPECT_EQ(page->form.MMessage->toPlainText(), c.asked ? c.typed : c.sent);
        EXPECT_EQ(page->form.LSMSCount->text(), QString::number(c.parts));
        if (c.parts == 0) {
            ClickSend({"error"});
            EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("error", 11003)});
            EXPECT_EQ(service->PhoneInbox("+491711111111").size(), before);
            continue;
        }
        if (c.asked) {
            ModalHook::PushAnswer("question", TMsgBox::mrYes);
            ClickSend({"info"});
            EXPECT_EQ(
                TakeShown(),
                (std::vector<std::string>{
                    "question: " + Cp1252ToUtf8(FromQString(QuestionMarksQuestion(c.typed, false))),
                    Box("info", 30401)}));
        } else {
            ClickSend({"info"});
            EXPECT_EQ(TakeShown(), std::vector<std::string>{Box("info", 30401)});
        }
        const std::vector<PhoneSms> inbox = service->PhoneInbox("+491711111111");
        ASSERT_EQ(inbox.size(), before + c.parts);
        std::string sent;
        for (size_t i = before; i < inbox.size(); ++i) {
            sent += inbox[i].Text;
            EXPECT_EQ(inbox[i].Sender, "L\xF3"
                                       "dz");
        }
        EXPECT_EQ(sent, FromQString(c.sent));
    }
    EXPECT_EQ(HistoryRows().size(), std::size(cases) - 1);
}

} // namespace

// The service carries a send out and its answer is lost on the way (the connection closed);
// the user chooses "Abbrechen" and sends again, from the page and from the queue. The second
// send is the same request, which the service answers from its record: one SMS on the phone,
// one charge. Before, each second send reached the phone again and was paid again.
TEST_F(SendE2E, AnAnswerLostAndCancelledIsNeitherSentNorPaidTwice)
{
    ServiceOptions options;
    options.ExtraArgs = {"--drop-answers", "SEND_SMS:2", "--replay-window", "3600"};
    Start(true, options);
    page->Install();
    AddContact("Anna", "0171 1111111");
    const int before = service->Credits(kEmail);

    // From the page.
    page->Type("Anna", "Einmal vom Blatt");
    ModalHook::PushAnswer("TFormConnectionError", 2); // "Abbrechen"
    ClickSend();
    EXPECT_EQ(page->Message(), "Einmal vom Blatt");
    ClickSend({"info"});
    EXPECT_EQ(Inbox("+491711111111"), std::vector<std::string>{"Einmal vom Blatt"});
    EXPECT_EQ(service->Credits(kEmail), before - 15);
    EXPECT_EQ(HistoryRows(), std::vector<std::string>{"Anna|Einmal vom Blatt"});

    // From the queue: stored, "Lager senden", the answer lost, "Abbrechen", "Lager senden".
    page->form.CBQueue->click();
    page->Type("Anna", "Einmal vom Lager");
    ClickSend();
    page->form.CBQueue->click();
    ModalHook::PushAnswer("TFormConnectionError", 2);
    page->form.BtnSendQueue->click();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page->form.BtnSendQueue->click();
    EXPECT_EQ(Inbox("+491711111111"),
              (std::vector<std::string>{"Einmal vom Blatt", "Einmal vom Lager"}));
    EXPECT_EQ(service->Credits(kEmail), before - 30);
    EXPECT_EQ(HistoryRows(),
              (std::vector<std::string>{"Anna|Einmal vom Blatt", "Anna|Einmal vom Lager"}));
    EXPECT_TRUE(QueueRows().empty());
    TakeShown();
    page.reset();
}
