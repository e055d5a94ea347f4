// The socket between a later start and the running program: who may connect, the request and
// answer lines, and a start that finds no program.
#include "platform/instancechannel.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace riz;

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "riz-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Sends a request from another thread (as another program would) while this thread's event
// loop serves the socket.
bool Ask(const std::string& dir, const std::string& request, std::string& answer)
{
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread client([&] {
        ok = SendInstanceRequest(dir, request, answer, 3000);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    return ok;
}

} // namespace

TEST(InstanceChannel, RequestsAndAnswersOverAnOwnerOnlySocket)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    std::string answer;
    EXPECT_FALSE(SendInstanceRequest(dir, "show", answer, 500)) << "nobody listens yet";

    std::vector<std::string> requests;
    TInstanceServer server;
    server.OnRequest = [&](const std::string& r) {
        requests.push_back(r);
        return r == "show" ? std::string("ok") : std::string("error\tunknown request");
    };
    ASSERT_TRUE(server.Listen(dir));
    EXPECT_EQ(server.SocketPath(), dir + "/RIZAvivaze.socket");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(server.SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "others may not connect";

    ASSERT_TRUE(Ask(dir, "show", answer));
    EXPECT_EQ(answer, "ok");
    ASSERT_TRUE(Ask(dir, "send\t0170 1234567\tHallo", answer));
    EXPECT_EQ(answer, "error\tunknown request");
    EXPECT_EQ(requests, (std::vector<std::string>{"show", "send\t0170 1234567\tHallo"}));

    // A request without an end within the limit is refused without reaching the program.
    std::atomic<bool> done{false};
    QByteArray reply;
    std::thread client([&] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(server.SocketPath()));
        if (socket.waitForConnected(3000)) {
            socket.write(QByteArray(TInstanceServer::kMaxRequest + 10, 'x'));
            socket.waitForBytesWritten(3000);
            while (socket.waitForReadyRead(3000))
                reply += socket.readAll();
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    EXPECT_EQ(reply, QByteArray("error\trequest too long\n"));
    EXPECT_EQ(requests.size(), 2u);
}

TEST(InstanceChannel, SocketLeftByADeadProgramIsReplacedAndLongFoldersUseTheRuntimeFolder)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    // A socket file a program left (here one still open) does not keep the next from
    // listening; only the holder of the folder's lock listens, so the file is a leftover.
    {
        TInstanceServer dead;
        ASSERT_TRUE(dead.Listen(dir));
        TInstanceServer next;
        ASSERT_TRUE(next.Listen(dir));
        std::string answer;
        next.OnRequest = [](const std::string&) { return std::string("ok"); };
        EXPECT_TRUE(Ask(dir, "show", answer));
    }
    // A folder whose socket path would not fit a socket address.
    const std::string deep = dir + "/" + std::string(120, 'd');
    const std::string path = InstanceSocketPath(deep);
    EXPECT_LT(path.size(), 108u);
    EXPECT_NE(path.find("riz-avivaze-"), std::string::npos);
    EXPECT_NE(path, InstanceSocketPath(dir + "/" + std::string(121, 'd')));
}

TEST(InstanceChannel, DeferredAnswerMayTakeLongerThanTheRequestLimit)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    std::string answer;
    EXPECT_EQ(AskInstance(dir, "cli\t{}", answer, 500), TInstanceReply::NoProgram);

    auto server = std::make_unique<TInstanceServer>();
    server->OnRequest = [](const std::string&) { return std::string("ok"); };
    std::vector<TInstanceServer::TReply> pending;
    server->OnDeferredRequest = [&](const std::string& r, TInstanceServer::TReply reply) {
        if (r.rfind("cli\t", 0) != 0)
            return false;
        pending.push_back(std::move(reply));
        return true;
    };
    ASSERT_TRUE(server->Listen(dir));

    // Requests the deferred handler leaves alone are answered at once as before.
    ASSERT_TRUE(Ask(dir, "show", answer));
    EXPECT_EQ(answer, "ok");

    // The work takes longer than a connection may take to send its request line.
    std::atomic<bool> done{false};
    TInstanceReply outcome = TInstanceReply::NoProgram;
    std::string late;
    std::thread client([&] {
        outcome = AskInstance(dir, "cli\t{\"command\":\"send\"}", late, 20000);
        done = true;
    });
    QDeadlineTimer work(6500);
    while (!work.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].CallerWaiting());
    EXPECT_FALSE(done);
    pending[0].Answer("ok\t{\"exit\":0}");
    pending[0].Answer("ok\tsecond"); // only the first answer goes out
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    EXPECT_EQ(outcome, TInstanceReply::Answered);
    EXPECT_EQ(late, "ok\t{\"exit\":0}");

    // A caller that gives up is seen as gone; an answer then goes nowhere.
    std::thread quitter([&] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(server->SocketPath()));
        if (socket.waitForConnected(3000)) {
            socket.write("cli\t{}\n");
            socket.waitForBytesWritten(3000);
            socket.waitForReadyRead(300);
        }
    });
    QDeadlineTimer gone(5000);
    while (!gone.hasExpired() && !(pending.size() == 2 && !pending[1].CallerWaiting()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    quitter.join();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_FALSE(pending[1].CallerWaiting());
    pending[1].Answer("ok\tnobody");

    // A program that takes a request and closes without answering is told apart from none.
    done = false;
    std::thread unanswered([&] {
        outcome = AskInstance(dir, "cli\t{}", late, 20000);
        done = true;
    });
    while (pending.size() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    server.reset(); // the program ends with the request open
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    unanswered.join();
    EXPECT_EQ(outcome, TInstanceReply::NoAnswer);
}
