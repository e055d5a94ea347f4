/*
 * Starts a throwaway graphical desktop for tests and asks it about windows. The desktop is one of
 * four: an Xvfb display with openbox and trayer, a headless sway, or GNOME Shell or KWin started
 * by tools/desktop.sh. The constructor picks the start by Kind and leaves in m_why the reason a
 * start failed; m_unavailable marks missing tools. Apply copies the session's variables (m_env)
 * into this process so that Qt clients connect to the desktop. Window and focus queries go through
 * sway's IPC socket on sway, and through D-Bus scripts (GNOME Shell's Eval, KWin scripting) on the
 * full desktops. Display servers are started under a shell that watches this process's pid, so
 * they end with the test process.
 */
#include "tests/support/desktopsession.h"

#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace riz::test {
namespace {

// True when the program is found on PATH.
bool Installed(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Polls every 50 ms until ready() holds or ms have passed. A final check follows, so a condition
// that came true during the last sleep still counts. Example: ms = 10000 gives about 200 polls.
bool WaitFor(const std::function<bool()>& ready, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

// Starts a program that ends when this test process does: the test never stops the display
// server itself, since Qt ends a program whose display goes away (with exit status 1).
bool StartWatched(QProcess& p, const QString& program, const QStringList& args)
{
    // The watcher starts "$@" in the background. It loops while /proc entry of this test process
    // exists and the child is alive. Then it sends TERM, waits a second and sends KILL.
    const QString script =
        QStringLiteral(
            "\"$@\" & c=$!; while [ -d /proc/%1 ] && kill -0 $c 2>/dev/null; do sleep 0.3; done; "
            "kill $c 2>/dev/null; sleep 1; kill -9 $c 2>/dev/null")
            .arg(getpid());
    // "sh" fills $0 of the script, so the program becomes $1 and "$@" is the program followed by
    // its arguments.
    QStringList all{"-c", script, "sh", program};
    all << args;
    p.setProgram("sh");
    p.setArguments(all);
    // Detached: the child is not tied to the QProcess object, whose state stays NotRunning.
    return p.startDetached();
}

void Stop(std::unique_ptr<QProcess>& p)
{
    // Nothing to do for a null pointer or a process that is not running.
    if (!p || p->state() == QProcess::NotRunning)
        return;
    // Asks politely first; kills only when the process is still there after 3 s.
    p->terminate();
    if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
    }
}

// A minimal environment: PATH (with a fallback when unset) plus the given variables. Desktop
// processes therefore do not inherit the test process's DISPLAY or bus address.
QProcessEnvironment Plain(const std::map<std::string, std::string>& extra)
{
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin:/bin"));
    for (const auto& [k, v] : extra)
        env.insert(QString::fromStdString(k), QString::fromStdString(v));
    return env;
}

// The session bus of a desktop, apart from the test process's own.
QDBusConnection DesktopBus(const std::map<std::string, std::string>& env)
{
    // Without DBUS_SESSION_BUS_ADDRESS in env, the address is empty.
    const auto address = env.find("DBUS_SESSION_BUS_ADDRESS");
    const QString a = address == env.end() ? QString() : QString::fromStdString(address->second);
    // The connection name contains the address, so repeated calls for one desktop reuse the same
    // named connection.
    return QDBusConnection::connectToBus(a, QStringLiteral("riz-desktop-") + a);
}

// Takes the answers of KWin's scripts (callDBus from the script to this connection).
class ScriptAnswers final : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    // Handles only "Answer"; other members return false and are left to the bus. The first
    // argument is the script's name and the second its text. A later answer under the same name
    // replaces the earlier one.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Answer"))
            return false;
        if (!message.arguments().isEmpty())
            m_answers[message.arguments().value(0).toString()] =
                message.arguments().value(1).toString();
        // The reply lets the script's callDBus call complete.
        connection.send(message.createReply());
        return true;
    }
    // Keyed by the script name that KWinScript makes ("riz-test-1", "riz-test-2", ...).
    std::map<QString, QString> m_answers;
};

} // namespace

DesktopSession::Kind DesktopSession::FromEnvironment()
{
    // Any value other than x11, gnome or kde, including an unset variable, selects sway.
    const QString name = qEnvironmentVariable("RIZ_DESKTOP");
    if (name == QLatin1String("x11"))
        return Kind::X11;
    if (name == QLatin1String("gnome"))
        return Kind::Gnome;
    if (name == QLatin1String("kde"))
        return Kind::Kde;
    return Kind::Wayland;
}

const char* DesktopSession::Name(Kind kind)
{
    switch (kind) {
    case Kind::X11:
        return "Xvfb+openbox+trayer";
    case Kind::Wayland:
        return "sway";
    case Kind::Gnome:
        return "GNOME Shell";
    case Kind::Kde:
        return "KWin+plasmashell";
    }
    return "?";
}

bool DesktopSession::Required()
{
    // Required when CI is set to anything non-empty, or when RIZ_DESKTOP_REQUIRED is exactly "1".
    return !qEnvironmentVariable("CI").isEmpty() ||
           qEnvironmentVariable("RIZ_DESKTOP_REQUIRED") == QLatin1String("1");
}

DesktopSession::DesktopSession(Kind kind) : m_kind(kind)
{
    // Each start sets m_why when it fails, and sets m_unavailable only for missing tools.
    switch (kind) {
    case Kind::X11:
        m_running = StartX11();
        break;
    case Kind::Wayland:
        m_running = StartWayland();
        break;
    case Kind::Gnome:
        m_running = StartDesktop("gnome");
        break;
    case Kind::Kde:
        m_running = StartDesktop("kde");
        break;
    }
    // A run that must have the desktops (CI installs them) fails instead of skipping.
    if (m_unavailable && Required()) {
        // Clearing m_unavailable turns a skip into a failure; the reason is extended to say why.
        m_unavailable = false;
        m_why += " - this run must have every desktop (CI or RIZ_DESKTOP_REQUIRED=1)";
    }
}

DesktopSession::~DesktopSession()
{
    // Of the processes made here, only the tray and the notice monitor are attached children; the
    // others were started detached.
    Stop(m_tray);
    Stop(m_monitor);
    // The display server and the window manager end with this process (StartWatched).
    if (m_displayClaim >= 0)
        close(m_displayClaim);
}

bool DesktopSession::StartX11()
{
    // import is checked here because Screenshot uses it on this desktop.
    for (const char* p : {"Xvfb", "openbox", "trayer", "import"}) {
        if (!Installed(p)) {
            m_why = std::string(p) + " is not installed (scripts/install-deps.sh installs it)";
            m_unavailable = true;
            return false;
        }
    }
    // A free display number, claimed by a lock of this process: two desktop tests that ctest
    // runs at once saw the same number free, and the second used the first one's server.
    int display = 137;
    // Counts up from 137. A number is passed over when its X lock or socket exists, or when
    // another process holds the claim file's lock. Example: :137's socket exists and 138's claim
    // is locked elsewhere, so 139 is taken. A failed open also moves on.
    for (;; ++display) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
            continue;
        const std::string claim = "/tmp/riz-desktop-display-" + std::to_string(display) + ".lock";
        const int fd = open(claim.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        // LOCK_NB makes a held claim move to the next number instead of blocking.
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_displayClaim = fd; // held until this session ends
            break;
        }
        if (fd >= 0)
            close(fd);
    }
    const std::string name = ":" + std::to_string(display);
    m_server = std::make_unique<QProcess>();
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // Waits up to 10 s for the display's socket file to appear.
    if (!StartWatched(
            *m_server, "Xvfb",
            {QString::fromStdString(name), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}) ||
        !WaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); },
                 10000)) {
        m_why = "Xvfb did not start on " + name;
        return false;
    }
    m_dir = TempDir("riz-x11");
    // Qt expects a runtime folder that only its owner can reach.
    chmod(m_dir.c_str(), 0700);
    m_env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name}, {"XDG_RUNTIME_DIR", m_dir}};
    const QProcessEnvironment env = Plain(m_env);
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    const bool openbox = StartWatched(*m_windowManager, "openbox", {"--sm-disable"});
    m_tray = std::make_unique<QProcess>();
    m_tray->setProcessEnvironment(env);
    // Started as an attached child rather than through the watcher, so the destructor and StopTray
    // can end it.
    m_tray->start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                             "--height", "24", "--transparent", "false"});
    // Only trayer's start is awaited; openbox counts as started once its watcher shell is
    // launched.
    if (!openbox || !m_tray->waitForStarted(5000)) {
        m_why = "openbox or trayer did not start";
        return false;
    }
    QThread::msleep(500); // openbox and the tray take their selections
    return true;
}

bool DesktopSession::StartWayland()
{
    for (const char* p : {"sway", "swaymsg", "grim"}) {
        if (!Installed(p)) {
            m_why = std::string(p) + " is not installed (scripts/install-deps.sh installs it)";
            m_unavailable = true;
            return false;
        }
    }
    // As root, sway runs as nobody, who must reach its folder: under /tmp itself rather than
    // a TMPDIR of root's; the folder is then nobody's and goes with sway.
    m_dir = geteuid() == 0 ? std::string("/tmp/riz-sway-XXXXXX") : TempDir("riz-sway");
    if (geteuid() == 0 && !mkdtemp(m_dir.data())) {
        m_why = "cannot make a folder for sway in /tmp";
        return false;
    }
    const std::string run = m_dir + "/run";
    // sway's XDG_RUNTIME_DIR, where its Wayland socket and IPC socket appear.
    mkdir(run.c_str(), 0700);
    std::ofstream(m_dir + "/config")
        << "xwayland disable\n"
           // Focus for a window activated with a valid token, as GNOME and KDE give it.
           "focus_on_window_activation focus\n"
           "output HEADLESS-1 resolution 1024x768 position 0,0 background #3a6ea5 solid_color\n"
           "default_border normal\n"
           // Windows as tabs: the one in front covers the others, as on a desktop where
           // windows overlap. sway floats a window of a fixed size (the program's main
           // window) above all tabs; this one takes part in the tabs.
           "workspace_layout tabbed\n"
           "for_window [app_id=\"^de\\.parvion\\.RIZAvivaze$\" title=\"^Parvion RIZ Avivaze  $\"] "
           "floating disable\n";
    // Readable by the user sway runs as.
    chmod(m_dir.c_str(), 0755);
    chmod((m_dir + "/config").c_str(), 0644);
    QStringList args;
    QString program = "sway";
    if (geteuid() == 0) {
        // sway refuses to run as root: as nobody, in a runtime folder of its own.
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            m_why = "there is no user 'nobody' to run sway as";
            return false;
        }
        // The folder, the run folder and the config all go to nobody; a failure on any of them
        // ends the start.
        for (const std::string& path : {m_dir, run, m_dir + "/config"})
            if (chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_why = "cannot hand sway's folder to nobody";
                return false;
            }
        program = "setpriv";
        // setpriv switches to nobody's uid and gid and drops the supplementary groups before
        // running sh.
        args << "--reuid=nobody"
             << "--regid=" + QString::number(nobody->pw_gid) << "--clear-groups";
    }
    // The same watcher as StartWatched, written inline with the config path as $1. As root it also
    // removes the config's folder (m_dir) once sway has ended, since that folder is nobody's;
    // otherwise ":" does nothing.
    args << "sh"
         << "-c"
         << QStringLiteral("sway -c \"$1\" & c=$!; while [ -d /proc/%1 ] && kill -0 $c "
                           "2>/dev/null; do sleep 0.3; done; kill $c 2>/dev/null; sleep 1; %2")
                .arg(getpid())
                .arg(geteuid() == 0 ? QStringLiteral("rm -rf \"$(dirname \"$1\")\"")
                                    : QStringLiteral(":"))
         << "sh" << QString::fromStdString(m_dir + "/config");
    if (program == "sway")
        program = args.takeFirst(); // "sh", run as this user
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(Plain({{"XDG_RUNTIME_DIR", run},
                                           {"HOME", m_dir},
                                           {"WLR_BACKENDS", "headless"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"WLR_HEADLESS_OUTPUTS", "1"}}));
    m_server->setStandardOutputFile(QString::fromStdString(m_dir + "/sway.log"));
    m_server->setStandardErrorFile(QString::fromStdString(m_dir + "/sway.log"));
    m_server->setProgram(program);
    m_server->setArguments(args);
    // Detached, with sway's output going to sway.log, which is also read when sway does not come
    // up.
    const bool started = m_server->startDetached();
    std::string socket;
    auto find = [&] {
        // QDir::System is needed to list socket files. Both sockets have to appear: a wayland-N
        // that is not its .lock file, and sway-ipc.*.
        for (const QFileInfo& f : QDir(QString::fromStdString(run)).entryInfoList(QDir::System)) {
            if (f.fileName().startsWith("wayland-") && !f.fileName().endsWith(".lock"))
                socket = f.absoluteFilePath().toStdString();
            if (f.fileName().startsWith("sway-ipc."))
                m_swaySocket = f.absoluteFilePath().toStdString();
        }
        return !socket.empty() && !m_swaySocket.empty();
    };
    // Waits up to 15 s; on failure the reason includes the whole sway.log.
    if (!started || !WaitFor(find, 15000)) {
        std::ifstream log(m_dir + "/sway.log");
        m_why = "sway did not start: " +
                std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        return false;
    }
    // The program's own runtime folder (its instance socket).
    const std::string own = TempDir("riz-wayland-client");
    // Kept apart from sway's runtime folder, and private as Qt expects.
    chmod(own.c_str(), 0700);
    // WAYLAND_DISPLAY is set to the socket's absolute path.
    m_env = {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", socket}, {"XDG_RUNTIME_DIR", own}};
    return true;
}

void DesktopSession::Apply() const
{
    // Both are cleared first, so a display variable from the test's own environment cannot outlast
    // one the session does not set. Example: on sway, m_env has no DISPLAY.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    for (const auto& [k, v] : m_env)
        qputenv(k.c_str(), QByteArray::fromStdString(v));
}

void DesktopSession::StopTray()
{
    Stop(m_tray);
}

std::string DesktopSession::SwayTree() const
{
    QProcess msg;
    // sway's raw JSON tree. Empty output when swaymsg fails or takes more than 5 s.
    msg.start("swaymsg", {"-s", QString::fromStdString(m_swaySocket), "-t", "get_tree", "-r"});
    msg.waitForFinished(5000);
    return msg.readAllStandardOutput().toStdString();
}

namespace {
// The node with "focused": true in sway's tree.
QJsonObject Focused(const QJsonObject& node)
{
    // Depth first, through tiled children and then floating ones. Returns the first focused node,
    // or an empty object when there is none.
    if (node.value("focused").toBool())
        return node;
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(key).toArray()) {
            const QJsonObject found = Focused(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}
} // namespace

namespace {
QJsonObject FocusedOf(const QJsonArray& windows)
{
    // The first entry with focus true in a WindowFacts list, or an empty object.
    for (const QJsonValue& w : windows)
        if (w.toObject().value("focus").toBool())
            return w.toObject();
    return {};
}
QJsonArray WindowList(const std::string& facts)
{
    // An empty array when the text is not a JSON array, as with the empty string a failed Eval
    // returns.
    return QJsonDocument::fromJson(QByteArray::fromStdString(facts)).array();
}
} // namespace

std::string DesktopSession::FocusedAppId() const
{
    // On GNOME and KDE, WindowFacts(0) lists every window (0 means no pid filter); every other
    // kind reads sway's tree.
    if (m_kind == Kind::Gnome || m_kind == Kind::Kde)
        return FocusedOf(WindowList(WindowFacts(0))).value("app").toString().toStdString();
    const QJsonObject f =
        Focused(QJsonDocument::fromJson(QByteArray::fromStdString(SwayTree())).object());
    return f.value("app_id").toString().toStdString();
}

namespace {
QJsonObject OfPid(const QJsonObject& node, long pid)
{
    // A node counts only when it also has an app_id, which passes over containers that carry no
    // app_id.
    if (static_cast<long>(node.value("pid").toDouble()) == pid && node.contains("app_id"))
        return node;
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(key).toArray()) {
            const QJsonObject found = OfPid(child.toObject(), pid);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}
} // namespace

std::string DesktopSession::AppIdOf(long pid) const
{
    if (m_kind == Kind::Gnome || m_kind == Kind::Kde) {
        // The first window of that pid with a non-empty app; empty when there is none.
        for (const QJsonValue& w : WindowList(WindowFacts(pid)))
            if (!w.toObject().value("app").toString().isEmpty())
                return w.toObject().value("app").toString().toStdString();
        return {};
    }
    const QJsonObject tree =
        QJsonDocument::fromJson(QByteArray::fromStdString(SwayTree())).object();
    return OfPid(tree, pid).value("app_id").toString().toStdString();
}

long DesktopSession::FocusedPid() const
{
    // The value is 0 when no window has the focus, because a missing "pid" reads as 0.
    if (m_kind == Kind::Gnome || m_kind == Kind::Kde)
        return static_cast<long>(FocusedOf(WindowList(WindowFacts(0))).value("pid").toDouble());
    const QJsonObject f =
        Focused(QJsonDocument::fromJson(QByteArray::fromStdString(SwayTree())).object());
    return static_cast<long>(f.value("pid").toDouble());
}

bool DesktopSession::CloseWindowOf(long pid) const
{
    const std::string p = std::to_string(pid);
    if (m_kind == Kind::Gnome)
        return Eval("global.get_window_actors().map(a => a.meta_window).filter(w => "
                    "w.get_pid() === " +
                    p +
                    " && w.get_wm_class() === 'de.parvion.RIZAvivaze' && "
                    "(w.get_title() || '').startsWith('Parvion RIZ Avivaze')).map(w => "
                    "w.delete(global.get_current_time())).length > 0") == "true";
    if (m_kind == Kind::Kde)
        return KWinScript("var n = 0; workspace.clientList().forEach(function (c) { if (c.pid "
                          "=== " +
                          p +
                          " && c.desktopFileName === 'de.parvion.RIZAvivaze' && "
                          "c.caption.indexOf('Parvion RIZ Avivaze') === 0) { "
                          "c.closeWindow(); ++n; } }); answer(n > 0);") == "true";
    QProcess msg;
    // sway's kill, restricted by criteria to the pid and the app_id prefix; success means swaymsg
    // exited with 0 within 5 s.
    msg.start("swaymsg", {"-s", QString::fromStdString(m_swaySocket),
                          QStringLiteral("[pid=%1 app_id=\"^de\\.parvion\"] kill").arg(pid)});
    return msg.waitForFinished(5000) && msg.exitCode() == 0;
}

bool DesktopSession::CloseWindowTitled(long pid, const std::string& title) const
{
    // Only GNOME supports this; every other kind returns false.
    if (m_kind != Kind::Gnome)
        return false;
    // Serialising a one-element JSON array and dropping its brackets gives a quoted, escaped JS
    // string. Example: Hallo "X" becomes ["Hallo \"X\""], which becomes "Hallo \"X\"".
    const QByteArray quoted =
        QJsonDocument(QJsonArray{QString::fromStdString(title)}).toJson(QJsonDocument::Compact);
    return Eval("global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() === " +
                std::to_string(pid) +
                " && w.get_title() === " + quoted.mid(1, quoted.size() - 2).toStdString() +
                ").map(w => w.delete(global.get_current_time())).length > 0") == "true";
}

bool DesktopSession::Screenshot(const std::string& file) const
{
    QProcess shot;
    // Used only by the grim and import branches; the D-Bus branches go through DesktopBus instead.
    shot.setProcessEnvironment(Plain(m_env));
    if (m_kind == Kind::Gnome) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
            "org.gnome.Shell.Screenshot", "Screenshot");
        // The arguments are include cursor, flash and file name; the first value of the reply
        // reports success.
        call << false << false << QString::fromStdString(file);
        const QDBusMessage reply = DesktopBus(m_env).call(call, QDBus::Block, 15000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().at(0).toBool();
    }
    if (m_kind == Kind::Kde) {
        // KWin hands the picture's pixels over a pipe, its size and format in the answer.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2",
                                           "org.kde.KWin.ScreenShot2", "CaptureActiveScreen");
        // The write end of the pipe is passed to KWin as a file descriptor argument.
        call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        QDBusPendingCall pending = DesktopBus(m_env).asyncCall(call, 15000);
        // Closes this process's copy of the write end once the call has been sent.
        close(fds[1]);
        // The answer comes first, then the pixels (the call keeps its end of the pipe open:
        // read what the answer says, not up to the pipe's end).
        pending.waitForFinished();
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qWarning("KWin's screenshot: %s", qPrintable(reply.errorMessage()));
            close(fds[0]);
            return false;
        }
        const QVariantMap facts =
            qdbus_cast<QVariantMap>(reply.arguments().at(0).value<QDBusArgument>());
        const int width = facts.value("width").toInt();
        const int height = facts.value("height").toInt();
        const int stride = facts.value("stride").toInt();
        QByteArray pixels;
        // Reads until stride × height bytes have arrived, or until end of file or an error.
        // Example: 1024×768 with stride 4096 needs 3145728 bytes. A shorter result returns false.
        const qsizetype size = qsizetype(stride) * height;
        char buffer[65536];
        for (ssize_t n; pixels.size() < size && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            pixels.append(buffer, n);
        close(fds[0]);
        if (width <= 0 || height <= 0 || pixels.size() < size)
            return false;
        // The answer's integer format is used directly as a QImage::Format.
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height,
                           stride, static_cast<QImage::Format>(facts.value("format").toInt()));
        return image.save(QString::fromStdString(file));
    }
    if (m_kind == Kind::Wayland) {
        // sway 1.7 gives the focus to an activated window at once (its tree says so) but draws
        // the change only with its next transaction, which a real session's next input event
        // brings; a command of its own does the same here.
        QProcess nop;
        nop.start("swaymsg", {"-s", QString::fromStdString(m_swaySocket), "nop"});
        nop.waitForFinished(5000);
        // Gives sway time to draw after the nop.
        QThread::msleep(300);
        shot.start("grim", {QString::fromStdString(file)});
    } else {
        // X11: import captures the root window.
        shot.start("import", {"-window", "root", QString::fromStdString(file)});
    }
    // Waits up to 15 s for grim or import; success requires exit code 0.
    return shot.waitForFinished(15000) && shot.exitCode() == 0;
}

// --- GNOME Shell and KWin, started by tools/desktop.sh -----------------------------------------

bool DesktopSession::StartDesktop(const char* mode)
{
    // Any mode other than "gnome" starts KWin with plasmashell.
    const bool gnome = std::string(mode) == "gnome";
    const std::vector<const char*> needed =
        gnome ? std::vector<const char*>{"gnome-shell", "gjs", "dbus-run-session", "gdbus",
                                         "dbus-monitor"}
              : std::vector<const char*>{"kwin_wayland",     "kded5", "plasmashell",
                                         "dbus-run-session", "gdbus", "dbus-monitor"};
    for (const char* p : needed) {
        if (!Installed(p)) {
            m_why = std::string(p) + " is not installed (scripts/install-deps.sh installs it)";
            m_unavailable = true;
            return false;
        }
    }
    m_dir = TempDir(std::string("riz-") + mode);
    const std::string envFile = m_dir + "/env";
    // The desktop lives as long as this process: the command it runs waits for its end.
    const QString wait = QStringLiteral("env > \"$1.part\" && mv \"$1.part\" \"$1\"; "
                                        "while [ -d /proc/%1 ]; do sleep 0.3; done")
                             .arg(getpid());
    QProcess desktop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that desktop.sh sets up its own display and bus instead of joining the test's.
    for (const char* k : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                          "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        env.remove(k);
    env.insert("RIZ_DESKTOP_LOG", QString::fromStdString(m_dir + "/desktop.log"));
    desktop.setProcessEnvironment(env);
    desktop.setStandardOutputFile(QString::fromStdString(m_dir + "/desktop.out"));
    desktop.setStandardErrorFile(QString::fromStdString(m_dir + "/desktop.out"));
    desktop.setProgram(QString::fromStdString(SourceDir() + "/tools/desktop.sh"));
    // desktop.sh gets the mode, then the command to run inside the desktop: sh -c with the wait
    // script and envFile as $1.
    desktop.setArguments({QStringLiteral("--%1").arg(mode), "sh", "-c", wait, "sh",
                          QString::fromStdString(envFile)});
    // Starting a full desktop may take up to 2 minutes.
    if (!desktop.startDetached() ||
        !WaitFor([&] { return QFile::exists(QString::fromStdString(envFile)); }, 120000)) {
        std::ifstream out(m_dir + "/desktop.out");
        m_why = std::string(Name(m_kind)) + " did not start (tools/desktop.sh --" + mode + "): " +
                std::string(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
        return false;
    }
    QFile file(QString::fromStdString(envFile));
    file.open(QIODevice::ReadOnly);
    std::map<std::string, std::string> all;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // KEY=VALUE lines; a line without '=' or starting with it is skipped, and the value keeps
        // any further '='.
        const int eq = line.indexOf('=');
        if (eq > 0)
            all[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    // Only these variables pass into m_env.
    for (const char* k : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                          "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
        if (all.count(k))
            m_env[k] = all[k];
    // What the notification service is handed, and what it refuses.
    m_monitor = std::make_unique<QProcess>();
    m_monitor->setProcessEnvironment(Plain(m_env));
    m_monitor->setStandardOutputFile(QString::fromStdString(m_dir + "/notices.log"));
    // Line by line (stdbuf): dbus-monitor writes into a file in blocks otherwise.
    m_monitor->start("stdbuf", {"-oL", "dbus-monitor", "--session",
                                "type='method_call',member='Notify'", "type='error'"});
    m_monitor->waitForStarted(5000);
    // A start counts only when both the Wayland socket and the session bus address were found.
    return m_env.count("WAYLAND_DISPLAY") && m_env.count("DBUS_SESSION_BUS_ADDRESS");
}

std::string DesktopSession::Eval(const std::string& js) const
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                       "org.gnome.Shell", "Eval");
    call << QString::fromStdString(js);
    // Eval answers with a success flag and the result as JSON text (for example "true"). A failure
    // or a timeout after 10 s gives an empty string.
    const QDBusMessage reply = DesktopBus(m_env).call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2 ||
        !reply.arguments().at(0).toBool())
        return {};
    return reply.arguments().at(1).toString().toStdString();
}

std::string DesktopSession::KWinScript(const std::string& js) const
{
    // Static: the answer object is registered at most once per process, on the bus of the first
    // call. The counter keeps script names unique across calls.
    static ScriptAnswers* answers = nullptr;
    static int number = 0;
    QDBusConnection bus = DesktopBus(m_env);
    if (!answers) {
        answers = new ScriptAnswers;
        bus.registerVirtualObject("/riz/answers", answers);
    }
    // One name per call, such as riz-test-3; it names both the script file and its key in the
    // answers.
    const QString name = QStringLiteral("riz-test-%1").arg(++number);
    const QString path = QString::fromStdString(m_dir) + "/" + name + ".js";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Prepends an answer() function that calls back this connection's unique bus name at
        // /riz/answers with the script's name and text.
        f.write(QStringLiteral("function answer(text) { callDBus(\"%1\", \"/riz/answers\", "
                               "\"riz.Answers\", \"Answer\", \"%2\", String(text)); }\n")
                    .arg(bus.baseService(), name)
                    .toUtf8() +
                QByteArray::fromStdString(js));
    }
    auto scripting = [&](const char* method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting",
                                                           "org.kde.kwin.Scripting", method);
        call.setArguments(args);
        return bus.call(call, QDBus::Block, 10000);
    };
    scripting("loadScript", {path, name});
    scripting("start", {});
    QDeadlineTimer deadline(10000);
    // Processes events for up to 10 s so that the Answer call can reach the virtual object.
    while (!answers->m_answers.count(name) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Unloaded whether or not an answer came; the result is empty when none arrived in time.
    scripting("unloadScript", {name});
    const auto found = answers->m_answers.find(name);
    return found == answers->m_answers.end() ? std::string() : found->second.toStdString();
}

std::string DesktopSession::WindowFacts(long pid) const
{
    // A pid of 0 lists every window; otherwise only that pid's windows.
    const std::string filter = pid ? "w.pid === " + std::to_string(pid) : "true";
    if (m_kind == Kind::Gnome)
        return Eval("global.get_window_actors().map(a => a.meta_window).map(w => ({pid: "
                    "w.get_pid(), app: w.get_wm_class() || '', title: w.get_title() || '', "
                    "focus: w.has_focus(), min: w.minimized, attention: w.demands_attention "
                    "|| w.urgent, rect: (r => [r.x, r.y, r.width, r.height])(w.get_frame_rect())"
                    "})).filter(w => " +
                    filter + ")");
    if (m_kind == Kind::Kde)
        return KWinScript(
            "answer(JSON.stringify(workspace.clientList().map(function (c) { "
            "return {pid: c.pid, app: c.desktopFileName || c.resourceClass, "
            "title: c.caption, focus: c.active, min: c.minimized, "
            "attention: c.demandsAttention, rect: [c.frameGeometry.x, c.frameGeometry.y, "
            "c.frameGeometry.width, c.frameGeometry.height]}; })"
            ".filter(function (w) { return " +
            filter + "; })));");
    // No window list for the other kinds, so HasWindow, Minimized and DemandsAttention find
    // nothing there.
    return {};
}

bool DesktopSession::HasWindow(long pid) const
{
    return !WindowList(WindowFacts(pid)).isEmpty();
}

bool DesktopSession::FocusWindowOf(long pid) const
{
    const std::string p = std::to_string(pid);
    if (m_kind == Kind::Gnome)
        return Eval("global.get_window_actors().map(a => a.meta_window).filter(w => "
                    "w.get_pid() === " +
                    p + ").map(w => w.activate(global.get_current_time())).length > 0") == "true";
    if (m_kind == Kind::Kde)
        return KWinScript("var n = 0; workspace.clientList().forEach(function (c) { if (c.pid "
                          "=== " +
                          p + ") { workspace.activeClient = c; ++n; } }); answer(n > 0);") ==
               "true";
    // Only GNOME and KDE can focus a window here.
    return false;
}

bool DesktopSession::Minimized(long pid) const
{
    const QJsonArray windows = WindowList(WindowFacts(pid));
    // True when any window of the pid is minimised.
    return std::any_of(windows.begin(), windows.end(),
                       [](const QJsonValue& w) { return w.toObject().value("min").toBool(); });
}

bool DesktopSession::DemandsAttention(long pid) const
{
    const QJsonArray windows = WindowList(WindowFacts(pid));
    return std::any_of(windows.begin(), windows.end(), [](const QJsonValue& w) {
        return w.toObject().value("attention").toBool();
    });
}

std::string DesktopSession::LauncherToken() const
{
    // Only GNOME makes a launch token; the other kinds return an empty string.
    if (m_kind != Kind::Gnome)
        return {};
    const std::string token =
        Eval("global.create_app_launch_context(global.display.get_current_time_roundtrip(), -1)"
             ".get_startup_notify_id(Gio.AppInfo.create_from_commandline('riz-avivaze', "
             "'RIZ Avivaze', Gio.AppInfoCreateFlags.NONE), [])");
    // A JSON string.
    return QJsonDocument::fromJson("[" + QByteArray::fromStdString(token) + "]")
        .array()
        .at(0)
        .toString()
        .toStdString();
}

std::vector<std::string> DesktopSession::Notices() const
{
    // dbus-monitor's blocks: a header line, then the arguments indented by three spaces (a
    // string may run over several lines).
    QFile log(QString::fromStdString(m_dir + "/notices.log"));
    // No log means no notices.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    struct Call
    {
        QString Sender, Serial;
        QStringList Strings;
    };
    std::vector<Call> calls;
    std::vector<std::pair<QString, QString>> refused; // destination, reply serial
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
    // The value after " key=", up to the next space or ';'. Example: "sender=:1.42 -> ..." gives
    // ":1.42"; the result is empty when the key is missing.
    auto field = [](const QString& line, const QString& key) {
        const int at = line.indexOf(" " + key + "=");
        if (at < 0)
            return QString();
        const int from = at + key.size() + 2;
        const int end = line.indexOf(QRegularExpression("[ ;]"), from);
        return line.mid(from, end < 0 ? -1 : end - from);
    };
    Call* current = nullptr;
    QString pending;
    for (const QString& line : lines) {
        // Continues a string that spans lines until a line ends with its closing quote.
        if (current && !pending.isNull()) { // a string's next line
            pending += "\n" + line;
            if (pending.endsWith('"')) {
                current->Strings << pending.chopped(1);
                pending = QString();
            }
            continue;
        }
        // An unindented line starts a new block, either a Notify call or an error; any other block
        // ends the current call.
        if (!line.startsWith(' ')) {
            current = nullptr;
            if (line.startsWith("method call") && line.contains("member=Notify")) {
                calls.push_back({field(line, "sender"), field(line, "serial"), {}});
                current = &calls.back();
            } else if (line.startsWith("error")) {
                refused.emplace_back(field(line, "destination"), field(line, "reply_serial"));
            }
            continue;
        }
        if (!current)
            continue;
        if (!line.startsWith("   string \""))
            continue;
        // Drops the 11 characters of the three spaces, "string" and the opening quote.
        pending = line.mid(11);
        if (pending.endsWith('"')) {
            current->Strings << pending.chopped(1);
            pending = QString();
        }
    }
    std::vector<std::string> notices;
    for (const Call& c : calls) {
        // A call was taken unless an error's destination equals its sender and that error's
        // reply_serial equals its serial.
        const bool taken = std::none_of(refused.begin(), refused.end(), [&](const auto& a) {
            return a.first == c.Sender && a.second == c.Serial;
        });
        // Notify's strings are app name, icon, summary and body, so a notice is
        // "app|summary|body". A call with fewer than four strings is skipped.
        if (taken && c.Strings.size() >= 4)
            notices.push_back(
                (c.Strings[0] + "|" + c.Strings[2] + "|" + c.Strings[3]).toStdString());
    }
    return notices;
}

std::vector<std::string> DesktopSession::TrayItems() const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Properties", "Get");
    call << QStringLiteral("org.kde.StatusNotifierWatcher")
         << QStringLiteral("RegisteredStatusNotifierItems");
    // Asks the tray watcher for its registered items; the list is empty when there is no watcher
    // or it does not answer within 5 s.
    const QDBusMessage reply = DesktopBus(m_env).call(call, QDBus::Block, 5000);
    std::vector<std::string> items;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        for (const QString& item :
             qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toStringList())
            items.push_back(item.toStdString());
    return items;
}

std::vector<long> DesktopSession::TrayItemPids() const
{
    std::vector<long> pids;
    for (const std::string& item : TrayItems()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        // An item reads "bus name/path", and its bus name is asked for its process. Example:
        // ":1.50/StatusNotifierItem" asks for ":1.50". Items that fail are skipped, so there may
        // be fewer pids than items.
        call << QString::fromStdString(item.substr(0, item.find('/')));
        const QDBusMessage reply = DesktopBus(m_env).call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            pids.push_back(static_cast<long>(reply.arguments().at(0).toUInt()));
    }
    return pids;
}

} // namespace riz::test
