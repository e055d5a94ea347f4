// A command carried out inside the running program (as it is when handed over the program's
// socket): it uses the logged-in profile, sends through the program's tables and runner,
// shows no prompt, and leaves the window's page and send flow as the user had them.
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shell/clijobs.h"
#include "shell/cliserver.h"
#include "sms/addressbookexport.h"
#include "sms/importprogress.h"
#include "tasks/communicationscreen.h"
#include "tests/service/serviceclient.h"
#include "tests/sms/sendtest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/clientinstall.h"
#include "tests/support/releasedfifo.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/testpaths.h"

#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace riz {
namespace {

constexpr const char* kEmail = "sabine@example.de";
constexpr const char* kPassword = "Winter2026";

int g_unexpected = 0;

class CliJobInProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        test::ServiceClient helper(service->Host(), service->Port());
        const auto id = helper.Register(kEmail, kPassword);
        service->Confirm(kEmail);
        service->SetCredits(kEmail, 1000);
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, static_cast<int>(id));
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
        c.Post();
        test::AddContact("Hans Meier", "0172 5555555", "");
        test::AddContact("Anna Meier", "0172 6666666", "");
        SetCommunicationScreen(&client->Screen());
        page = std::make_unique<test::SendPage>();
        page->Install();
        // The user is typing a message in the window meanwhile.
        page->Type("Bernd", "halb getippt");
    }
    void TearDown() override
    {
        page.reset();
        SetCommunicationScreen(nullptr);
        client.reset();
        ModalHook::Clear();
    }

    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<test::ClientInstall> client;
    std::unique_ptr<test::SendPage> page;
};

TEST_F(CliJobInProgram, SendsForTheLoggedInProfileAndLeavesTheWindowAlone)
{
    // The test program's own unattended handler is what the job must put back.
    ModalHook::SetUnattended(true, [](const ModalHook::Record&) { ++g_unexpected; });
    TCliRequest request;
    request.Command = "send";
    request.To = "Hans Meier";
    request.Text = "aus dem Skript";
    const TCliResult result = RunCliJob(request, TCliPlace::Program);
    EXPECT_EQ(result.Exit, ceOk) << result.Message;
    EXPECT_TRUE(result.ViaProgram);
    ASSERT_EQ(result.Receivers.size(), 1u);
    EXPECT_EQ(result.Receivers[0].Number, "+491725555555");
    EXPECT_EQ(service->PhoneInbox("+491725555555").size(), 1u);
    // The program's own history (in memory, as its organizer reads it) has the row.
    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    ASSERT_EQ(h.RecordCount(), 1);
    h.First();
    EXPECT_EQ(h.FieldByName("RECEIVER").AsString(), "Hans Meier");

    // The window's page, flow and receivers are as the user left them.
    EXPECT_EQ(SendFlow(), &page->flow);
    EXPECT_EQ(Recipients(), &page->recipients);
    EXPECT_EQ(page->Receivers(), "Bernd");
    EXPECT_EQ(page->Message(), "halb getippt");
    EXPECT_TRUE(ModalHook::Unattended());
    ASSERT_NE(ModalHook::OnUnexpected(), nullptr);
    ModalHook::OnUnexpected()(ModalHook::Record{});
    EXPECT_EQ(g_unexpected, 1); // the call just above, none from the job

    // An ambiguous entry opens no choice dialog in the window: the command lists the names.
    request.To = "Meier";
    const TCliResult ambiguous = RunCliJob(request, TCliPlace::Program);
    EXPECT_EQ(ambiguous.Exit, ceReceivers);
    EXPECT_EQ(ambiguous.Details,
              (std::vector<std::string>{"Anna Meier (0172 6666666)", "Hans Meier (0172 5555555)"}));
    for (const ModalHook::Record& r : ModalHook::History())
        EXPECT_NE(r.kind, "TFormSelectReceiver");

    // Another profile than the logged-in one is not the program's to use.
    request.To = "Hans Meier";
    request.Profile = "andere@example.de";
    const TCliResult other = RunCliJob(request, TCliPlace::Program);
    EXPECT_EQ(other.Exit, ceLogin);
    EXPECT_EQ(service->PhoneInbox("+491725555555").size(), 1u);
}

// A logo chosen on the window's page is the window's: the command sends its text at the text
// price, and the window keeps its logo. Before, the command delivered the logo and charged
// 3.0 credits for "erfolgreich".
TEST_F(CliJobInProgram, TheWindowsLogoIsNotTheCommandsToSend)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    sms.SendOption = "logo";
    sms.OptionId = 1;
    sms.OptionName = "Herz";
    sms.OptionType = "NOL";
    const int before = service->Credits(kEmail);
    TCliRequest request;
    request.Command = "send";
    request.To = "Hans Meier";
    request.Text = "nur Text";
    const TCliResult result = RunCliJob(request, TCliPlace::Program);
    EXPECT_EQ(result.Exit, ceOk) << result.Message;
    const std::vector<test::PhoneSms> inbox = service->PhoneInbox("+491725555555");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].Kind, "sms");
    EXPECT_EQ(inbox[0].Text, "nur Text");
    EXPECT_EQ(service->Credits(kEmail), before - 15);
    EXPECT_EQ(sms.SendOption, "logo");
    EXPECT_EQ(sms.OptionId, 1);
    EXPECT_EQ(sms.OptionType, "NOL");
}

} // namespace
} // namespace riz

namespace riz {
namespace {

// The program's side of the socket: it waits until the program is free, drops a command whose
// caller went meanwhile, and answers the result of the work as JSON.
TEST_F(CliJobInProgram, HandedOverCommandWaitsForTheProgramAndIsDroppedWhenItsCallerWent)
{
    ModalHook::SetUnattended(true, nullptr);
    QObject program;
    bool started = false;
    struct TCall
    {
        bool waiting = true;
        std::vector<std::string> answers;
    };
    auto reply = [](TCall& call) {
        TInstanceServer::TReply r;
        r.Answer = [&call](const std::string& a) { call.answers.push_back(a); };
        r.CallerWaiting = [&call] { return call.waiting; };
        return r;
    };
    TCliRequest request;
    request.Command = "send";
    request.To = "Hans Meier";
    request.Text = "vom Skript";
    const std::string line = "cli\t" + request.ToJson();
    auto wait = [](int ms) { QTest::qWait(ms); };

    TCall other;
    EXPECT_FALSE(TakeCliRequest("show", reply(other), program, [] { return true; }))
        << "other requests are not the command line's";
    TCall unreadable;
    EXPECT_TRUE(TakeCliRequest("cli\t{kaputt", reply(unreadable), program, [] { return true; }));
    EXPECT_EQ(unreadable.answers, std::vector<std::string>{"error\tunreadable command"});

    // The program is still starting: the command waits; its caller gives up meanwhile.
    TCall givenUp;
    ASSERT_TRUE(TakeCliRequest(line, reply(givenUp), program, [&] { return started; }));
    wait(500);
    EXPECT_TRUE(givenUp.answers.empty());
    givenUp.waiting = false;
    started = true;
    wait(500);
    EXPECT_TRUE(givenUp.answers.empty());
    EXPECT_TRUE(service->PhoneInbox("+491725555555").empty()) << "not sent after the caller went";
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 0);

    // The runner is busy with another task: the command waits until it is done.
    TCall sent;
    client->Screen().show();
    ASSERT_TRUE(TakeCliRequest(line, reply(sent), program, [&] { return started; }));
    wait(500);
    EXPECT_TRUE(sent.answers.empty());
    client->Screen().hide();
    for (int i = 0; i < 300 && sent.answers.empty(); ++i)
        wait(50);
    ASSERT_EQ(sent.answers.size(), 1u);
    ASSERT_EQ(sent.answers[0].rfind("ok\t", 0), 0u) << sent.answers[0];
    TCliResult result;
    ASSERT_TRUE(TCliResult::FromJson(sent.answers[0].substr(3), result)) << sent.answers[0];
    EXPECT_EQ(result.Exit, ceOk) << result.Message;
    EXPECT_TRUE(result.ViaProgram);
    EXPECT_EQ(service->PhoneInbox("+491725555555").size(), 1u);
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 1);
}

} // namespace
} // namespace riz

namespace riz {
namespace {

// "--replace" cannot ask, so it never takes a list away: the list stays, the contact of its
// name is skipped and named. Before, the list "Chor" left Yvonne without a word.
TEST_F(CliJobInProgram, ImportWithReplaceKeepsAListAndNamesIt)
{
    test::AddContact("Yvonne", "0172 7777777", "Chor;");
    const std::string file = test::TempDir("riz-cli-import") + "/liste.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Name;Handy\nChor;0160 1\nHans Meier;0160 2\n";
    }
    TCliRequest request;
    request.Command = "import-contacts";
    request.File = file;
    request.Format = "csv";
    request.Replace = true;
    const TCliResult result = RunCliJob(request, TCliPlace::Program);
    EXPECT_EQ(result.Exit, ceOk) << result.Message;
    EXPECT_EQ(result.Count, 1);
    EXPECT_EQ(result.Details,
              (std::vector<std::string>{Format(Cp1252ToUtf8(LoadStr(11803)), "Chor"),
                                        Format(Cp1252ToUtf8(LoadStr(51958)), "Hans Meier")}));
    EXPECT_EQ(test::ListsOf("Yvonne"), "Chor;");
    EXPECT_EQ(test::ContactField("Hans Meier", "CELL_PHONE"), "0160 2");
}

} // namespace
} // namespace riz

namespace riz {
namespace {

// The window imports while a command hands over an import of its own: the command waits until
// the window's import is done, and never runs inside it. Before, it ran in the import's event
// loop in the first 300 ms (before the progress window showed), and a later "Abbruch" said
// nothing was taken although part was written.
TEST_F(CliJobInProgram, ACommandWaitsUntilTheWindowsImportIsDone)
{
    ModalHook::SetUnattended(true, nullptr);
    const std::string dir = test::TempDir("riz-cli-during-import");
    {
        std::ofstream out(dir + "/skript.csv", std::ios::binary);
        out << "Name;Handy\nAus dem Skript;0160 9\n";
    }
    TCliRequest request;
    request.Command = "import-contacts";
    request.File = dir + "/skript.csv";
    request.Format = "csv";
    std::vector<std::string> answers;
    TInstanceServer::TReply reply;
    reply.Answer = [&answers](const std::string& a) { answers.push_back(a); };
    reply.CallerWaiting = [] { return true; };
    QObject program;

    // The window's import: at its second contact the command comes and the import lets the
    // event loop run a while, as its progress window does.
    struct TProgress final : IImportProgress
    {
        std::function<void(int)> atCount;
        void ShowCount(int done, int) override { atCount(done); }
        bool CancelConfirmed() override { return false; }
    } progress;
    bool answeredDuringImport = false;
    progress.atCount = [&](int done) {
        if (done != 1)
            return;
        ASSERT_TRUE(
            TakeCliRequest("cli\t" + request.ToJson(), reply, program, [] { return true; }));
        QTest::qWait(700);
        answeredDuringImport = !answers.empty();
    };
    const TCsvContacts window =
        ReadContactsCsv("Name;Handy\nFenster Eins;0151 1\nFenster Zwei;0151 2\n", 0);
    const TImportCount count = ImportContacts(window.Contacts, {}, &progress);
    EXPECT_EQ(count.Added, 2);
    EXPECT_FALSE(answeredDuringImport);
    for (int i = 0; i < 100 && answers.empty(); ++i)
        QTest::qWait(50);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].rfind("ok\t", 0), 0u) << answers[0];
    EXPECT_EQ(test::ContactField("Aus dem Skript", "CELL_PHONE"), "0160 9");
    EXPECT_EQ(test::ContactField("Fenster Zwei", "CELL_PHONE"), "0151 2");
}

} // namespace
} // namespace riz

namespace riz {
namespace {

// A pipe or a device handed to the running program is refused at once, naming it, and the book
// is kept: opening a pipe waited for a writer with the window frozen.
TEST_F(CliJobInProgram, APipeOrADeviceIsRefusedAtOnce)
{
    test::TReleasedFifo fifo(test::TempDir("riz-cli-pipe") + "/pipe.csv");
    ASSERT_TRUE(fifo.Made);
    const int before = DataModuleAddresses->CDSAddressBook.RecordCount();
    for (const std::string& path : {fifo.Path, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        TCliRequest request;
        request.Command = "import-contacts";
        request.File = path;
        request.Format = "csv";
        const TCliResult result = RunCliJob(request, TCliPlace::Program);
        EXPECT_EQ(result.Exit, ceError);
        EXPECT_EQ(result.Message, Format(Cp1252ToUtf8(LoadStr(53160)), path));
        EXPECT_EQ(DataModuleAddresses->CDSAddressBook.RecordCount(), before);
    }
}

} // namespace
} // namespace riz

namespace riz {
namespace {

// An import handed to the running program lets the window's event loop run while it reads the
// file and takes the contacts, in steps of time (counted here by a timer that fires at every
// turn); before, the window stood still for the whole import (2.8 s for 62,510 contacts).
TEST_F(CliJobInProgram, AnImportLetsTheWindowRunMeanwhile)
{
    const std::string file = test::TempDir("riz-cli-steps") + "/viele.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Name;Handy\n";
        for (int i = 0; i < 20000; ++i)
            out << "Kontakt " << i << ";0170 " << i << "\n";
    }
    int turns = 0;
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&turns] { ++turns; });
    everyTurn.start(0);
    TCliRequest request;
    request.Command = "import-contacts";
    request.File = file;
    request.Format = "csv";
    const TCliResult result = RunCliJob(request, TCliPlace::Program);
    everyTurn.stop();
    EXPECT_EQ(result.Exit, ceOk) << result.Message;
    EXPECT_EQ(result.Count, 20000);
    EXPECT_GT(turns, 0);
    EXPECT_EQ(test::ContactField("Kontakt 19999", "CELL_PHONE"), "0170 19999");
    EXPECT_EQ(DataModuleAddresses->CDSAddressBook.RecordCount(), 20002);
}

} // namespace
} // namespace riz
