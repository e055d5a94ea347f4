// The two outside sources of proxy settings, read from fixture homes and a fixture environment:
// the desktop's system proxy (environment, GNOME, KDE) and Firefox's default profile.
#include "connection/proxysources.h"
#include "tests/connection/proxysourcefixture.h"

#include <gtest/gtest.h>

using namespace riz;

namespace {

// One expected proxy slot. A null kind means the slot must be disabled. The other fields default
// to empty or 0, so a case lists only what it sets.
struct Slot
{
    const char* kind = nullptr; // nullptr: disabled
    const char* address = "";
    int port = 0;
    const char* user = "";
    const char* password = "";
};

// With a null kind only Enabled is checked, and what was found is printed. Otherwise all five
// fields must match. SCOPED_TRACE marks failures with the slot's label.
void ExpectSlot(const TProxyInfo& actual, const Slot& expected, const char* which)
{
    SCOPED_TRACE(which);
    if (!expected.kind) {
        EXPECT_FALSE(actual.Enabled)
            << actual.ProxyType << " " << actual.Address << ":" << actual.Port;
        return;
    }
    EXPECT_TRUE(actual.Enabled);
    EXPECT_EQ(actual.ProxyType, expected.kind);
    EXPECT_EQ(actual.Address, expected.address);
    EXPECT_EQ(actual.Port, expected.port);
    EXPECT_EQ(actual.UserCode, expected.user);
    EXPECT_EQ(actual.Password, expected.password);
}

// A case holds a home fixture, environment variables and the four expected slots. Slots left out
// of a case are expected to be disabled.
struct SourceCase
{
    const char* name;
    const char* fixture; // below tests/data/connection/, "" for an empty home
    std::map<std::string, std::string> environment;
    Slot systemHttp, systemSocks, firefoxHttp, firefoxSocks;
};

class ProxySources : public ::testing::TestWithParam<SourceCase>
{
};

} // namespace

TEST_P(ProxySources, FillTheirSlots)
{
    const SourceCase& c = GetParam();
    const TProxySourceEnvironment env = test::FixtureSources(c.fixture, c.environment);
    // rfind with position 0 is a starts-with test: "gnome-manual" matches, "" does not. Only GNOME
    // fixtures need gsettings.
    if (std::string(c.fixture).rfind("gnome", 0) == 0 && env.GSettings.empty())
        GTEST_SKIP() << "gsettings is not installed (scripts/install-deps.sh installs it)";
    // Both sources read from the same environment, so each case checks all four slots at once.
    const TProxySlots system = ReadSystemProxy(env);
    const TProxySlots firefox = ReadFirefoxProxy(env);
    ExpectSlot(system.Http, c.systemHttp, "system HTTP");
    ExpectSlot(system.Socks, c.systemSocks, "system SOCKS");
    ExpectSlot(firefox.Http, c.firefoxHttp, "Firefox HTTP");
    ExpectSlot(firefox.Socks, c.firefoxSocks, "Firefox SOCKS");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxySources,
    ::testing::Values(
        SourceCase{"HostAndPort", "", {{"http_proxy", "proxy:8080"}}, {"HTTP", "proxy", 8080}},
        // GNOME's manual settings in their per-protocol form ftp=f:21;http=h:3128;socks=s:1081.
        SourceCase{"PerProtocol", "gnome-manual", {}, {"HTTP", "h", 3128}, {"SOCKS4", "s", 1081}},
        SourceCase{"SocksOnly", "gnome-socks-only", {}, {}, {"SOCKS4", "s", 1080}},
        SourceCase{"BareHostWithoutPort", "", {{"http_proxy", "proxy"}}},
        // socks5h:// leaves the name lookup to the proxy; socks5:// looks names up here.
        SourceCase{"Socks5hWithUserAndPassword",
                   "",
                   {{"all_proxy", "socks5h://u:p@s:1080"}},
                   {},
                   {"SOCKS5h", "s", 1080, "u", "p"}},
        SourceCase{"Socks5LooksUpHere",
                   "",
                   {{"all_proxy", "socks5://s5:1080"}},
                   {},
                   {"SOCKS5", "s5", 1080}},
        SourceCase{
            "UpperCaseUrlAndSocks4a",
            "",
            {{"HTTP_PROXY", "http://anna:pa%40ss@hp:3128/"}, {"socks_proxy", "socks4a://sa:1081"}},
            {"HTTP", "hp", 3128, "anna", "pa@ss"},
            {"SOCKS4a", "sa", 1081}},
        SourceCase{"UnknownSchemeIsSkipped", "", {{"http_proxy", "https://tls:443"}}},
        SourceCase{"EnvironmentBeforeGnome",
                   "gnome-manual",
                   {{"http_proxy", "e:3128"}},
                   {"HTTP", "e", 3128}},
        SourceCase{"GnomeAutomaticIsNoManualProxy", "gnome-auto"},
        SourceCase{"KdeManual", "kde-manual", {}, {"HTTP", "kh", 8080}, {"SOCKS4", "ks", 1085}},
        SourceCase{"FirefoxManualHttpAndSocks4",
                   "firefox-manual",
                   {},
                   {},
                   {},
                   {"HTTP", "fh", 3128},
                   {"SOCKS4", "fs", 1080}},
        SourceCase{"FirefoxAutomaticConfiguration", "firefox-pac"},
        SourceCase{"NoFirefoxProfile", ""},
        // The profile the installed Firefox starts with, not the one marked as default.
        SourceCase{
            "FirefoxSocksVersion5", "firefox-socks5", {}, {}, {}, {}, {"SOCKS5", "fs5", 9050}},
        // The profile marked as default; the older SOCKS names with their default port; a port
        // that is no number reads as the default.
        SourceCase{"NetscapeNamesInDefaultProfile",
                   "firefox-netscape-names",
                   {},
                   {},
                   {},
                   {"HTTP", "nh", 0},
                   {"SOCKS4", "ns", 1080}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text with no "=" is one HTTP entry. Entries other than http and socks are ignored. A port that
// is not a number gives port 0, and a host with no port, or an empty text, gives nothing.
TEST(ProxyServerText, PerProtocolEntriesAndWholeText)
{
    struct Case
    {
        const char* text;
        Slot http, socks;
    };
    const Case cases[] = {
        {"proxy:8080", {"HTTP", "proxy", 8080}, {}},
        {"ftp=f:21;http=h:3128;socks=s:1081", {"HTTP", "h", 3128}, {"SOCKS4", "s", 1081}},
        {"socks=s:1080", {}, {"SOCKS4", "s", 1080}},
        {"proxy", {}, {}},
        {"https=t:443;http=h:x", {"HTTP", "h", 0}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser is checked directly on each text, with no home or environment involved.
        const TProxySlots s = SlotsFromProxyServer(c.text);
        ExpectSlot(s.Http, c.http, "HTTP");
        ExpectSlot(s.Socks, c.socks, "SOCKS");
    }
}

// Firefox's SOCKS version and its "remote DNS" choice: with it the proxy looks the names up.
TEST(PrefsJs, SocksKindFollowsVersionAndRemoteLookup)
{
    struct Case
    {
        const char* version; // "" when the preference is missing (Firefox's default 5)
        const char* remoteDns;
        const char* kind;
    };
    const Case cases[] = {{"", "", "SOCKS5"},       {"5", "false", "SOCKS5"},
                          {"5", "true", "SOCKS5h"}, {"", "true", "SOCKS5h"},
                          {"4", "false", "SOCKS4"}, {"4", "true", "SOCKS4a"}};
    for (const Case& c : cases) {
        // Every case starts from manual mode with host s and port 1080. The version and remote-DNS
        // lines are added only when the case gives them.
        std::string prefs = "user_pref(\"network.proxy.type\", 1);\n"
                            "user_pref(\"network.proxy.socks\", \"s\");\n"
                            "user_pref(\"network.proxy.socks_port\", 1080);\n";
        if (*c.version)
            prefs +=
                std::string("user_pref(\"network.proxy.socks_version\", ") + c.version + ");\n";
        if (*c.remoteDns)
            prefs += std::string("user_pref(\"network.proxy.socks_remote_dns\", ") + c.remoteDns +
                     ");\n";
        SCOPED_TRACE(prefs);
        // Remote DNS turns SOCKS5 into SOCKS5h and SOCKS4 into SOCKS4a. A missing version reads as
        // 5.
        ExpectSlot(SlotsFromPrefs(prefs).Socks, {c.kind, "s", 1080}, "SOCKS");
    }
}

TEST(PrefsJs, ValuesFollowTheFirstUserPrefLine)
{
    const std::string prefs = "user_pref(\"network.proxy.http\", \"first\");\n"
                              "user_pref(\"network.proxy.http\", \"second\");\n"
                              "user_pref(\"network.proxy.http_port\", 3128);\n"
                              "user_pref(\"network.proxy.socks_port\", \"x\");\n"
                              "user_pref(\"network.proxy.no_proxies_on\", \"\");\n";
    // When a name appears twice, the first line's value wins.
    EXPECT_EQ(PrefText(prefs, "network.proxy.http", "d"), "first");
    // An empty string value is returned as empty, not replaced by the default.
    EXPECT_EQ(PrefText(prefs, "network.proxy.no_proxies_on", "d"), "");
    // "network.proxy.socks" has no line, so the default is returned.
    EXPECT_EQ(PrefText(prefs, "network.proxy.socks", "d"), "d");
    EXPECT_EQ(PrefNumber(prefs, "network.proxy.http_port", 0), 3128);
    // A quoted, non-numeric value falls back to the default 1080.
    EXPECT_EQ(PrefNumber(prefs, "network.proxy.socks_port", 1080), 1080);
    // A longer name that begins with a shorter one is not taken for it.
    EXPECT_EQ(PrefNumber(prefs, "network.proxy.http_por", 7), 7);
}
