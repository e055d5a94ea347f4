#include "widgets/windowactivation.h"

#include "platform/trace.h"
#include "widgets/desktopintegration.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <utility>

namespace riz {
namespace {

std::string g_startToken;
std::string g_lastWay;

bool OnWayland()
{
    return TDesktopIntegration::OnWayland();
}

// Marks the window as wanting attention when the desktop did not give it the focus.
void AlertUnlessActive(QWidget* window)
{
    QPointer<QWidget> w(window);
    QTimer::singleShot(1000, window, [w] {
        if (!w || !w->isVisible() || w->isActiveWindow())
            return;
        Trace("the desktop did not give the window the focus: marked as wanting attention");
        QApplication::alert(w);
    });
}

void ActivateOnWayland(QWidget* window, std::string token, const std::string& way)
{
    g_lastWay = way;
    TDesktopIntegration& desktop = TDesktopIntegration::Get();
    if (!desktop.CanActivateOnWayland()) {
        g_lastWay = "no xdg-activation";
        Trace("the compositor offers no xdg-activation: the window is marked as wanting attention");
        QApplication::alert(window);
        return;
    }
    if (token.empty()) {
        g_lastWay = "own token";
        token = desktop.RequestActivationToken(window);
    }
    if (token.empty()) {
        Trace("the compositor gave no activation token: the window is marked as wanting attention");
        QApplication::alert(window);
        return;
    }
    if (!desktop.ActivateWithToken(window, token))
        return;
    Trace("asked the compositor to activate the window (" + g_lastWay + ")");
    AlertUnlessActive(window);
}

// Activates the window once it is on the screen and goes. A window just shown becomes exposed
// once the compositor configured it (a new surface activated before that would be taken for a
// program that starts). A covered window is not exposed either (Qt 6.4 counts a window whose
// frame callbacks stopped as not exposed), yet it is mapped: after a short wait it is activated
// as it is. Gives up after 3 s.
class TActivateWhenExposed final : public QObject
{
public:
    TActivateWhenExposed(QWidget* window, std::string token, std::string way)
        : QObject(window), m_window(window), m_token(std::move(token)), m_way(std::move(way))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &TActivateWhenExposed::Try);
        m_timer.start();
        Try();
    }

private:
    void Try()
    {
        ++m_tries;
        QWindow* handle = m_window->windowHandle();
        const bool surface = handle && TDesktopIntegration::HasSurface(m_window);
        if (m_window->isVisible() && surface && (handle->isExposed() || m_tries > 15)) {
            m_timer.stop();
            if (OnWayland()) {
                ActivateOnWayland(m_window, m_token, m_way);
            } else {
                // X11: a window the window manager does not manage yet ignores the request.
                m_window->activateWindow();
                AlertUnlessActive(m_window);
            }
            deleteLater();
        } else if (m_tries >= 150 || !m_window->isVisible()) {
            m_timer.stop();
            deleteLater();
        }
    }

    QWidget* m_window;
    std::string m_token;
    std::string m_way;
    QTimer m_timer;
    int m_tries = 0;
};

// Whether this process speaks Wayland, told by its environment: the command line makes no
// application object, and the start reads the token before it makes one.
bool WaylandByEnvironment()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !qgetenv("WAYLAND_DISPLAY").isEmpty() &&
           (platform.isEmpty() || platform.startsWith("wayland"));
}

// The one reader of the token a launcher gave this process: XDG_ACTIVATION_TOKEN, else, in a
// Wayland session, DESKTOP_STARTUP_ID. Launchers of GLib 2.74 (Debian 12's GNOME and KDE
// launchers among them) hand the token over as DESKTOP_STARTUP_ID only; on X11 that is the
// startup notification's id, which Qt's X11 code reads itself. `fromStartupId` tells which.
std::string LauncherToken(bool* fromStartupId = nullptr)
{
    if (fromStartupId)
        *fromStartupId = false;
    if (const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        return token.toStdString();
    if (!WaylandByEnvironment())
        return {};
    const QByteArray id = qgetenv("DESKTOP_STARTUP_ID");
    if (fromStartupId)
        *fromStartupId = !id.isEmpty();
    return id.toStdString();
}

} // namespace

void KeepStartActivationToken()
{
    bool fromStartupId = false;
    g_startToken = LauncherToken(&fromStartupId);
    if (g_startToken.empty() || !WaylandByEnvironment())
        return;
    // Where Qt's own Wayland code looks for it (its requestActivate uses and removes it); no
    // program started from here takes the startup id for its own.
    if (fromStartupId)
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(g_startToken));
    qunsetenv("DESKTOP_STARTUP_ID");
}

std::string TakeStartActivationToken()
{
    const std::string token = std::exchange(g_startToken, std::string());
    // A token is good for one activation: when Qt's own code (or a tray click's activation)
    // used it meanwhile, it is gone from the environment and is not used again.
    if (token.empty() || qgetenv("XDG_ACTIVATION_TOKEN").toStdString() != token)
        return {};
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return token;
}

std::string TakeEnvironmentActivationToken()
{
    const std::string token = LauncherToken();
    if (token.empty())
        return token;
    // On Wayland both name the same launch.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    if (WaylandByEnvironment())
        qunsetenv("DESKTOP_STARTUP_ID");
    return token;
}

std::string RequestActivationToken(QWidget* window)
{
    return OnWayland() ? TDesktopIntegration::Get().RequestActivationToken(window) : std::string();
}

namespace {
int g_windowsStay = 0;
} // namespace

TWindowsStayScope::TWindowsStayScope()
{
    ++g_windowsStay;
}

TWindowsStayScope::~TWindowsStayScope()
{
    --g_windowsStay;
}

bool WindowsMayComeForward()
{
    return g_windowsStay == 0 || QApplication::activeWindow() != nullptr;
}

bool CanPlaceTopLevelWindows()
{
    return !OnWayland();
}

const std::string& LastActivationWay()
{
    return g_lastWay;
}

void ActivateWindow(QWidget* window, const std::string& token)
{
    if (!window)
        return;
    window->raise();
    if (!OnWayland()) {
        g_lastWay = "x11";
        if (window->windowHandle() && window->windowHandle()->isExposed()) {
            window->activateWindow();
            AlertUnlessActive(window);
        } else {
            new TActivateWhenExposed(window, {}, g_lastWay);
        }
        return;
    }
    std::string use = token;
    std::string way = "token handed over";
    if (use.empty()) {
        use = TakeEnvironmentActivationToken();
        way = use.empty() ? "own token" : "tray host's token";
    }
    // A window that is not on the screen yet has no surface to activate: once it is.
    new TActivateWhenExposed(window, use, way);
}

} // namespace riz
