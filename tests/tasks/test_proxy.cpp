// The balance request through real proxies on loopback: dante for SOCKS4, SOCKS4a and SOCKS5
// with a user and password, tinyproxy for HTTP.
#include "connection/proxysources.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskfactory.h"
#include "tests/support/proxyprocess.h"
#include "tests/support/qtapp.h"
#include "tests/support/standinserver.h"
#include "tests/support/testtaskcontext.h"

#include <gtest/gtest.h>

using namespace riz;
using riz::test::ProxyProcess;

namespace {

class CreditsProbe final : public TComTaskZK
{
public:
    using TComTaskZK::TComTaskZK;

protected:
    void AssembleDataString(TCSDataString& m) override
    {
        SetHeader(m, "GET_SMS_CREDITS", "1.00");
        AddLogin(m);
    }
};

struct ProxyCase
{
    const char* type;
    ProxyProcess::Kind kind;
};

class ThroughProxy : public ::testing::TestWithParam<ProxyCase>
{
protected:
    void SetUp() override
    {
        test::EnsureApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        RegisterTask(50452, [](int id) { return std::make_unique<CreditsProbe>(id); });
    }
};

} // namespace

TEST_P(ThroughProxy, BalanceRequestSucceeds)
{
    ProxyProcess proxy(GetParam().kind);
    if (proxy.Unavailable())
        GTEST_SKIP() << proxy.Why();
    ASSERT_TRUE(proxy.Running()) << proxy.Why();
    test::TestTaskContext ctx;
    test::StandInServer server("127.0.0.1", 0);
    server.SetReply({200, "<ZK>rslt=0\\pcredits=70\\p</ZK>"});
    ctx.port = server.Port();
    ctx.servers.SetServerList("127.0.0.1*;");
    ctx.proxy = {true,         GetParam().type,     "127.0.0.1",
                 proxy.Port(), ProxyProcess::kUser, ProxyProcess::kPassword};
    ModalHook::PushAnswer("TFormConnectionError", 2); // used only when the proxy fails
    TCommunicationScreen screen;
    ASSERT_EQ(screen.Execute(50452), 1) << proxy.Log();
    ModalHook::Clear();
    EXPECT_EQ(screen.ResultCode, 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The proxy really carried it: its log names the connection to the server's port.
    EXPECT_NE(proxy.Log().find(std::to_string(server.Port())), std::string::npos) << proxy.Log();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThroughProxy,
                         ::testing::Values(ProxyCase{"SOCKS4", ProxyProcess::Kind::Socks},
                                           ProxyCase{"SOCKS4a", ProxyProcess::Kind::Socks4a},
                                           ProxyCase{"SOCKS5", ProxyProcess::Kind::Socks},
                                           ProxyCase{"HTTP", ProxyProcess::Kind::Http}),
                         [](const auto& info) { return std::string(info.param.type); });

TEST(ThroughProxyAuth, WrongSocks5PasswordIsAConnectionError)
{
    test::EnsureApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    RegisterTask(50452, [](int id) { return std::make_unique<CreditsProbe>(id); });
    ProxyProcess proxy(ProxyProcess::Kind::Socks);
    if (proxy.Unavailable())
        GTEST_SKIP() << proxy.Why();
    ASSERT_TRUE(proxy.Running()) << proxy.Why();
    test::TestTaskContext ctx;
    test::StandInServer server("127.0.0.1", 0);
    ctx.port = server.Port();
    ctx.servers.SetServerList("127.0.0.1*;");
    ctx.noticeUrl = "http://127.0.0.1/notice.txt"; // fetched through the same proxy: fails too
    ctx.proxy = {true, "SOCKS5", "127.0.0.1", proxy.Port(), ProxyProcess::kUser, "falsch"};
    ModalHook::PushAnswer("TFormConnectionError", 2);
    TCommunicationScreen screen;
    EXPECT_EQ(screen.Execute(50452), 2);
    EXPECT_TRUE(server.Requests().empty());
    ASSERT_EQ(ModalHook::History().size(), 1u);
    EXPECT_EQ(ModalHook::History()[0].text, LoadStr(10906));
}

// Proxy URLs as users write them in the desktop's settings (http_proxy, all_proxy), through
// real proxies: socks5h:// leaves the lookup of the service's host to the proxy, so a host
// known only behind it is reached; an HTTP proxy that asks for a login gets the user and
// password of http://user:password@host:port (and refuses a request without them).
TEST(ProxyUrls, NameLookupAtTheProxyAndTheHttpProxysLogin)
{
    test::EnsureApp();
    RegisterTask(50452, [](int id) { return std::make_unique<CreditsProbe>(id); });
    const std::string hidden = "riz-dienst.hinter-dem-proxy.invalid";
    const std::string login = std::string(ProxyProcess::kUser) + ":" + ProxyProcess::kPassword;
    struct Case
    {
        const char* name;
        ProxyProcess::Kind kind;
        const char* scheme; // the URL is scheme://[login@]127.0.0.1:port
        bool withLogin;
        std::string server; // the service's host as the server list names it
        bool reached;
    };
    const Case cases[] = {
        {"socks5h", ProxyProcess::Kind::Socks4a, "socks5h", false, hidden, true},
        {"http with login", ProxyProcess::Kind::Http, "http", true, "127.0.0.1", true},
        {"http without login", ProxyProcess::Kind::Http, "http", false, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalHook::Clear();
        ModalHook::ClearHistory();
        ProxyProcess::Options options;
        if (c.kind == ProxyProcess::Kind::Http)
            options.basicAuth = login;
        else
            options.names = {hidden + "=127.0.0.1"};
        ProxyProcess proxy(c.kind, "127.0.0.1", options);
        if (proxy.Unavailable())
            GTEST_SKIP() << proxy.Why();
        ASSERT_TRUE(proxy.Running()) << proxy.Why();
        test::TestTaskContext ctx;
        test::StandInServer server("127.0.0.1", 0);
        server.SetReply({200, "<ZK>rslt=0\\pcredits=70\\p</ZK>"});
        ctx.port = server.Port();
        ctx.servers.SetServerList(c.server + "*;");
        ctx.noticeUrl = "http://127.0.0.1:" + std::to_string(server.Port()) + "/notice.txt";
        const std::string url = std::string(c.scheme) + "://" + (c.withLogin ? login + "@" : "") +
                                "127.0.0.1:" + std::to_string(proxy.Port());
        ctx.proxy = ProxyFromUrl(url, "http");
        ModalHook::PushAnswer("TFormConnectionError", 2); // used only when the proxy fails
        TCommunicationScreen screen;
        const int run = screen.Execute(50452);
        ModalHook::Clear();
        if (c.reached) {
            EXPECT_EQ(run, 1) << proxy.Log();
            EXPECT_EQ(screen.ResultCode, 0);
            EXPECT_EQ(server.Requests().size(), 1u);
            // The proxy carried it (its log names the server's port); for socks5h it was asked
            // for the name, not an address.
            const std::string carried = c.server == hidden ? hidden : std::to_string(server.Port());
            EXPECT_NE(proxy.Log().find(carried), std::string::npos) << proxy.Log();
        } else {
            EXPECT_EQ(run, 2) << proxy.Log();
            EXPECT_TRUE(server.Requests().empty());
        }
    }
}
