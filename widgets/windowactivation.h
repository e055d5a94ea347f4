#pragma once

#include <string>

class QWidget;

namespace riz {

// Brings a top-level window to the front as far as the desktop allows it.
//
// On X11 the window is raised and activated. A Wayland compositor gives the focus only to a
// window that shows it an activation token (xdg-activation): the token a later start or the
// command line handed over (the one its launcher gave it in XDG_ACTIVATION_TOKEN), else one the
// tray host gave the program (Qt puts it into XDG_ACTIVATION_TOKEN), else a token the program
// asks the compositor for itself (a tray click). The compositor decides: it gives the focus,
// or marks the window as wanting attention. A window not shown yet is activated as soon as it
// is on the screen. Where the window does not become active within a second, it is marked as
// wanting attention (QApplication::alert), which is all a compositor without xdg-activation
// allows.
void ActivateWindow(QWidget* window, const std::string& token = {});

// The token the program's own launcher gave it: XDG_ACTIVATION_TOKEN, or in a Wayland session
// DESKTOP_STARTUP_ID (GLib 2.74's launchers set only that), read at start (before any thread
// starts). It stays in XDG_ACTIVATION_TOKEN for Qt's own Wayland code, which uses it when a
// window asks for activation; a DESKTOP_STARTUP_ID taken on Wayland is moved there. Take gives
// it once, and only while it is unused (still in the environment), and takes it out of the
// environment so that no program started from here inherits it.
void KeepStartActivationToken();
std::string TakeStartActivationToken();

// The launcher's token in this process's environment now (the same two variables as above),
// taken out of it ("" when none): a command's launcher's, a tray host's.
std::string TakeEnvironmentActivationToken();

// A token of the program's own from the Wayland compositor for a window on the screen (what a
// launcher asks for before it starts a program); "" elsewhere or when none is given.
std::string RequestActivationToken(QWidget* window);

// While a command of the command line that brought no activation token is at work (a script,
// a cron job), the program's windows stay where they are: none comes forward or takes the focus
// from the user's work. The instance server holds one around such a command's work.
class TWindowsStayScope final
{
public:
    TWindowsStayScope();
    ~TWindowsStayScope();
    TWindowsStayScope(const TWindowsStayScope&) = delete;
    TWindowsStayScope& operator=(const TWindowsStayScope&) = delete;
};

// Whether a window the program shows now may come forward and take the focus: always, except
// while a TWindowsStayScope holds and no window of the program is the active one (over the
// active window, a dialog moves nothing). Windows that must not come forward are not shown on
// the screen (every desktop puts a new window in front of its parent, GNOME and openbox give it
// the focus as well).
bool WindowsMayComeForward();

// Whether the window system lets the program place its own top-level windows (X11 does; a
// Wayland compositor places them itself).
bool CanPlaceTopLevelWindows();

// How the last activation went, for the trace and the tests: "x11", "token handed over",
// "tray host's token", "own token", "no xdg-activation".
const std::string& LastActivationWay();

} // namespace riz
