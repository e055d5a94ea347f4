// The socket between a later start and the running program: who may connect, the request and
// answer lines, and a start that finds no program.
#include "platform/instancechannel.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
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
