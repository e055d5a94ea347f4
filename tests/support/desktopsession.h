#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace riz::test {

// A real desktop for the tests of the program's windows: an X server of its own (Xvfb) with
// the openbox window manager and a notification area (trayer), or a headless Wayland
// compositor (sway with its headless backend, which gives the focus to a window activated with
// a valid token, as GNOME and KDE do). sway does not run as root: when the test does, sway runs
// as "nobody" in a runtime folder of its own. Or Debian 12's own desktops, started by
// tools/desktop.sh (--gnome, --kde) on a session bus of their own: GNOME Shell headless (no
// tray) and KWin headless with plasmashell (a StatusNotifierItem tray). Stopped in the
// destructor (the desktops end with this process).
//
// Where the desktop's programs are missing the session is unavailable and the tests skip,
// unless the run must have them (CI set, or RIZ_DESKTOP_REQUIRED=1 as ./test.sh sets it):
// then it is a failure.
class DesktopSession final
{
public:
    enum class Kind
    {
        X11,
        Wayland, // sway
        Gnome,
        Kde
    };
    // RIZ_DESKTOP: "x11", "wayland" (sway, the default), "gnome", "kde".
    static Kind FromEnvironment();
    // "Xvfb+openbox+trayer", "sway", "GNOME Shell", "KWin+plasmashell".
    static const char* Name(Kind kind);
    // Whether this run must have every desktop (CI, RIZ_DESKTOP_REQUIRED).
    static bool Required();

    explicit DesktopSession(Kind kind);
    ~DesktopSession();

    Kind SessionKind() const { return m_kind; }
    bool OnWayland() const { return m_kind != Kind::X11; }
    // Whether the desktop has a notification area (X11's trayer, KDE's panel).
    bool HasTray() const { return m_kind == Kind::X11 || m_kind == Kind::Kde; }
    bool Running() const { return m_running; }
    // True when the session cannot run here at all (its programs are not installed); one that
    // is there but does not start is a failure.
    bool Unavailable() const { return m_unavailable; }
    const std::string& Why() const { return m_why; }

    // What a program on this desktop needs in its environment (QT_QPA_PLATFORM, DISPLAY or
    // WAYLAND_DISPLAY, XDG_RUNTIME_DIR); Apply puts it into this process's environment.
    const std::map<std::string, std::string>& Environment() const { return m_env; }
    void Apply() const;

    // X11: ends the notification area (a panel that goes while the program runs).
    void StopTray();

    // Wayland: the application id and process of the window that has the focus (sway's view
    // of it); "" and 0 when none.
    std::string FocusedAppId() const;
    long FocusedPid() const;
    // Wayland: the application id of a window of that process ("" while it has none).
    std::string AppIdOf(long pid) const;
    // Wayland: asks the window of that process to close, as its close button does (GNOME,
    // KDE: the program's main window, not its dialogs).
    bool CloseWindowOf(long pid) const;
    // GNOME: closes the process's window of that title as its frame's close button does
    // (false elsewhere, or when it has none).
    bool CloseWindowTitled(long pid, const std::string& title) const;
    // GNOME, KDE: whether that process has a window on the desktop, whether it is minimised and
    // whether it is marked as wanting attention.
    bool HasWindow(long pid) const;
    // GNOME, KDE: gives that process's window the focus, as the user's click in it does.
    bool FocusWindowOf(long pid) const;
    bool Minimized(long pid) const;
    bool DemandsAttention(long pid) const;
    // GNOME: an activation token from the shell's own launcher, as its dock and its search give
    // one to the program they start (GNOME gives the focus only for tokens made on an input
    // event; a plain client without one gets none of use).
    std::string LauncherToken() const;
    // GNOME, KDE: the notices the bus handed to the notification service and the service did
    // not refuse (the program asks for no answer), each as "application|title|text".
    std::vector<std::string> Notices() const;
    // GNOME, KDE: the windows of that process (0: all) as the desktop sees them, a JSON array
    // of {pid, app, title, focus, min, attention, rect: [x, y, width, height]} (the frame).
    std::string WindowFacts(long pid) const;
    // KDE: the StatusNotifierItems the tray's watcher knows ("service/path"), and the
    // processes that own them.
    std::vector<std::string> TrayItems() const;
    std::vector<long> TrayItemPids() const;

    // A picture of the whole screen (grim on Wayland, ImageMagick's import on X11).
    bool Screenshot(const std::string& file) const;

private:
    bool StartX11();
    bool StartWayland();
    bool StartDesktop(const char* mode);
    std::string SwayTree() const;
    // GNOME: org.gnome.Shell.Eval's answer (JSON) or "" on an error.
    std::string Eval(const std::string& js) const;
    // KDE: a KWin script whose last line hands a string to answer(...); its answer.
    std::string KWinScript(const std::string& js) const;

    Kind m_kind;
    bool m_running = false;
    bool m_unavailable = false;
    std::string m_why;
    std::string m_dir;
    std::string m_swaySocket;
    std::map<std::string, std::string> m_env;
    std::unique_ptr<QProcess> m_server; // Xvfb or sway
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_tray;
    std::unique_ptr<QProcess> m_monitor; // dbus-monitor of the notices (GNOME, KDE)
    int m_displayClaim = -1;             // the lock that claims the X11 display number
};

} // namespace riz::test
