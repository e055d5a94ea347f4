// The connection search end to end on loopback: stand-in echo servers, a firewall that lets only
// the proxies through, and the real proxies of the transport's tests (tinyproxy, dante).
#include "connection/connectiondetection.h"
#include "connection/formautodetectinternetconnection.h"
#include "connection/formconnectionerror.h"
#include "connection/formsettings.h"
#include "data/appparam.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/connection/detectionwatch.h"
#include "tests/connection/proxysourcefixture.h"
#include "tests/support/clientinstall.h"
#include "tests/support/proxyprocess.h"
#include "tests/support/qtapp.h"
#include "tests/support/standinserver.h"
#include "tests/support/tcpgate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace riz;
using riz::test::Line;
using riz::test::ProxyProcess;
using Lines = std::vector<std::string>;

namespace {

const char* const kEchoPath = "/VORaradi/VORaradi.dll/ECHO";

// Each test gets new random loopback addresses, so tests do not share listeners. Hooks and drivers
// start cleared, and an empty fixture home is installed as the proxy source unless the test calls
// UseSources.
class Detection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::EnsureApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        host = test::RandomLoopbackHost();
        // The proxies' connections leave from an address of their own.
        outgoing = test::RandomLoopbackHost();
        // The URL is built from host plus string 50302 and is passed by the tests that call Detect
        // directly.
        url = "http://" + host + LoadStr(50302);
        const auto none = test::FixtureSources("");
        InstallProxySources(&none);
    }
    void TearDown() override
    {
        // TearDown removes the sources, then checks that every queued answer and detection driver
        // was used.
        InstallProxySources(nullptr);
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        EXPECT_FALSE(DialogDriver::HasPending("TFormAutoDetectInternetConnection"));
    }
    static void UseSources(const TProxySourceEnvironment& env) { InstallProxySources(&env); }

    // A stand-in echo answering body on host:port; null when the port cannot be had here.
    static std::unique_ptr<test::StandInServer> Echo(const std::string& host, int port,
                                                     const std::string& body)
    {
        try {
            auto server = std::make_unique<test::StandInServer>(host, port);
            server->ServeFile(kEchoPath, 200, body);
            return server;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    std::string host, outgoing, url;
    // Each test arms the watch at most once, since it records only the next detection dialog.
    test::DetectionWatch watch;
};

} // namespace

TEST_F(Detection, HttpProxyOfTheEnvironmentIsStoredAtOnceFromTheSettings)
{
    // The echo sits on a free port, and only the gate on host:80 leads to it. That way only
    // connections from the proxy's outgoing address get an answer.
    auto echo = Echo("127.0.0.1", 0, "test");
    test::TcpGate gate(host, 80, outgoing, "127.0.0.1", echo->Port());
    if (!gate.Listening())
        GTEST_SKIP() << gate.Why();
    ProxyProcess proxy(ProxyProcess::Kind::Http, outgoing);
    if (proxy.Unavailable())
        GTEST_SKIP() << proxy.Why();
    ASSERT_TRUE(proxy.Running()) << proxy.Why();
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/";
    UseSources(test::FixtureSources("", {{"http_proxy", proxyUrl}}));

    test::ClientInstall client(host, 80);
    // The stored settings start as direct with a disabled SOCKS4 entry, so the driver can check
    // that the direct radio button is checked at first.
    AppParam->SetProxyInfo({false, "SOCKS4", "0.0.0.0", 0, "", ""});
    watch.Arm();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    DialogDriver::Push("TFormSettings", [](QDialog& d) {
        auto& f = static_cast<TFormSettings&>(d);
        EXPECT_TRUE(f.RBInetConnectionDirect->isChecked());
        // The search runs modally inside this click. When the click returns, the tab already shows
        // what was found.
        f.BtnAutoDetect->click();
        // The tab shows what was found, and the dialog stays open.
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.RBInetConnectionProxy->isChecked());
        EXPECT_TRUE(f.RBProxyHttp->isChecked());
        EXPECT_EQ(f.EProxyAddress->text(), QStringLiteral("127.0.0.1"));
        f.BtnCancel->click();
    });
    EXPECT_EQ(TFormSettings::ShowSettings(), QDialog::Rejected);

    EXPECT_EQ(watch.log, (Lines{Line(50501), Line(50534), Line(50511),
                                Line(50513, "127.0.0.1", proxy.Port()), Line(50531)}));
    EXPECT_GE(gate.Refused(), 1) << "the direct way was tried";
    // Exactly one connection passed the gate: the echo sent through the proxy.
    EXPECT_EQ(gate.Passed(), 1);
    const TProxyInfo stored = AppParam->ProxyInfo;
    EXPECT_EQ(stored, (TProxyInfo{true, "HTTP", "127.0.0.1", proxy.Port(), "", ""}));
    EXPECT_EQ(AppParam->iHttpPort, 80);
    EXPECT_EQ(ModalHook::History().back().text, LoadStr(30101));
}

TEST_F(Detection, Socks5OfFirefoxIsStoredFromTheConnectionProblemDialog)
{
    auto echo = Echo("127.0.0.1", 0, "test");
    test::TcpGate gate(host, 80, outgoing, "127.0.0.1", echo->Port());
    if (!gate.Listening())
        GTEST_SKIP() << gate.Why();
    ProxyProcess proxy(ProxyProcess::Kind::Socks, outgoing);
    if (proxy.Unavailable())
        GTEST_SKIP() << proxy.Why();
    ASSERT_TRUE(proxy.Running()) << proxy.Why();
    // Firefox names a dead HTTP proxy and the working SOCKS5 one.
    TProxySourceEnvironment env = test::FixtureSources("");
    // Firefox's profile is written by hand. profiles.ini names a relative path to the folder
    // created here, and prefs.js sets manual mode (type 1).
    const std::string profile = env.Get("HOME") + "/.mozilla/firefox/x1.default-release";
    std::filesystem::create_directories(profile);
    std::ofstream(env.Get("HOME") + "/.mozilla/firefox/profiles.ini")
        << "[Profile0]\nName=default-release\nIsRelative=1\nPath=x1.default-release\n";
    // Nothing listens on this free port, so the HTTP proxy that Firefox names fails and the search
    // moves on to the SOCKS entry.
    const int dead = test::FreeLoopbackPort();
    std::ofstream(profile + "/prefs.js")
        << "user_pref(\"network.proxy.http\", \"127.0.0.1\");\n"
        << "user_pref(\"network.proxy.http_port\", " << dead << ");\n"
        << "user_pref(\"network.proxy.socks\", \"127.0.0.1\");\n"
        << "user_pref(\"network.proxy.socks_port\", " << proxy.Port() << ");\n"
        << "user_pref(\"network.proxy.type\", 1);\n";
    UseSources(env);

    test::ClientInstall client(host, 80);
    watch.Arm();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    DialogDriver::Push("TFormConnectionError", [](QDialog& d) {
        static_cast<TFormConnectionError&>(d).BtnAutoConfig->click();
    });
    // ShowFor returns 1 when it ends after the automatic configuration; the manual path in
    // ManualConfigurationOpensTheConnectionTab returns 2.
    EXPECT_EQ(TFormConnectionError::ShowFor(LoadStr(10906)), 1);

    EXPECT_EQ(watch.log, (Lines{Line(50501), Line(50534), Line(50511), Line(50512), Line(50521),
                                Line(50523, "127.0.0.1", dead), Line(50534),
                                Line(50524, "127.0.0.1", proxy.Port()), Line(50531)}));
    EXPECT_EQ(AppParam->ProxyInfo, (TProxyInfo{true, "SOCKS5", "127.0.0.1", proxy.Port(), "", ""}));
    EXPECT_EQ(AppParam->iHttpPort, 80);
    // The SOCKS proxy's own log names the target host, so the echo really went through it.
    EXPECT_NE(proxy.Log().find(host), std::string::npos) << proxy.Log();
}

TEST_F(Detection, WrongAnswerAndHttpErrorAreLoggedAndTheSearchGoesOn)
{
    // Port 80 answers with a trailing blank, which does not match the expected "test", so that
    // probe counts as a wrong answer. Binding port 80 may need root, so the test is skipped when
    // it fails.
    auto trailingBlank = Echo(host, 80, "test ");
    if (!trailingBlank)
        GTEST_SKIP() << "port 80 needs root";
    // This server serves nothing on the echo path, so the probe on port 8000 gets an HTTP error
    // instead of an answer.
    test::StandInServer notFound(host, 8000);
    auto right = Echo(host, 8080, "test");
    ASSERT_TRUE(right);
    // The proxy starts enabled with old values, which the result below compares against field by
    // field.
    TProxyInfo proxy{true, "HTTP", "old", 3128, "", ""};
    int port = 0;
    watch.Arm();
    EXPECT_TRUE(TFormAutoDetectInternetConnection::Detect(url, "test", proxy, port));
    // This log differs from the one in SuccessOnPort8080StoresThePortWithoutProxy only in the
    // lines after the port-80 and port-8000 probes, where the wrong answer and the HTTP error are
    // logged.
    EXPECT_EQ(watch.log,
              (Lines{Line(50501), Line(50532), Line(50511), Line(50512), Line(50521), Line(50522),
                     Line(50502, 8000), Line(50533), Line(50502, 8080), Line(50531)}));
    EXPECT_EQ(port, 8080);
    // Only the switch went off; the other fields keep what was there.
    EXPECT_EQ(proxy, (TProxyInfo{false, "HTTP", "old", 3128, "", ""}));
}

TEST_F(Detection, SuccessOnPort8080StoresThePortWithoutProxy)
{
    // Only port 8080 has an echo. Nothing listens on ports 80 or 8000 of this random host, so
    // those probes fail to connect.
    auto echo = Echo(host, 8080, "test");
    ASSERT_TRUE(echo);
    test::ClientInstall client(host, 80);
    AppParam->SetProxyInfo({true, "SOCKS5", "gone.example", 1080, "u", "p"});
    watch.Arm();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    DialogDriver::Push("TFormConnectionError", [](QDialog& d) {
        static_cast<TFormConnectionError&>(d).BtnAutoConfig->click();
    });
    EXPECT_EQ(TFormConnectionError::ShowFor(LoadStr(10906)), 1);
    EXPECT_EQ(watch.log,
              (Lines{Line(50501), Line(50534), Line(50511), Line(50512), Line(50521), Line(50522),
                     Line(50502, 8000), Line(50534), Line(50502, 8080), Line(50531)}));
    EXPECT_EQ(AppParam->iHttpPort, 8080);
    EXPECT_FALSE(AppParam->ProxyInfo.Enabled);
}

// The port in the settings is tried first: with the service on a port of its own (as the
// README's set-up has it) the search finds it at once and keeps it, without the proxy that is
// gone.
TEST_F(Detection, ThePortOfTheSettingsIsTriedFirst)
{
    // The echo gets a free port, and the client is installed with that port, so it becomes the
    // port of the settings.
    auto echo = Echo(host, 0, "test");
    ASSERT_TRUE(echo);
    const int port = echo->Port();
    test::ClientInstall client(host, port);
    AppParam->SetProxyInfo({true, "HTTP", "gone.example", 3128, "", ""});
    // A search that ends without a way is given up, so that the test ends.
    watch.Arm([](TFormAutoDetectInternetConnection& f) {
        // WaitUntil gives up after its limit. Either way, a dialog that is still open is aborted
        // so the test can end.
        test::WaitUntil([&f] { return !f.isVisible() || f.BtnRetry->isVisible(); });
        if (f.isVisible())
            f.BtnAbort->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    DialogDriver::Push("TFormConnectionError", [](QDialog& d) {
        auto& f = static_cast<TFormConnectionError&>(d);
        f.BtnAutoConfig->click();
        // If the error dialog is still open after the search, Cancel closes it so ShowFor returns.
        if (f.isVisible())
            f.BtnCancel->click();
    });
    EXPECT_EQ(TFormConnectionError::ShowFor(LoadStr(10906)), 1);
    // Only two lines are logged: the probe of the settings' port and the success, with no other
    // step.
    EXPECT_EQ(watch.log, (Lines{Line(50502, port), Line(50531)}));
    EXPECT_EQ(AppParam->iHttpPort, port);
    EXPECT_FALSE(AppParam->ProxyInfo.Enabled);
}

// "Manuell konfigurieren" opens the settings on the tab of the connection.
TEST_F(Detection, ManualConfigurationOpensTheConnectionTab)
{
    test::ClientInstall client(host, 80);
    QString tab;
    DialogDriver::Push("TFormSettings", [&tab](QDialog& d) {
        auto& f = static_cast<TFormSettings&>(d);
        // The driver records the caption of the current tab, then rejects so the error dialog can
        // go on.
        tab = f.PageControl->tabText(f.PageControl->currentIndex());
        d.reject();
    });
    DialogDriver::Push("TFormConnectionError", [](QDialog& d) {
        auto& f = static_cast<TFormConnectionError&>(d);
        // The settings open modally inside this click. Cancel then closes the error dialog, and
        // ShowFor returns 2.
        f.BtnManualConfig->click();
        f.BtnCancel->click();
    });
    EXPECT_EQ(TFormConnectionError::ShowFor(LoadStr(10906)), 2);
    EXPECT_EQ(tab, QStringLiteral("Internet Verbindung"));
}

TEST_F(Detection, NothingWorksExplainsItAndRetryStartsAgain)
{
    TProxyInfo proxy;
    int port = 0;
    int runs = 0;
    Lines firstRun;
    watch.Arm([&](TFormAutoDetectInternetConnection& f) {
        // Nothing listens on host and no proxy source is installed, so the search runs through
        // every step and ends by offering Retry.
        ASSERT_TRUE(test::WaitUntil([&] { return f.BtnRetry->isVisible(); }));
        firstRun = test::LogLines(f);
        EXPECT_EQ(f.LResult->text(), LoadQStr(50541));
        EXPECT_EQ(f.Detection().Step(), TConnectionDetection::kLastStep);
        // Neither the frame nor Escape closes it now.
        f.close();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &escape);
        EXPECT_TRUE(f.isVisible());
        ++runs;
        // Retry clears the log and the result and hides itself before the search starts again. A
        // first new log line proves the restart.
        f.BtnRetry->click();
        EXPECT_TRUE(f.MemoLog->toPlainText().isEmpty());
        EXPECT_TRUE(f.LResult->text().isEmpty());
        EXPECT_FALSE(f.BtnRetry->isVisible());
        ASSERT_TRUE(test::WaitUntil([&] { return !f.MemoLog->toPlainText().isEmpty(); }));
        ++runs;
        f.BtnAbort->click();
    });
    EXPECT_FALSE(TFormAutoDetectInternetConnection::Detect(url, "test", proxy, port));
    EXPECT_EQ(runs, 2);
    // The first run's twelve lines probe ports 8000, 8080 and 1080 after the first steps, with no
    // success line.
    EXPECT_EQ(firstRun, (Lines{Line(50501), Line(50534), Line(50511), Line(50512), Line(50521),
                               Line(50522), Line(50502, 8000), Line(50534), Line(50502, 8080),
                               Line(50534), Line(50502, 1080), Line(50534)}));
    // watch.log is taken when the dialog finishes, so it holds the second run, which starts anew.
    EXPECT_EQ(watch.log.front(), Line(50501));
}

TEST_F(Detection, AbortDuringAProbeWithoutAnswerEndsAtOnce)
{
    // The listener accepts on host:80 but never answers, so the first probe keeps waiting.
    test::SilentListener silent(host, 80);
    if (!silent.Listening())
        GTEST_SKIP() << silent.Why();
    TProxyInfo proxy;
    int port = 0;
    watch.Arm([](TFormAutoDetectInternetConnection& f) {
        ASSERT_TRUE(test::WaitUntil([&] { return !f.MemoLog->toPlainText().isEmpty(); }));
        // Closing is refused while the probe waits, yet Abort ends the dialog at once.
        EXPECT_FALSE(f.CloseAllowed());
        f.BtnAbort->click();
    });
    EXPECT_FALSE(TFormAutoDetectInternetConnection::Detect(url, "test", proxy, port));
    // The probe of step 10 was still waiting for its answer: nothing of it was logged.
    EXPECT_EQ(watch.log, Lines{Line(50501)});
}
