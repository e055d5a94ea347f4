// Messages sent for later, against riz-service: the SMS page sends them with "später", the
// organizer shows them as scheduled, and deleting one before its time withdraws it: the phone
// never gets it and the credits come back. One whose time has passed is only deleted.
#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "organizer/organizertree.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tasks/communicationscreen.h"
#include "tests/service/serviceclient.h"
#include "tests/sms/sendtest.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"

#include <QDateEdit>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace riz;
using namespace riz::test;
using ::testing::ElementsAre;

namespace {

constexpr const char* kEmail = "greta@example.de";
constexpr const char* kPassword = "Sommer2026";
constexpr double kMinute = 1.0 / 1440;
constexpr const char* kAnna = "+491711111111";
constexpr const char* kBernd = "+491602222222";

template <typename Condition> bool WaitFor(Condition condition, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class ScheduledE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        // The client's clock stands at the service's time; the test moves both.
        Clock::SetNow(FromQDateTime(QDateTime::currentDateTime()));
        service = std::make_unique<ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        ServiceClient helper(service->Host(), service->Port());
        const auto id = helper.Register(kEmail, kPassword);
        ASSERT_GT(id, 0);
        service->Confirm(kEmail);
        service->SetCredits(kEmail, 1000);
        client = std::make_unique<ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, static_cast<int>(id));
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("CREDITS").SetAsInteger(1000);
        c.Post();
        DataModuleCust->CommitCustomerTables();
        SetCommunicationScreen(&client->Screen());
        for (const auto& [name, number] :
             {std::pair{"Anna", "0171 1111111"}, std::pair{"Bernd", "0160 2222222"}}) {
            TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
            book.Append();
            book.FieldByName("NAME").SetAsString(name);
            book.FieldByName("CELL_PHONE").SetAsString(number);
            book.Post();
        }
        page = std::make_unique<SendPage>();
        page->Install();
    }
    void TearDown() override
    {
        tree.reset();
        page.reset();
        SetCommunicationScreen(nullptr);
        client.reset();
        Clock::Reset();
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        ModalHook::Clear();
        DialogDriver::Clear();
    }

    // Sends from the SMS page with "später", for the given minutes ahead of the client's clock.
    void SendLater(const QString& receiver, const QString& text, int minutes)
    {
        page->form.RBLater->click();
        const QDateTime at = ToQDateTime(Clock::Now() + minutes * kMinute);
        page->form.DSendDate->setDate(at.date());
        page->form.TSendTime->setTime(QTime(at.time().hour(), at.time().minute()));
        page->Type(receiver, text);
        ModalHook::PushAnswer("info", TMsgBox::mrOk);
        page->form.BtnSend->click();
        EXPECT_EQ(Prompts(), std::vector<std::string>{"info: SMS wurde erfolgreich gesendet."});
    }
    // The service's clock moves on: its scheduled sends come that much nearer.
    void ServiceClockAdvances(double days)
    {
        service->Query("UPDATE messages SET send_at = send_at - ?1", {std::to_string(days)});
    }
    void OpenOrganizer()
    {
        tree = std::make_unique<TOrganizerTree>();
        tree->Open();
        ASSERT_EQ(tree->ShownFolder(), tree->FindFolder("Gesendete SMS;"));
    }
    // The shown rows as "text|scheduled".
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> rows;
        for (const TMessageRow& r : tree->Rows())
            rows.push_back(Cp1252ToUtf8(r.Message) + (r.Scheduled ? "|geplant" : "|"));
        return rows;
    }
    void Delete(const std::string& text, const std::vector<std::string>& boxes)
    {
        for (const TMessageRow& r : tree->Rows()) {
            if (r.Message == Utf8ToCp1252(text))
                tree->SetSelection({r.RowId}, r.RowId);
        }
        ASSERT_EQ(tree->Selection().size(), 1u) << text;
        ModalHook::PushAnswer("question", TMsgBox::mrYes);
        for (const std::string& kind : boxes)
            ModalHook::PushAnswer(kind, TMsgBox::mrOk);
        tree->DeleteMessages();
    }
    static std::vector<std::string> Prompts()
    {
        std::vector<std::string> shown;
        for (const ModalHook::Record& r : ModalHook::History())
            shown.push_back(r.kind + ": " + Cp1252ToUtf8(r.text));
        ModalHook::ClearHistory();
        return shown;
    }
    static std::string Text(int id) { return Cp1252ToUtf8(LoadStr(id)); }
    static std::string Text(int id, const std::string& a)
    {
        return Cp1252ToUtf8(Format(LoadStr(id), a));
    }
    static std::string Text(int id, const std::string& a, const std::string& b)
    {
        return Cp1252ToUtf8(Format(LoadStr(id), a, b));
    }
    std::size_t Requests(const std::string& name) const { return service->Requests(name).size(); }

    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ClientInstall> client;
    std::unique_ptr<SendPage> page;
    std::unique_ptr<TOrganizerTree> tree;
};

TEST_F(ScheduledE2E, AMessageWithdrawnBeforeItsTimeNeverGoesOutAndItsCreditsComeBack)
{
    SendLater("Anna", "Zurückziehen", 5);
    SendLater("Bernd", "Bleibt", 5);
    EXPECT_EQ(service->Credits(kEmail), 1000 - 15 - 15);
    EXPECT_EQ(LoggedInCredits(), 1000 - 15 - 15);

    // Shown with its time, as not gone out yet.
    OpenOrganizer();
    EXPECT_THAT(Shown(), ElementsAre("Zurückziehen|geplant", "Bleibt|geplant"));
    EXPECT_EQ(tree->StatusText(), "2 SMS, davon 2 geplant und noch nicht versendet");

    // A minute later it is withdrawn.
    Clock::Advance(kMinute);
    ServiceClockAdvances(kMinute);
    tree->CheckScheduled();
    Delete("Zurückziehen", {"info"});
    EXPECT_EQ(Prompts(), (std::vector<std::string>{
                             "question: " + Text(20940),
                             "info: " + Text(30920, FormatCredits(15), FormatCredits(1000 - 15))}));
    EXPECT_THAT(Shown(), ElementsAre("Bleibt|geplant"));
    EXPECT_EQ(service->Credits(kEmail), 1000 - 15);
    EXPECT_EQ(LoggedInCredits(), 1000 - 15);
    // The statement shows the refund.
    ASSERT_EQ(client->Execute(50454), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    TClientDataSet& changes = DataModuleSMS->CDSCreditChanges;
    changes.Last();
    EXPECT_EQ(changes.FieldByName("CHANGE").AsInteger(), 15);
    EXPECT_EQ(changes.FieldByName("REASON").AsString(), "Geplante SMS storniert");

    // The history as the service keeps it no longer has it either.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    tree->Refresh();
    Prompts();
    EXPECT_THAT(Shown(), ElementsAre("Bleibt|geplant"));

    // Their time comes: the one kept goes out, the withdrawn one never does.
    ServiceClockAdvances(10 * kMinute);
    ASSERT_TRUE(WaitFor([this] { return !service->PhoneInbox(kBernd).empty(); }));
    EXPECT_TRUE(service->PhoneInbox(kAnna).empty());
    EXPECT_EQ(service->Credits(kEmail), 1000 - 15);
    Clock::Advance(10 * kMinute);
    tree->CheckScheduled();
    EXPECT_THAT(Shown(), ElementsAre("Bleibt|"));
    EXPECT_EQ(tree->StatusText(), "1 versendete SMS");
}

TEST_F(ScheduledE2E, AMessageWhoseTimeHasPassedIsNotRefunded)
{
    SendLater("Anna", "Schon unterwegs", 5);
    SendLater("Bernd", "Längst da", 5);
    EXPECT_EQ(service->Credits(kEmail), 970);
    // The service's time has passed both while the client's clock still stands before it.
    ServiceClockAdvances(6 * kMinute);
    ASSERT_TRUE(WaitFor([this] {
        return !service->PhoneInbox(kAnna).empty() && !service->PhoneInbox(kBernd).empty();
    }));
    OpenOrganizer();
    EXPECT_THAT(Shown(), ElementsAre("Schon unterwegs|geplant", "Längst da|geplant"));

    // The client believes it is not gone yet and asks: the balance shows nothing came back,
    // and that is what it says.
    const std::size_t balances = Requests("GET_SMS_CREDITS");
    Delete("Schon unterwegs", {"info"});
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"question: " + Text(20940),
                                                   "info: " + Text(30921, FormatCredits(970))}));
    EXPECT_EQ(Requests("GET_SMS_CREDITS"), balances + 2);
    EXPECT_EQ(service->Credits(kEmail), 970);

    // Once the client's clock has passed the time too, deleting is what it always was.
    Clock::Advance(6 * kMinute);
    tree->CheckScheduled();
    EXPECT_THAT(Shown(), ElementsAre("Längst da|"));
    Delete("Längst da", {});
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"question: " + Text(20801)}));
    EXPECT_TRUE(tree->Rows().empty());
    EXPECT_EQ(Requests("GET_SMS_CREDITS"), balances + 2);
    EXPECT_EQ(service->Credits(kEmail), 970);
    const auto refunds = service->Query("SELECT change FROM credit_changes WHERE change > 0 AND "
                                        "customer_id = ?1",
                                        {std::to_string(service->CustomerId(kEmail))});
    EXPECT_TRUE(refunds.empty());
    EXPECT_EQ(service->PhoneInbox(kAnna).size(), 1u);
}

} // namespace
