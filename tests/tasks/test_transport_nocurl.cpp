// The transport on a machine without libcurl: a program of its own, because libcurl is looked
// for once per run, with the first request.
#include "protocol/curlapi.h"
#include "protocol/httpcom.h"
#include "tests/support/mappedlibraries.h"
#include "tests/support/qtapp.h"

#include <QEventLoop>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace riz;

namespace {

std::vector<std::string> g_trace;

} // namespace

TEST(TransportWithoutLibcurl, MakingItLoadsNothingAndEachRequestFailsWithTheReason)
{
    test::EnsureApp();
    SetTransportTrace([](const std::string& line) { g_trace.push_back(line); });
    // The program makes its transport at start; libcurl waits for the first request.
    auto http = std::make_unique<THttpCom>();
    EXPECT_FALSE(test::Mapped("/libcurl.so"));

    SetCurlLibraryName("libcurl-missing-for-this-test.so.4");
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        std::string outcome;
        QEventLoop loop;
        http->OnResult = [&](const std::string&, std::unique_ptr<std::string>) {
            outcome = "result";
            loop.quit();
        };
        http->OnError = [&] {
            outcome = "error";
            loop.quit();
        };
        http->OnConnectTimeout = [&] {
            outcome = "connect-timeout";
            loop.quit();
        };
        http->Get("http://127.0.0.1/VORaradi/VORaradi.dll/ZK?r=x", 9, 5000, 5000, TProxyInfo{});
        loop.exec();
        EXPECT_EQ(outcome, "error");
        EXPECT_NE(http->LastErrorText().find("cannot load libcurl-missing-for-this-test.so.4"),
                  std::string::npos)
            << http->LastErrorText();
    }
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_NE(g_trace[0].find("IpHttpClientError -- cannot load libcurl-missing"),
              std::string::npos)
        << g_trace[0];
    EXPECT_EQ(CurlApi(), nullptr);
    http.reset();
    EXPECT_FALSE(test::Mapped("/libcurl.so"));
    SetTransportTrace(nullptr);
}
