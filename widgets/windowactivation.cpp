#include "widgets/windowactivation.h"

#include "platform/trace.h"
#include "widgets/desktopidentity.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace riz {
namespace {

std::string g_startToken;
std::string g_lastWay;

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The compositor's xdg_activation_v1 on Qt's own connection, with an event queue of its own so
// that its answers never mix with Qt's.
class TWaylandActivation final
{
public:
    TWaylandActivation()
    {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        m_display =
            native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                   : nullptr;
        if (!m_display)
            return;
        m_queue = wl_display_create_queue(m_display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
        m_registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        static const wl_registry_listener listener = {&TWaylandActivation::Global,
                                                      &TWaylandActivation::GlobalRemove};
        wl_registry_add_listener(m_registry, &listener, this);
        wl_display_roundtrip_queue(m_display, m_queue);
    }
    ~TWaylandActivation()
    {
        if (m_activation)
            xdg_activation_v1_destroy(m_activation);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_queue)
            wl_event_queue_destroy(m_queue);
    }

    bool Ready() const { return m_activation != nullptr; }

    // A token of the program's own, for its surface; "" when the compositor gave none.
    std::string RequestToken(wl_surface* surface)
    {
        struct TDone
        {
            std::string token;
            bool done = false;
        } state;
        static const xdg_activation_token_v1_listener listener = {
            [](void* data, xdg_activation_token_v1*, const char* token) {
                auto* s = static_cast<TDone*>(data);
                s->token = token ? token : "";
                s->done = true;
            }};
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(m_activation);
        xdg_activation_token_v1_add_listener(request, &listener, &state);
        xdg_activation_token_v1_set_app_id(request, kApplicationId);
        if (surface)
            xdg_activation_token_v1_set_surface(request, surface);
        xdg_activation_token_v1_commit(request);
        for (int i = 0; i < 5 && !state.done; ++i)
            if (wl_display_roundtrip_queue(m_display, m_queue) < 0)
                break;
        xdg_activation_token_v1_destroy(request);
        return state.token;
    }

    void Activate(const std::string& token, wl_surface* surface)
    {
        xdg_activation_v1_activate(m_activation, token.c_str(), surface);
        wl_display_flush(m_display);
    }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t)
    {
        auto* self = static_cast<TWaylandActivation*>(data);
        if (std::string(interface) == xdg_activation_v1_interface.name && !self->m_activation)
            self->m_activation = static_cast<xdg_activation_v1*>(
                wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}

    wl_display* m_display = nullptr;
    wl_event_queue* m_queue = nullptr;
    wl_registry* m_registry = nullptr;
    xdg_activation_v1* m_activation = nullptr;
};

TWaylandActivation& Wayland()
{
    static TWaylandActivation wayland;
    return wayland;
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
    TWaylandActivation& wayland = Wayland();
    if (!wayland.Ready()) {
        g_lastWay = "no xdg-activation";
        Trace("the compositor offers no xdg-activation: the window is marked as wanting attention");
        QApplication::alert(window);
        return;
    }
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
            "surface", window->windowHandle()));
    if (!surface)
        return;
    if (token.empty()) {
        g_lastWay = "own token";
        token = wayland.RequestToken(surface);
    }
    if (token.empty()) {
        Trace("the compositor gave no activation token: the window is marked as wanting attention");
        QApplication::alert(window);
        return;
    }
    wayland.Activate(token, surface);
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
        const bool surface =
            handle &&
            (!OnWayland() || QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
                                 "surface", handle) != nullptr);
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

} // namespace

void KeepStartActivationToken()
{
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN")) {
        g_startToken = token;
        unsetenv("XDG_ACTIVATION_TOKEN");
    }
}

std::string TakeStartActivationToken()
{
    return std::exchange(g_startToken, std::string());
}

std::string TakeEnvironmentActivationToken()
{
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    return token.toStdString();
}

std::string RequestActivationToken(QWidget* window)
{
    if (!OnWayland() || !window || !window->windowHandle() || !Wayland().Ready())
        return {};
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
            "surface", window->windowHandle()));
    return surface ? Wayland().RequestToken(surface) : std::string();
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
