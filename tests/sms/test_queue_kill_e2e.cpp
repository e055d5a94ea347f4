// A queue run of 50 stored messages against riz-service, killed with SIGKILL at random moments
// 20 times and started again each time: no row is lost and none reaches the service twice.
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "sms/queuejournal.h"
#include "tests/service/serviceclient.h"
#include "tests/sms/sendtest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/testpaths.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <set>

using namespace riz;
using namespace riz::test;

namespace {

constexpr const char* kEmail = "lager@example.de";
constexpr const char* kPassword = "Frost2026";
constexpr int kRows = 50;
constexpr int kKills = 20;
// Kills fall within this time after a run started, a few rows' time.
constexpr int kKillWindowMs = 250;

std::string Text(int row)
{
    char text[32];
    std::snprintf(text, sizeof text, "Gelagert %02d", row);
    return text;
}

// What the client's files and the service hold after a run ended.
struct State
{
    std::set<std::string> queued;          // texts still in the queue
    std::vector<std::string> history;      // texts of the history rows
    std::map<std::string, int> onService;  // text -> messages the service holds
    std::optional<TQueueSending> underWay; // the journal
    int acceptedRequests = 0;              // SEND_SMS answered 0 (replays not counted)
};

class QueueKill : public ::testing::Test
{
protected:
    State Read(const std::string& dir)
    {
        State s;
        {
            ClientInstall client(service->Host(), service->Port(), dir);
            DataModuleCust->LoginCustomer(kEmail);
            for (const std::string& t : QueueRows({"SMS_TEXT"}))
                s.queued.insert(t);
            s.history = HistoryRows({"SMS_TEXT"});
            s.underWay = QueueJournal().Read();
        }
        for (const auto& row : service->Query("SELECT text, COUNT(*) FROM messages GROUP BY text"))
            s.onService[row[0]] = std::stoi(row[1]);
        s.acceptedRequests =
            std::stoi(service->Query("SELECT COUNT(*) FROM request_log WHERE name = 'SEND_SMS' AND "
                                     "rslt = 0")[0][0]);
        return s;
    }
    // The invariants after any end of a run.
    void Check(const State& s, int round)
    {
        SCOPED_TRACE("after run " + std::to_string(round));
        int onService = 0;
        for (const auto& [text, count] : s.onService) {
            EXPECT_EQ(count, 1) << text << " reached the service " << count << " times";
            onService += count;
        }
        EXPECT_EQ(s.acceptedRequests, onService);
        for (int row = 1; row <= kRows; ++row) {
            const std::string text = Text(row);
            const bool queued = s.queued.count(text) > 0;
            const bool sent = s.onService.count(text) > 0;
            // Nothing lost: what the service does not have is still queued.
            EXPECT_TRUE(queued || sent) << text << " is lost";
            // Sent and still queued only for the row whose send was under way: the next run
            // sends it with the same request text, which the service answers from its record.
            if (queued && sent) {
                ASSERT_TRUE(s.underWay.has_value()) << text << " sent and still queued";
                EXPECT_EQ(s.underWay->QueueId, row) << text;
            }
        }
        // One history row per message at most, and only for messages the service took.
        std::set<std::string> seen;
        for (const std::string& text : s.history) {
            EXPECT_TRUE(seen.insert(text).second) << text << " twice in the history";
            EXPECT_TRUE(s.onService.count(text)) << text << " in the history only";
        }
    }

    std::unique_ptr<ServiceProcess> service;
};

TEST_F(QueueKill, KilledRunsNeitherLoseNorDoubleAMessage)
{
    ServiceOptions options;
    // The service keeps its answers long enough for a client that died to ask again.
    options.ExtraArgs = {"--replay-window", "3600"};
    service = std::make_unique<ServiceProcess>(options);
    ASSERT_TRUE(service->Running()) << service->Error();
    ServiceClient helper(service->Host(), service->Port());
    const auto id = helper.Register(kEmail, kPassword);
    ASSERT_GT(id, 0);
    service->Confirm(kEmail);
    service->SetCredits(kEmail, 100000);

    const std::string dir = TempDir("riz-queue-kill");
    {
        ClientInstall client(service->Host(), service->Port(), dir);
        client.AddProfile(kEmail, kPassword, static_cast<int>(id));
        AddContact("Kunde", "0171 1111111");
        DataModuleAddresses->CommitAddressBook();
        for (int row = 1; row <= kRows; ++row)
            PutQueueRow(row, "Kunde;", Text(row));
        DataModuleSMS->CommitMessageTables();
    }

    const std::string runner = std::string(RIZ_BINARY_DIR) + "/tests/sms/sms_queue_runner";
    const QStringList arguments = {QString::fromStdString(dir),
                                   QString::fromStdString(service->Host()),
                                   QString::number(service->Port()), QString(kEmail)};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Killed at a random moment after the run started: over the kills the moments fall into
    // every step of a row's send (resolving, the request on its way, the service at work, the
    // answer being stored, the tables being written).
    std::uniform_int_distribution<int> delayMs(0, kKillWindowMs);
    int kills = 0;
    for (int round = 1; round <= kKills + 1; ++round) {
        const bool last = round == kKills + 1;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString(runner), arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
        QByteArray output;
        if (!last) {
            while (!output.contains("start") && process.state() == QProcess::Running)
                if (process.waitForReadyRead(100))
                    output += process.readAllStandardOutput();
            if (!process.waitForFinished(delayMs(random))) {
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
                ++kills;
            }
        }
        ASSERT_TRUE(process.waitForFinished(120000));
        output += process.readAllStandardOutput();
        if (process.exitStatus() == QProcess::NormalExit)
            EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        Check(Read(dir), round);
        if (HasFatalFailure())
            break;
    }
    EXPECT_GT(kills, 0);

    // The run that was not killed sent the rest: everything once, the queue empty.
    const State end = Read(dir);
    EXPECT_TRUE(end.queued.empty());
    EXPECT_FALSE(end.underWay.has_value());
    EXPECT_EQ(end.onService.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(end.history.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(end.acceptedRequests, kRows);
    EXPECT_EQ(service->PhoneInbox("+491711111111").size(), static_cast<size_t>(kRows));
    const auto replays = service->Query(
        "SELECT COUNT(*) FROM request_log WHERE name = 'SEND_SMS' AND rslt = -2")[0][0];
    std::printf("%d kills, %s rows sent again after a kill and answered from the service's "
                "record\n",
                kills, replays.c_str());
}

} // namespace
