// The program on a real desktop: a headless Wayland compositor (sway) or an X server with a
// window manager and a notification area (Xvfb, openbox, trayer); RIZ_DESKTOP says which
// (ctest runs both). The program's own objects run in this process as in riz-avivaze (the
// main window, its start, the runner, the application object), against a riz-service; later
// starts and the command line are the real riz-avivaze. What it goes through:
//   - the start of a fresh installation: the registration through the real dialog;
//   - the window, covered by another program's window, brought to the front by a second start
//     and by "riz-avivaze send", each with the activation token its launcher got from the
//     compositor (on Wayland the only way a program may take the focus);
//   - the tray menu from the window's "Menü" button by keyboard;
//   - without a notification area (Wayland here has none; on X11 the panel ends while the
//     program runs): closing the window keeps it reachable, a later start brings it back and
//     the program ends from the window.
// RIZ_DESKTOP_SCREENSHOTS=DIR keeps pictures of the screen (docs/screenshots/wayland/).
#include "account/formnewuserormember.h"
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/trace.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "shell/appexception.h"
#include "shell/formrizavivaze.h"
#include "tests/data/dataenv.h"
#include "tests/support/desktopprogram.h"
#include "tests/support/desktopsession.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/testpaths.h"
#include "widgets/accessiblewindows.h"
#include "widgets/desktopidentity.h"
#include "widgets/menubutton.h"
#include "widgets/orvotrayicon.h"
#include "widgets/windowactivation.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <unistd.h>

namespace riz {
namespace {

test::DesktopSession* g_session = nullptr;

bool OnWayland()
{
    return g_session && g_session->SessionKind() == test::DesktopSession::Kind::Wayland;
}

// The desktop first, then the application object on it.
class DesktopEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const bool x11 = qEnvironmentVariable("RIZ_DESKTOP") == QLatin1String("x11");
        g_session = new test::DesktopSession(x11 ? test::DesktopSession::Kind::X11
                                                 : test::DesktopSession::Kind::Wayland);
        if (!g_session->Running())
            return;
        g_session->Apply();
        test::MakeProgramApplication();
    }
    // The display ends with this process (DesktopSession), not before: Qt ends a program whose
    // display goes away.
};
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

std::string Shots()
{
    return qEnvironmentVariable("RIZ_DESKTOP_SCREENSHOTS").toStdString();
}

void Shot(const char* name)
{
    if (Shots().empty())
        return;
    QTest::qWait(400); // the compositor has drawn what changed
    EXPECT_TRUE(g_session->Screenshot(Shots() + "/" + name)) << name;
}

// Another program's window over the client's, and the launcher that asks the compositor for
// activation tokens (tests/shell/desktop_cover.cpp).
class Cover final
{
public:
    // `env`: its environment (the test's own when empty).
    explicit Cover(const QProcessEnvironment& env = {})
    {
        if (!env.isEmpty())
            m_process.setProcessEnvironment(env);
        m_process.start(QString::fromStdString(test::BinaryDir() + "/tests/shell/riz_test_cover"),
                        {});
        EXPECT_TRUE(ReadLine(10000) == "ready") << "the covering window did not come up";
    }
    ~Cover()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    std::string Token()
    {
        m_process.write("token\n");
        const std::string line = ReadLine(5000);
        return line.rfind("token ", 0) == 0 ? line.substr(6) : std::string();
    }
    void Front() { m_process.write("front\n"); }
    qint64 Pid() const { return m_process.processId(); }
    // What it wrote to its standard error so far.
    QByteArray Errors() { return m_errors += m_process.readAllStandardError(); }

private:
    std::string ReadLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(50), QCoreApplication::processEvents();
        return m_process.readLine().trimmed().toStdString();
    }
    QProcess m_process;
    QByteArray m_errors;
};

class Desktop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_session->Running())
            return;
        s_service = new test::ServiceProcess();
        s_dir = test::TempDir("riz-desktop");
        s_credentials = new TCredentialsScope(std::make_unique<TFileCredentials>());
        s_loggedInDir = test::LoggedInFolder(*s_service, "bernd.desktop@example.de");
    }

    void SetUp() override
    {
        if (g_session->Unavailable())
            GTEST_SKIP() << g_session->Why();
        ASSERT_TRUE(g_session->Running()) << g_session->Why();
        ASSERT_TRUE(s_service->Running()) << s_service->Error();
        ModalHook::Clear();
        ModalHook::ClearHistory();
    }

    // The program's objects in the order of riz-avivaze's start, over a fresh installation
    // that knows the service; the start runs from the event loop as in the program.
    static void StartProgram() { s_form = test::StartProgramWindow(s_dir, *s_service); }

    // Runs the event loop until the condition holds (at most ms).
    static bool WaitUntil(const std::function<bool()>& done, int ms = 15000)
    {
        return QTest::qWaitFor(done, ms);
    }

    static bool WindowActive()
    {
        if (!s_form->isActiveWindow())
            return false;
        // On Wayland the compositor says so too: its focused window is the program's, under
        // the program's one name on the desktop.
        return !OnWayland() ||
               (g_session->FocusedPid() == getpid() && g_session->FocusedAppId() == kApplicationId);
    }

    // Starts riz-avivaze with these arguments beside the running program, as a user would
    // from a launcher that gives it a token; its exit status.
    static int RunProgram(const QStringList& args, const std::string& token, QString* out = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(s_dir));
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
        env.remove("XDG_ACTIVATION_TOKEN");
        if (!token.empty())
            env.insert("XDG_ACTIVATION_TOKEN", QString::fromStdString(token));
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), args);
        // The running program answers from this event loop.
        if (!WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000))
            p.kill();
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }

    // The other program's window in front of the program's. openbox may keep the focus on the
    // window that had it when a new one maps (its focus stealing rule): the other program then
    // asks for the focus itself, as a user's click would give it.
    static bool Covered(Cover& cover)
    {
        for (int i = 0; i < 10; ++i) {
            if (i > 0 || !OnWayland() || s_form->isActiveWindow())
                cover.Front();
            // Covered only when it stays so: an activation of the program still on its way
            // (the start's own) may come after the other window took the focus.
            if (WaitUntil([] { return !s_form->isActiveWindow(); }, 1500)) {
                QTest::qWait(400);
                if (!s_form->isActiveWindow())
                    return true;
            }
        }
        return false;
    }

    static test::ServiceProcess* s_service;
    static std::string s_dir;
    static TCredentialsScope* s_credentials;
    static TFormRIZAvivaze* s_form;
    static std::string s_loggedInDir;
};

test::ServiceProcess* Desktop::s_service = nullptr;
std::string Desktop::s_dir;
TCredentialsScope* Desktop::s_credentials = nullptr;
TFormRIZAvivaze* Desktop::s_form = nullptr;
std::string Desktop::s_loggedInDir;

} // namespace

// A fresh installation: the start asks for a profile, the user registers a new one in the
// real dialog on the desktop, and the window comes up (a new user) with the focus.
// An import that finds nothing: its progress window shows an error box and closes as soon as
// the box is answered. The dialog that asked for the import is active again, so that the keys
// of a keyboard user go somewhere.
TEST_F(Desktop, TheAskingDialogIsActiveAgainAfterAnErrorBoxOverAClosingProgressWindow)
{
    if (OnWayland())
        GTEST_SKIP() << "the compositor gives the focus back itself";
    InstallKeyboardKeys(*qApp); // as riz-avivaze does with its window preparation
    QDialog asking;
    asking.setWindowTitle(QStringLiteral("fragt"));
    auto* edit = new QLineEdit(&asking);
    edit->setMinimumWidth(300);
    asking.show();
    asking.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return asking.isActiveWindow(); }, 5000));
    // The real box, shown and answered by a key.
    const ModalHook::UnexpectedHandler unexpected = ModalHook::OnUnexpected();
    ModalHook::SetUnattended(false);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QDialog progress(&asking);
        progress.setWindowTitle(QStringLiteral("liest"));
        progress.setModal(true);
        QTimer::singleShot(0, &progress, [&progress] {
            // The box closes by Return once it has the focus, as a user answers it.
            QTimer::singleShot(500, &progress, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    QTest::keyClick(box, Qt::Key_Return);
            });
            MsgBox().Error(11701);
            progress.reject();
        });
        progress.exec();
        EXPECT_TRUE(WaitUntil([&] { return asking.isActiveWindow(); }, 3000))
            << "active: "
            << (QApplication::activeWindow()
                    ? QApplication::activeWindow()->windowTitle().toStdString()
                    : std::string("none"));
    }
    ModalHook::SetUnattended(true, unexpected);
}

TEST_F(Desktop, StartRegistersANewUserAndShowsTheWindow)
{
    DialogDriver::Push("TFormNewUserOrMember", [](QDialog& d) {
        auto& f = static_cast<TFormNewUserOrMember&>(d);
        f.RBNewUser->setChecked(true);
        f.EEmailAddress->setText(QStringLiteral("anna.desktop@example.de"));
        f.EPassword->setText(QStringLiteral("Sommer"));
        f.EPasswordConfirmation->setText(QStringLiteral("Sommer"));
        f.RBFemale->setChecked(true);
        f.EFirstName->setText(QStringLiteral("Anna"));
        f.ELastName->setText(QStringLiteral("Berg"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        Shot("01-registration-dialog.png");
        f.BtnOK->click();     // registers; the notice 30211 is answered below
        f.BtnCancel->click(); // the optional page: "Abbrechen" ends with OK
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // The welcome credits a new user is offered: not now.
    ModalHook::PushAnswer("TFormGetWelcomeCredits", QDialog::Rejected);
    StartProgram();
    ASSERT_TRUE(WaitUntil(
        [] {
            return s_form->isVisible() && DataModuleCust && !DataModuleCust->LoggedInEmail.empty();
        },
        60000));
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna.desktop@example.de");
    EXPECT_EQ(s_form->TrayPresent(), !OnWayland()) << "sway has no tray here, the X11 desktop has";
    EXPECT_TRUE(WaitUntil(WindowActive)) << "the new window has the focus";
    s_form->ShowPage(TFormRIZAvivaze::pgSMS);
    Shot("02-main-window.png");
}

// The real riz-avivaze's windows carry the program's name on the desktop as their Wayland
// application id, the desktop entry's name (before: the binary's name, which names no entry).
TEST_F(Desktop, TheProgramsWindowsCarryItsDesktopName)
{
    if (!OnWayland())
        GTEST_SKIP() << "the application id is Wayland's";
    const std::string fresh = test::TempDir("riz-desktop-name");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(fresh)); // its first start's dialog
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    program.setProcessEnvironment(env);
    program.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), {});
    ASSERT_TRUE(program.waitForStarted());
    std::string appId;
    WaitUntil([&] { return !(appId = g_session->AppIdOf(program.processId())).empty(); }, 20000);
    EXPECT_EQ(appId, kApplicationId);
    program.kill();
    program.waitForFinished();
}

// Another program's window covers the program's; a second start (from a launcher that got an
// activation token) and then "riz-avivaze send" each bring the window to the front.
TEST_F(Desktop, CoveredWindowComesToTheFrontForASecondStartAndACommand)
{
    ASSERT_NE(s_form, nullptr);
    Cover cover;
    ASSERT_TRUE(Covered(cover)) << "covered";
    if (OnWayland())
        EXPECT_EQ(g_session->FocusedPid(), cover.Pid());
    Shot("03-covered.png");

    const std::string token = cover.Token();
    if (OnWayland())
        ASSERT_FALSE(token.empty()) << "the compositor gave the launcher no token";
    QString said;
    EXPECT_EQ(RunProgram({"popup"}, token, &said), 0) << said.toStdString();
    EXPECT_TRUE(WaitUntil(WindowActive)) << "a second start brings the window to the front";
    EXPECT_EQ(LastActivationWay(), OnWayland() ? "token handed over" : "x11");
    Shot("04-raised-by-second-start.png");

    // Covered again; the command line's send, handed to the running program with its
    // launcher's token, ends with the window in front, showing what it did. (X11's launchers
    // hand no token over: a command there moves nothing, as the next test shows.)
    if (!OnWayland())
        return;
    ASSERT_TRUE(Covered(cover)) << "covered again";
    RunProgram({"send", "--json", "-t", "0172 5555555", "Bin gleich da"}, cover.Token(), &said);
    EXPECT_TRUE(said.contains("\"viaProgram\":true"))
        << "done by the running program: " << said.toStdString();
    EXPECT_TRUE(WaitUntil(WindowActive))
        << "the command brings the open window to the front: " << said.toStdString();
    Shot("05-raised-by-send.png");
}

// A command without a launcher's token (from a script) moves nothing: the covered window stays
// behind the other program's, which keeps the focus, and no window of the program comes to the
// front or takes the focus meanwhile, also not the runner's modal progress window (shown, it
// came in front of the window and took the focus: on GNOME, openbox and sway).
TEST_F(Desktop, ACommandWithoutATokenMovesNoWindow)
{
    ASSERT_NE(s_form, nullptr);
    ASSERT_TRUE(s_form->isVisible());
    Cover cover;
    ASSERT_TRUE(Covered(cover)) << "covered";
    QTest::qWait(1000); // what the desktop still does with the windows before
    ASSERT_TRUE(Covered(cover)) << "still covered";
    std::vector<std::string> focused;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* w) {
            if (w)
                focused.push_back(w->title().toStdString());
        });
    QString said;
    EXPECT_EQ(RunProgram({"send", "--balance", "--json"}, {}, &said), 0) << said.toStdString();
    QObject::disconnect(watch);
    EXPECT_TRUE(said.contains("\"viaProgram\":true")) << said.toStdString();
    EXPECT_TRUE(said.contains("\"balance\"")) << "the runner did its work: " << said.toStdString();
    QTest::qWait(500); // what the desktop would still do with a window shown last
    EXPECT_EQ(focused, std::vector<std::string>{}) << "windows of the program that took the focus";
    EXPECT_FALSE(s_form->isActiveWindow());
    if (OnWayland())
        EXPECT_EQ(g_session->FocusedPid(), cover.Pid()) << "the other program keeps the focus";
}

// The tray menu from the window, by keyboard: the "Menü" button takes the focus, opens the
// tray's own menu with Space, and the arrow keys reach its items ("Einstellungen..." here, the
// settings dialog, which Escape closes again).
TEST_F(Desktop, MenuButtonOpensTheTrayMenuByKeyboard)
{
    ASSERT_NE(s_form, nullptr);
    s_form->ShowMainWindow();
    TMenuButton* button = s_form->MenuButton();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return button->hasFocus(); }));
    QTest::keyClick(button, Qt::Key_Space);
    QMenu* menu = s_form->PopupMenu();
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->activeAction(), s_form->MenuItem("MenuItemRIZAvivaze"));
    for (int i = 0; i < 20 && menu->activeAction() != s_form->MenuItem("MenuItemSettings"); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), s_form->MenuItem("MenuItemSettings"));
    Shot("06-menu-by-keyboard.png");
    DialogDriver::Push("TFormSettings", [](QDialog& d) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        Shot("07-settings-dialog.png");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(s_form->MenuItem("MenuItemSettings")->isEnabled()) << "the dialog is closed";
}

// Without a notification area: Wayland here has none from the start; on X11 the panel ends
// while the program runs. Closing the window leaves it reachable, a later start brings it
// back, and the program ends from the window's own menu.
TEST_F(Desktop, WithoutATrayTheWindowClosesIntoTheTaskBarAndEndsFromItsMenu)
{
    ASSERT_NE(s_form, nullptr);
    if (!OnWayland()) {
        ASSERT_TRUE(s_form->TrayPresent());
        s_form->hide(); // waits in the tray
        g_session->StopTray();
        ASSERT_TRUE(WaitUntil([] { return !s_form->TrayPresent(); }))
            << "the program saw the tray go";
        EXPECT_TRUE(WaitUntil([] { return s_form->isVisible(); }))
            << "the window stands in for the tray";
        s_form->ShowMainWindow();
    }
    ASSERT_TRUE(WaitUntil(WindowActive));

    // The window's close button: on Wayland the compositor's close, on X11 the same event.
    if (OnWayland())
        ASSERT_TRUE(g_session->CloseWindowOf(getpid()));
    else
        s_form->close();
    QTest::qWait(500);
    EXPECT_TRUE(s_form->isVisible()) << "minimised, not hidden: the task bar still has it";
    Shot("08-closed-without-tray.png");

    QString said;
    EXPECT_EQ(RunProgram({}, {}, &said), 0) << said.toStdString();
    EXPECT_TRUE(WaitUntil([] { return s_form->isVisible() && !s_form->isMinimized(); }));
    EXPECT_TRUE(WaitUntil(WindowActive)) << "brought back by a later start";

    // "Beenden" from the "Menü" button by keyboard ends the program's event loop.
    QTimer::singleShot(0, s_form, [] {
        s_form->MenuButton()->setFocus();
        QTest::keyClick(s_form->MenuButton(), Qt::Key_Return);
        QMenu* menu = s_form->PopupMenu();
        for (int i = 0; i < 20 && menu->activeAction() != s_form->MenuItem("MenuItemExit"); ++i)
            QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer::singleShot(20000, s_form, [] { QCoreApplication::exit(9); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "ended from the window";
    EXPECT_FALSE(s_form->isVisible());
}

// The real riz-avivaze, in a process of its own, ends with status 0 however it is ended once
// its window was shown (on Wayland: activated through the compositor): "Beenden" from its menu,
// SIGTERM as at the session's end (systemctl --user stop, kill), SIGINT as Ctrl+C in a terminal.
// A test whose program runs in this process cannot see this: the crash came after main returned
// (on Wayland every end crashed with SIGSEGV, the activation's objects outliving the display),
// and the signals ended the process without its end (143). RIZ_DESKTOP_END_RUNS sets the runs per
// way (2 unless told); the table of exit statuses is printed.
TEST_F(Desktop, TheRealProgramEndsWithStatusZeroHoweverItIsEnded)
{
    const int runs = std::max(1, qEnvironmentVariableIntValue("RIZ_DESKTOP_END_RUNS"));
    const int perWay = qEnvironmentVariableIsSet("RIZ_DESKTOP_END_RUNS") ? runs : 2;
    const struct
    {
        const char* Way;
        int Signal; // 0: "Beenden" from the window's menu
    } ways[] = {{"Beenden", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    const std::string desktop = OnWayland() ? "sway" : "Xvfb+openbox+trayer";
    std::string table = "\n| desktop | way of ending | runs | exit statuses |\n|---|---|---|---|\n";
    for (const auto& w : ways) {
        std::map<QString, int> statuses;
        for (int i = 0; i < perWay; ++i) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(s_loggedInDir));
            env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
            env.remove("XDG_ACTIVATION_TOKEN");
            // No secret store: the remembered password is in the program's files.
            env.remove("DBUS_SESSION_BUS_ADDRESS");
            if (w.Signal == 0) {
                // The developer aid shows the window, opens its menu and chooses "Beenden".
                env.insert("RIZ_AVIVAZE_SCREENSHOT_DIR",
                           QString::fromStdString(test::TempDir("riz-desktop-end-shots")));
                env.insert("RIZ_AVIVAZE_SCREENSHOT_WAIT_MS", "300");
            }
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            // "popup": the window is shown at the start on every desktop (with a tray too).
            p.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), {"popup"});
            ASSERT_TRUE(p.waitForStarted(10000));
            QByteArray said;
            const QByteArray shown =
                OnWayland() ? "asked the compositor to activate the window" : "tray icon shown";
            const bool up = WaitUntil(
                [&] {
                    said += p.readAll();
                    return said.contains(shown) || p.state() == QProcess::NotRunning;
                },
                60000);
            EXPECT_TRUE(up && said.contains(shown)) << w.Way << ": " << said.toStdString();
            QTest::qWait(500); // the window on the screen, as a user would see it
            if (w.Signal != 0)
                ::kill(static_cast<pid_t>(p.processId()), w.Signal);
            if (!WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
                p.kill();
                p.waitForFinished(5000);
            }
            said += p.readAll();
            // Ended by a signal: Qt keeps its number as the exit code.
            const char* signal =
                p.exitStatus() == QProcess::CrashExit ? sigabbrev_np(p.exitCode()) : nullptr;
            const QString status = p.exitStatus() == QProcess::CrashExit
                                       ? QStringLiteral("SIG%1").arg(signal ? signal : "?")
                                       : QString::number(p.exitCode());
            ++statuses[status];
            EXPECT_EQ(status, QStringLiteral("0")) << w.Way << ", run " << i + 1 << ":\n"
                                                   << said.right(3000).toStdString();
        }
        QStringList counted;
        for (const auto& [status, n] : statuses)
            counted << QStringLiteral("%1 x %2").arg(n).arg(status);
        table += "| " + desktop + " | " + w.Way + " | " + std::to_string(perWay) + " | " +
                 counted.join(", ").toStdString() + " |\n";
    }
    std::cout << table << std::flush;
}

// A token the program asks the compositor for itself carries the serial of the user's last
// input event and its seat (GNOME gives a usable token only so), for the surface that had the
// input. The launcher's window (riz_test_cover, on the program's own activation code) gets a key
// from a virtual keyboard (wtype) and asks for a token; its Wayland requests are read from its
// WAYLAND_DEBUG trace. sway checks the serial (wlroots refuses one never given to the client or
// whose surface lost the keyboard focus), and the token brings a real riz-avivaze started with
// it forward. Last: Qt 6.4 takes the virtual keyboard's going for no keyboard focus, so the
// keyboard stays to the end.
TEST_F(Desktop, AnOwnTokenCarriesTheLastInputsSerialAndSeat)
{
    if (!OnWayland())
        GTEST_SKIP() << "xdg-activation is Wayland's";
    ASSERT_NE(s_form, nullptr);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DEBUG", "client");
    Cover cover(env);
    ASSERT_TRUE(Covered(cover)) << "covered";
    ASSERT_TRUE(WaitUntil([&] { return g_session->FocusedPid() == cover.Pid(); }));
    // The virtual keyboard stays while the token is asked for (a keyboard that goes takes
    // the program's focus with it), then goes.
    QProcess key;
    key.start("wtype", {"-k", "Shift_L", "-s", "20000"});
    ASSERT_TRUE(key.waitForStarted(5000)) << "wtype (scripts/install-deps.sh installs it)";
    const auto endKey = qScopeGuard([&] {
        key.kill();
        key.waitForFinished(5000);
    });
    // The key has reached the launcher's window (its release at least: the keyboard may come
    // with the key pressed).
    const QRegularExpression keyEvent(QStringLiteral(R"(wl_keyboard@\d+\.key\((\d+),)"));
    const auto keyEvents = [&] {
        int n = 0;
        for (auto it = keyEvent.globalMatch(QString::fromUtf8(cover.Errors())); it.hasNext();
             it.next())
            ++n;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return keyEvents() >= 1; }, 10000))
        << "no key reached the launcher's window: " << key.readAllStandardError().toStdString();
    const std::string token = cover.Token();
    ASSERT_FALSE(token.empty());
    const QString trace = QString::fromUtf8(cover.Errors());
    QString lastKeySerial;
    for (auto it = keyEvent.globalMatch(trace); it.hasNext();)
        lastKeySerial = it.next().captured(1);
    const QRegularExpression serial(
        QStringLiteral(R"(xdg_activation_token_v1@\d+\.set_serial\((\d+), wl_seat@\d+\))"));
    const QRegularExpressionMatch carried = serial.match(trace);
    ASSERT_TRUE(carried.hasMatch()) << "the token request carries no serial and seat";
    EXPECT_EQ(carried.captured(1), lastKeySerial) << "the serial of the last key";
    EXPECT_TRUE(trace.contains(QRegularExpression(
        QStringLiteral(R"(xdg_activation_token_v1@\d+\.set_surface\(wl_surface@\d+\))"))));

    // The launcher starts the program with the token.
    QProcess program;
    QProcessEnvironment started = QProcessEnvironment::systemEnvironment();
    started.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(s_loggedInDir));
    started.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    started.remove("DBUS_SESSION_BUS_ADDRESS"); // the password is in the program's files
    started.insert("XDG_ACTIVATION_TOKEN", QString::fromStdString(token));
    program.setProcessEnvironment(started);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), {"popup"});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return g_session->FocusedPid() == program.processId() &&
                   g_session->FocusedAppId() == kApplicationId;
        },
        30000))
        << "the token with the serial brings the window forward:\n"
        << program.readAll().right(3000).toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(30000))
        program.kill();
    program.waitForFinished(5000);
}

} // namespace riz
