// The real riz-avivaze, each run a process of its own, on Debian 12's own desktops started
// headless by tools/desktop.sh: GNOME Shell (no tray) and KWin with plasmashell (a
// StatusNotifierItem tray); RIZ_DESKTOP says which ("gnome", "kde"; ctest runs both, each
// desktop started once for the whole program). What the desktop itself sees is asked of it
// (GNOME Shell's Eval, KWin's scripts, the notices its notification service answered):
//   - the start: the window in front (GNOME) or the icon in the tray (KDE), and the low balance
//     notice at the desktop's notification service;
//   - closing the window: minimised into the dock without a tray, hidden into the tray with one;
//   - a second start from a launcher (with the launcher's activation token) brings the window
//     to the front;
//   - the end, by "Beenden", SIGTERM (the session's end) and SIGINT: exit status 0, the INI
//     file written and the folder's lock released by the program's own end (its tables
//     closed). RIZ_DESKTOP_END_RUNS sets the runs per way (2 unless told); the table of exit
//     statuses is printed.
// RIZ_DESKTOP_SCREENSHOTS=DIR keeps pictures of the screen.
#include "data/appparam.h"
#include "data/credentials.h"
#include "platform/strings.h"
#include "tests/support/desktopprogram.h"
#include "tests/support/desktopsession.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/testpaths.h"
#include "widgets/desktopidentity.h"
#include "widgets/desktopintegration.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

namespace riz {
namespace {

test::DesktopSession* g_session = nullptr;

// The desktop first; this process itself stays off it (it only asks the desktop).
class DesktopEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_session = new test::DesktopSession(test::DesktopSession::FromEnvironment());
        // This process asks the desktop over its bus; its own objects stay off the screen.
        static int argc = 1;
        static char name[] = "test_shell_desktop_program";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
};
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

bool WaitUntil(const std::function<bool()>& done, int ms = 20000)
{
    return QTest::qWaitFor(done, ms);
}

void Shot(const char* name)
{
    const std::string dir = qEnvironmentVariable("RIZ_DESKTOP_SCREENSHOTS").toStdString();
    if (dir.empty())
        return;
    QTest::qWait(400);
    EXPECT_TRUE(g_session->Screenshot(dir + "/" + name)) << name;
}

// The environment of a program started on the desktop, as its launcher gives it.
QProcessEnvironment DesktopEnvironmentFor(const std::string& folder, const std::string& token)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* k : {"DISPLAY", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        env.remove(k);
    for (const auto& [k, v] : g_session->Environment())
        env.insert(QString::fromStdString(k), QString::fromStdString(v));
    env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(folder));
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    if (!token.empty())
        env.insert("XDG_ACTIVATION_TOKEN", QString::fromStdString(token));
    return env;
}

// riz-avivaze in a process of its own; what it said is kept.
class Program final
{
public:
    void Start(const std::string& folder, const QStringList& args = {},
               const std::string& token = {}, const QProcessEnvironment* env = nullptr)
    {
        m_process.setProcessEnvironment(env ? *env : DesktopEnvironmentFor(folder, token));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), args);
        m_process.waitForStarted(10000);
    }
    long Pid() const { return static_cast<long>(m_process.processId()); }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    const QByteArray& Said()
    {
        m_said += m_process.readAll();
        return m_said;
    }
    bool WaitToSay(const QByteArray& text, int ms = 60000)
    {
        return WaitUntil([&] { return Said().contains(text) || !Running(); }, ms) &&
               Said().contains(text);
    }
    // The exit status as a shell tells it: "0", "1", ... or "SIGSEGV".
    QString EndStatus(int ms = 30000)
    {
        if (!WaitUntil([&] { return !Running(); }, ms)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        Said();
        if (m_process.exitStatus() == QProcess::CrashExit) {
            const char* name = sigabbrev_np(m_process.exitCode());
            return QStringLiteral("SIG%1").arg(name ? name : "?");
        }
        return QString::number(m_process.exitCode());
    }
    void Signal(int signal) const { ::kill(static_cast<pid_t>(Pid()), signal); }
    ~Program()
    {
        if (Running()) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

// Another program's window over the client's, and (on KDE) the launcher that asks the
// compositor for activation tokens (tests/shell/desktop_cover.cpp).
class Cover final
{
public:
    Cover()
    {
        QProcessEnvironment env = DesktopEnvironmentFor(test::TempDir("riz-cover"), {});
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromStdString(test::BinaryDir() + "/tests/shell/riz_test_cover"),
                        {});
        m_ready = ReadLine(20000) == "ready";
    }
    ~Cover()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool Ready() const { return m_ready; }
    std::string Token()
    {
        m_process.write("token\n");
        const std::string line = ReadLine(5000);
        return line.rfind("token ", 0) == 0 ? line.substr(6) : std::string();
    }
    long Pid() const { return static_cast<long>(m_process.processId()); }

private:
    std::string ReadLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(50), QCoreApplication::processEvents();
        return m_process.readLine().trimmed().toStdString();
    }
    QProcess m_process;
    bool m_ready = false;
};

bool HasNotice(const std::string& title)
{
    const auto notices = g_session->Notices();
    const std::string app = TDesktopIntegration::DisplayName().toStdString();
    return std::any_of(notices.begin(), notices.end(), [&](const std::string& n) {
        return n.rfind(app + "|" + title + "|", 0) == 0;
    });
}

class DesktopProgram : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_session->Running())
            return;
        s_service = new test::ServiceProcess();
        s_credentials = new TCredentialsScope(std::make_unique<TFileCredentials>());
        // No credits: the start tells of the low balance.
        s_folder = test::LoggedInFolder(*s_service, "carla.desktop@example.de", 0);
        s_endFolder = test::LoggedInFolder(*s_service, "dora.desktop@example.de");
    }

    void SetUp() override
    {
        if (g_session->Unavailable())
            GTEST_SKIP() << g_session->Why();
        ASSERT_TRUE(g_session->Running()) << g_session->Why();
        ASSERT_TRUE(s_service->Running()) << s_service->Error();
    }

    static bool Gnome() { return g_session->SessionKind() == test::DesktopSession::Kind::Gnome; }

    // The program's main window has the focus (not one of its dialogs).
    static bool InFront(long pid)
    {
        const QJsonArray windows =
            QJsonDocument::fromJson(QByteArray::fromStdString(g_session->WindowFacts(pid))).array();
        return std::any_of(windows.begin(), windows.end(), [](const QJsonValue& v) {
            const QJsonObject w = v.toObject();
            return w.value("focus").toBool() && w.value("app").toString() == kApplicationId &&
                   w.value("title").toString().startsWith(QLatin1String("Parvion RIZ Avivaze"));
        });
    }

    static bool InTray(long pid)
    {
        const auto pids = g_session->TrayItemPids();
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    }

    static test::ServiceProcess* s_service;
    static TCredentialsScope* s_credentials;
    static std::string s_folder;
    static std::string s_endFolder;
    static Program* s_program;
};

test::ServiceProcess* DesktopProgram::s_service = nullptr;
TCredentialsScope* DesktopProgram::s_credentials = nullptr;
std::string DesktopProgram::s_folder;
std::string DesktopProgram::s_endFolder;
Program* DesktopProgram::s_program = nullptr;

} // namespace

// The start: without a tray the window comes up in front; with one the program waits in the
// tray. Either way the low balance notice reaches the desktop's notification service under the
// program's one name.
TEST_F(DesktopProgram, StartsInFrontOrInTheTrayAndItsNoticeReachesTheDesktop)
{
    s_program = new Program;
    s_program->Start(s_folder);
    const long pid = s_program->Pid();
    if (g_session->HasTray()) {
        EXPECT_TRUE(WaitUntil([&] { return InTray(pid); }, 60000))
            << "the icon in the tray: " << g_session->WindowFacts(0) << "\n"
            << s_program->Said().toStdString();
        EXPECT_FALSE(g_session->HasWindow(pid)) << "the window waits in the tray";
    } else {
        EXPECT_TRUE(WaitUntil([&] { return InFront(pid); }, 60000))
            << "the window in front: " << g_session->WindowFacts(0) << "\n"
            << s_program->Said().toStdString();
    }
    EXPECT_TRUE(WaitUntil([] { return HasNotice(LoadStr(51823)); }))
        << "the low balance notice at the notification service: " <<
        [] {
            std::string all;
            for (const std::string& n : g_session->Notices())
                all += n + "\n";
            return all;
        }()
        << s_program->Said().toStdString();
    Shot("01-start.png");
}

// The window's close button: with a tray the window goes into it, without one it is minimised
// (the dock still has it); the program keeps running either way.
TEST_F(DesktopProgram, ClosingTheWindowKeepsTheProgramReachable)
{
    ASSERT_NE(s_program, nullptr);
    const long pid = s_program->Pid();
    if (g_session->HasTray()) {
        // From the tray: a start without a token shows the window.
        Program second;
        second.Start(s_folder);
        EXPECT_EQ(second.EndStatus(60000), "0") << second.Said().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return g_session->HasWindow(pid); }));
    }
    ASSERT_TRUE(WaitUntil([&] { return g_session->CloseWindowOf(pid); }, 10000));
    if (g_session->HasTray())
        EXPECT_TRUE(WaitUntil([&] { return !g_session->HasWindow(pid); })) << "into the tray";
    else
        EXPECT_TRUE(WaitUntil([&] { return g_session->Minimized(pid); }))
            << "minimised: " << g_session->WindowFacts(pid) << "\n"
            << s_program->Said().right(2000).toStdString();
    Shot("02-closed.png");
    QTest::qWait(500);
    EXPECT_TRUE(s_program->Running()) << s_program->Said().toStdString();
}

// Another program's window is in front; a second start from a launcher (the launcher's
// activation token handed over) brings the window to the front. Printed beside it, what the
// desktop does for a second start with a token a plain program asked for without an input
// event, and for one without a token (from a terminal): brought forward, marked as wanting
// attention, or nothing.
TEST_F(DesktopProgram, ASecondStartBringsTheWindowToTheFront)
{
    ASSERT_NE(s_program, nullptr);
    const long pid = s_program->Pid();
    Cover cover;
    ASSERT_TRUE(cover.Ready()) << "the covering window did not come up";
    std::string table = "\n| desktop | second start | result |\n|---|---|---|\n";
    // One second start while the other program is in front; what came of it.
    const auto secondStart = [&](const char* way, const std::string& token) {
        EXPECT_TRUE(WaitUntil([&] {
            return g_session->FocusedPid() == cover.Pid() ||
                   (g_session->FocusWindowOf(cover.Pid()), false);
        })) << way
            << ": the other program in front";
        Program second;
        second.Start(s_folder, {}, token);
        EXPECT_EQ(second.EndStatus(60000), "0") << way << ": " << second.Said().toStdString();
        const bool front = WaitUntil([&] { return InFront(pid); }, 5000);
        const std::string result = front ? "brought forward"
                                   : g_session->DemandsAttention(pid)
                                       ? "marked as wanting attention"
                                       : "nothing";
        table += std::string("| ") + test::DesktopSession::Name(g_session->SessionKind()) + " | " +
                 way + " | " + result + " |\n";
        return front;
    };
    // GNOME's own launcher makes a token on the user's click; KDE gives one to the program in
    // front.
    ASSERT_TRUE(WaitUntil([&] { return g_session->FocusedPid() == cover.Pid(); }))
        << "the other program in front";
    const std::string token = Gnome() ? g_session->LauncherToken() : cover.Token();
    ASSERT_FALSE(token.empty()) << "the launcher got no token";
    const bool front =
        secondStart(Gnome() ? "the shell's launcher's token" : "the launcher's token", token);
    EXPECT_TRUE(front) << g_session->WindowFacts(0) << "\n"
                       << s_program->Said().right(2000).toStdString();
    Shot("03-second-start.png");
    if (Gnome())
        secondStart("a token without an input event", cover.Token());
    secondStart("no token (a terminal)", {});
    std::cout << table << std::flush;
}

// A message box over a dialog stands over it, as the desktop places a dialog over its parent
// (GNOME placed the program's boxes beside their dialog, below it: mutter centres only windows
// it knows as dialogs, and a Wayland window is one only when the program says so). The box:
// the question of a first start's dialog closed by its close button.
TEST_F(DesktopProgram, AMessageBoxStandsOverItsDialog)
{
    Program first;
    first.Start(test::TempDir("riz-desktop-first"));
    const auto windows = [&] {
        return QJsonDocument::fromJson(
                   QByteArray::fromStdString(g_session->WindowFacts(first.Pid())))
            .array();
    };
    // Placed: the frame has its size.
    const auto placed = [&](int count) {
        const QJsonArray all = windows();
        return all.size() == count && std::all_of(all.begin(), all.end(), [](const QJsonValue& w) {
                   return w.toObject().value("rect").toArray().at(2).toInt() > 0;
               });
    };
    ASSERT_TRUE(WaitUntil([&] { return placed(1); }, 60000))
        << "the first start's dialog: " << g_session->WindowFacts(0);
    QTest::qWait(300);
    const QJsonObject dialog = windows().at(0).toObject();
    const QJsonArray d = dialog.value("rect").toArray();
    ASSERT_EQ(d.size(), 4);
    // The question that closing the dialog asks, twice: a box shown again gets a new surface
    // (often where the last one was), and it must stand over the dialog as the first did.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the first question" : "the question asked again");
        ASSERT_TRUE(g_session->CloseWindowOf(first.Pid()));
        ASSERT_TRUE(WaitUntil([&] { return placed(2); }))
            << "the question: " << g_session->WindowFacts(0);
        QTest::qWait(300);
        QJsonObject box;
        for (const QJsonValue& w : windows())
            if (w.toObject().value("title") != dialog.value("title"))
                box = w.toObject();
        if (round == 1)
            Shot("04-box-over-its-dialog.png");
        const QJsonArray b = box.value("rect").toArray();
        ASSERT_EQ(b.size(), 4);
        const int dialogCentre = d[0].toInt() + d[2].toInt() / 2;
        const int boxCentre = b[0].toInt() + b[2].toInt() / 2;
        EXPECT_LE(std::abs(boxCentre - dialogCentre), 2) << "centred over the dialog";
        EXPECT_GE(b[1].toInt(), d[1].toInt()) << "not above the dialog";
        EXPECT_LT(b[1].toInt(), d[1].toInt() + d[3].toInt()) << "over the dialog, not beside it";
        if (round == 2 || g_session->SessionKind() != test::DesktopSession::Kind::Gnome)
            break;
        // Closed by its frame's button: the question's "Nein", the dialog stays.
        ASSERT_TRUE(
            g_session->CloseWindowTitled(first.Pid(), box.value("title").toString().toStdString()));
        ASSERT_TRUE(WaitUntil([&] { return placed(1); })) << g_session->WindowFacts(0);
        QTest::qWait(300);
    }
}

// The first program ends from its menu's "Beenden" (the developer aid chooses it) below; here
// the runs of a program of its own per way of ending: exit status 0, the tables and the INI
// file written by the program's end.
TEST_F(DesktopProgram, TheProgramEndsWithStatusZeroHoweverItIsEnded)
{
    if (s_program) {
        s_program->Signal(SIGTERM);
        EXPECT_EQ(s_program->EndStatus(), "0") << s_program->Said().right(3000).toStdString();
        delete s_program;
        s_program = nullptr;
    }
    const int runs = std::max(1, qEnvironmentVariableIntValue("RIZ_DESKTOP_END_RUNS"));
    const int perWay = qEnvironmentVariableIsSet("RIZ_DESKTOP_END_RUNS") ? runs : 2;
    const struct
    {
        const char* Way;
        int Signal; // 0: "Beenden" from the window's menu
    } ways[] = {{"Beenden", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    const std::string ini = s_endFolder + "/RIZAvivaze.ini";
    std::string table = "\n| desktop | way of ending | runs | exit statuses |\n|---|---|---|---|\n";
    for (const auto& w : ways) {
        std::map<QString, int> statuses;
        for (int i = 0; i < perWay; ++i) {
            SCOPED_TRACE(std::string(w.Way) + ", run " + std::to_string(i + 1));
            QProcessEnvironment env = DesktopEnvironmentFor(s_endFolder, {});
            if (w.Signal == 0) {
                // The developer aid shows the window, opens its menu and chooses "Beenden".
                env.insert("RIZ_AVIVAZE_SCREENSHOT_DIR",
                           QString::fromStdString(test::TempDir("riz-desktop-end-shots")));
                env.insert("RIZ_AVIVAZE_SCREENSHOT_WAIT_MS", "300");
            }
            Program p;
            // "popup": the window is shown at the start on every desktop (with a tray too).
            p.Start(s_endFolder, {"popup"}, {}, &env);
            EXPECT_TRUE(WaitUntil([&] { return InFront(p.Pid()) || !p.Running(); }, 60000) &&
                        p.Running())
                << p.Said().toStdString();
            const QDateTime shown = QDateTime::currentDateTime();
            QTest::qWait(500); // the window on the screen, as a user would see it
            if (w.Signal != 0)
                p.Signal(w.Signal);
            const QString status = p.EndStatus();
            ++statuses[status];
            EXPECT_EQ(status, QStringLiteral("0")) << p.Said().right(3000).toStdString();
            EXPECT_GE(QFileInfo(QString::fromStdString(ini)).lastModified(), shown)
                << "the INI file written at the end";
            EXPECT_FALSE(
                QFileInfo::exists(QString::fromStdString(s_endFolder + "/RIZAvivaze.lock")))
                << "the tables closed and the folder released by the program's end";
        }
        QStringList counted;
        for (const auto& [status, n] : statuses)
            counted << QStringLiteral("%1 x %2").arg(n).arg(status);
        table += "| " + std::string(test::DesktopSession::Name(g_session->SessionKind())) + " | " +
                 w.Way + " | " + std::to_string(perWay) + " | " + counted.join(", ").toStdString() +
                 " |\n";
    }
    std::cout << table << std::flush;
}

} // namespace riz
