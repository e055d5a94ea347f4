#pragma once

#include <map>
#include <memory>
#include <string>

class QProcess;

namespace riz::test {

// A real desktop for the tests of the program's windows: an X server of its own (Xvfb) with
// the openbox window manager and a notification area (trayer), or a headless Wayland
// compositor (sway with its headless backend, which gives the focus to a window activated with
// a valid token, as GNOME and KDE do). sway does not run as root: when the test does, sway runs
// as "nobody" in a runtime folder of its own. Stopped in the destructor.
class DesktopSession final
{
public:
    enum class Kind
    {
        X11,
        Wayland
    };

    explicit DesktopSession(Kind kind);
    ~DesktopSession();

    Kind SessionKind() const { return m_kind; }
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
    // Wayland: asks the window of that process to close, as its close button does.
    bool CloseWindowOf(long pid) const;

    // A picture of the whole screen (grim on Wayland, ImageMagick's import on X11).
    bool Screenshot(const std::string& file) const;

private:
    bool StartX11();
    bool StartWayland();
    std::string SwayTree() const;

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
    int m_displayClaim = -1; // the lock that claims the X11 display number
};

} // namespace riz::test
