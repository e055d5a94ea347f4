#include "tests/support/desktopsession.h"

#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace riz::test {
namespace {

bool Installed(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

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
    const QString script =
        QStringLiteral(
            "\"$@\" & c=$!; while [ -d /proc/%1 ] && kill -0 $c 2>/dev/null; do sleep 0.3; done; "
            "kill $c 2>/dev/null; sleep 1; kill -9 $c 2>/dev/null")
            .arg(getpid());
    QStringList all{"-c", script, "sh", program};
    all << args;
    p.setProgram("sh");
    p.setArguments(all);
    return p.startDetached();
}

void Stop(std::unique_ptr<QProcess>& p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
    }
}

QProcessEnvironment Plain(const std::map<std::string, std::string>& extra)
{
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin:/bin"));
    for (const auto& [k, v] : extra)
        env.insert(QString::fromStdString(k), QString::fromStdString(v));
    return env;
}

} // namespace

DesktopSession::DesktopSession(Kind kind) : m_kind(kind)
{
    m_running = kind == Kind::X11 ? StartX11() : StartWayland();
}

DesktopSession::~DesktopSession()
{
    Stop(m_tray);
    // The display server and the window manager end with this process (StartWatched).
    if (m_displayClaim >= 0)
        close(m_displayClaim);
}

bool DesktopSession::StartX11()
{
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
    for (;; ++display) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
            continue;
        const std::string claim = "/tmp/riz-desktop-display-" + std::to_string(display) + ".lock";
        const int fd = open(claim.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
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
    if (!StartWatched(
            *m_server, "Xvfb",
            {QString::fromStdString(name), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}) ||
        !WaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); },
                 10000)) {
        m_why = "Xvfb did not start on " + name;
        return false;
    }
    m_dir = TempDir("riz-x11");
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
    m_tray->start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                             "--height", "24", "--transparent", "false"});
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
        for (const std::string& path : {m_dir, run, m_dir + "/config"})
            if (chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_why = "cannot hand sway's folder to nobody";
                return false;
            }
        program = "setpriv";
        args << "--reuid=nobody"
             << "--regid=" + QString::number(nobody->pw_gid) << "--clear-groups";
    }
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
    const bool started = m_server->startDetached();
    std::string socket;
    auto find = [&] {
        for (const QFileInfo& f : QDir(QString::fromStdString(run)).entryInfoList(QDir::System)) {
            if (f.fileName().startsWith("wayland-") && !f.fileName().endsWith(".lock"))
                socket = f.absoluteFilePath().toStdString();
            if (f.fileName().startsWith("sway-ipc."))
                m_swaySocket = f.absoluteFilePath().toStdString();
        }
        return !socket.empty() && !m_swaySocket.empty();
    };
    if (!started || !WaitFor(find, 15000)) {
        std::ifstream log(m_dir + "/sway.log");
        m_why = "sway did not start: " +
                std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        return false;
    }
    // The program's own runtime folder (its instance socket).
    const std::string own = TempDir("riz-wayland-client");
    chmod(own.c_str(), 0700);
    m_env = {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", socket}, {"XDG_RUNTIME_DIR", own}};
    return true;
}

void DesktopSession::Apply() const
{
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
    msg.start("swaymsg", {"-s", QString::fromStdString(m_swaySocket), "-t", "get_tree", "-r"});
    msg.waitForFinished(5000);
    return msg.readAllStandardOutput().toStdString();
}

namespace {
// The node with "focused": true in sway's tree.
QJsonObject Focused(const QJsonObject& node)
{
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

std::string DesktopSession::FocusedAppId() const
{
    const QJsonObject f =
        Focused(QJsonDocument::fromJson(QByteArray::fromStdString(SwayTree())).object());
    return f.value("app_id").toString().toStdString();
}

namespace {
QJsonObject OfPid(const QJsonObject& node, long pid)
{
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
    const QJsonObject tree =
        QJsonDocument::fromJson(QByteArray::fromStdString(SwayTree())).object();
    return OfPid(tree, pid).value("app_id").toString().toStdString();
}

long DesktopSession::FocusedPid() const
{
    const QJsonObject f =
        Focused(QJsonDocument::fromJson(QByteArray::fromStdString(SwayTree())).object());
    return static_cast<long>(f.value("pid").toDouble());
}

bool DesktopSession::CloseWindowOf(long pid) const
{
    QProcess msg;
    msg.start("swaymsg", {"-s", QString::fromStdString(m_swaySocket),
                          QStringLiteral("[pid=%1 app_id=\"^de\\.parvion\"] kill").arg(pid)});
    return msg.waitForFinished(5000) && msg.exitCode() == 0;
}

bool DesktopSession::Screenshot(const std::string& file) const
{
    QProcess shot;
    shot.setProcessEnvironment(Plain(m_env));
    if (m_kind == Kind::Wayland) {
        // sway 1.7 gives the focus to an activated window at once (its tree says so) but draws
        // the change only with its next transaction, which a real session's next input event
        // brings; a command of its own does the same here.
        QProcess nop;
        nop.start("swaymsg", {"-s", QString::fromStdString(m_swaySocket), "nop"});
        nop.waitForFinished(5000);
        QThread::msleep(300);
        shot.start("grim", {QString::fromStdString(file)});
    } else {
        shot.start("import", {"-window", "root", QString::fromStdString(file)});
    }
    return shot.waitForFinished(15000) && shot.exitCode() == 0;
}

} // namespace riz::test
