// The transport against hostile answers: a length above the cap, a body without end, and the
// error line it writes to the program's trace.
#include "protocol/httpcom.h"
#include "tests/support/qtapp.h"
#include "tests/support/standinserver.h"
#include "tests/support/testtaskcontext.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace riz;
using riz::test::StandInServer;

namespace {

struct Outcome
{
    std::string kind; // "result", "error", "connect-timeout", "answer-timeout"
    std::string status;
};

// One GET, waited for in the event loop.
Outcome Fetch(THttpCom& http, const std::string& url, int port, int answerTimeoutMs = 30000)
{
    Outcome out;
    QEventLoop loop;
    http.OnResult = [&](const std::string& status, std::unique_ptr<std::string>) {
        out = {"result", status};
        loop.quit();
    };
    http.OnError = [&] {
        out = {"error", ""};
        loop.quit();
    };
    http.OnConnectTimeout = [&] {
        out = {"connect-timeout", ""};
        loop.quit();
    };
    http.OnAnswerTimeout = [&] {
        out = {"answer-timeout", ""};
        loop.quit();
    };
    http.Get(url, port, answerTimeoutMs, 5000, TProxyInfo{});
    loop.exec();
    return out;
}

std::mutex g_linesMutex;
std::vector<std::string> g_lines;

void Capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(g_linesMutex);
    g_lines.push_back(text.toStdString());
}

class Transport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::EnsureApp();
        server = std::make_unique<StandInServer>("127.0.0.1", 0);
        url = "http://127.0.0.1/VORaradi/VORaradi.dll/ZK?r=x";
    }
    std::unique_ptr<StandInServer> server;
    std::string url;
};

} // namespace

TEST_F(Transport, AnswerAnnouncingMoreThanTheCapIsRefusedAtItsHeader)
{
    // 100 MB announced, 16 bytes sent, then silence: refused at once instead of waiting for
    // the answer time-out (or for the bytes).
    StandInServer::Reply reply;
    reply.announcedLength = 100u * 1024u * 1024u;
    server->SetReply(reply);
    THttpCom http;
    const Outcome out = Fetch(http, url, server->Port(), 30000);
    EXPECT_EQ(out.kind, "error");
    EXPECT_NE(http.LastErrorText().find("answer larger than"), std::string::npos)
        << http.LastErrorText();
    EXPECT_LE(http.LastBufferPeak(), THttpCom::kMaxBody);
}

TEST_F(Transport, EndlessAnswerStopsAtTheCapWithoutGrowingPastIt)
{
    StandInServer::Reply reply;
    reply.endless = true;
    server->SetReply(reply);
    THttpCom http;
    const Outcome out = Fetch(http, url, server->Port());
    EXPECT_EQ(out.kind, "error");
    EXPECT_NE(http.LastErrorText().find("answer larger than"), std::string::npos)
        << http.LastErrorText();
    EXPECT_GT(http.LastBufferPeak(), THttpCom::kMaxBody / 2);
    EXPECT_LE(http.LastBufferPeak(), THttpCom::kMaxBody);

    // The same object serves the next request normally.
    server->SetReply({200, "<ZK>rslt=0\\p</ZK>", true});
    EXPECT_EQ(Fetch(http, url, server->Port()).kind, "result");
}

TEST_F(Transport, SocketErrorWritesItsLineToTheTrace)
{
    // Installing a task context (as the program and the tests do) connects the trace.
    test::TestTaskContext ctx;
    const int closedPort = test::FreeLoopbackPort();
    {
        std::lock_guard lock(g_linesMutex);
        g_lines.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    THttpCom http;
    const Outcome out = Fetch(http, url, closedPort);
    qInstallMessageHandler(previous);
    EXPECT_EQ(out.kind, "error");
    std::lock_guard lock(g_linesMutex);
    bool found = false;
    for (const std::string& line : g_lines) {
        if (line.rfind('[', 0) == 0 &&
            line.find("] THttpCom::IpHttpClientError -- Socket = ") != std::string::npos &&
            line.find(", ErrCode = 7, ErrStr = ") != std::string::npos)
            found = true;
    }
    EXPECT_TRUE(found) << "no error line among " << g_lines.size() << " trace lines";
}

// The stand-in server is stopped at once after it was made, again and again: its stop must
// not come before its listener runs, which left the listener running and the test waiting for
// it for ever. A watchdog turns a hang into a failure.
TEST(StandInServer, StopsRightAfterItStarted)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done] {
        for (int i = 0; i < 200; ++i)
            StandInServer("127.0.0.1", 0);
        done->set_value();
    }).detach();
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "a stand-in server did not stop";
}
