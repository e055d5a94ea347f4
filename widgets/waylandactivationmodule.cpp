#include "widgets/waylandactivation.h"

#include <wayland-client.h>

#include "gtk-shell-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The compositor's xdg_activation_v1 on Qt's own connection, with an event queue of its own so
// that its answers never mix with Qt's. Must go while Qt's display is still connected.
class TWaylandActivation final
{
public:
    explicit TWaylandActivation(wl_display* display) : m_display(display)
    {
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
        if (m_gtkShell)
            gtk_shell1_destroy(m_gtkShell);
        if (m_activation)
            xdg_activation_v1_destroy(m_activation);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_queue)
            wl_event_queue_destroy(m_queue);
        wl_display_flush(m_display);
    }
    TWaylandActivation(const TWaylandActivation&) = delete;
    TWaylandActivation& operator=(const TWaylandActivation&) = delete;

    bool Ready() const { return m_activation != nullptr; }
    bool HasSeat()
    {
        wl_display_dispatch_queue_pending(m_display, m_queue); // a seat that went meanwhile
        return !m_seats.empty();
    }

    // A token of the program's own, for its surface; "" when the compositor gave none. The
    // serial of the user's last input and its seat tell the compositor the request follows
    // the user's action, as GTK's and Qt's own requests do: GNOME gives a usable token only so.
    std::string RequestToken(wl_surface* surface, uint32_t serial, wl_seat* seat, const char* appId)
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
        xdg_activation_token_v1_set_app_id(request, appId);
        if (seat && serial != 0)
            xdg_activation_token_v1_set_serial(request, serial, seat);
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

    bool MarkModal(wl_surface* surface)
    {
        if (!m_gtkShell || !surface)
            return false;
        // Once per surface: a second gtk_surface for one surface is a protocol error that ends
        // the connection. The caller asks once per showing; Qt makes a new surface at every
        // show, often at the address of the last one, so addresses are not remembered here.
        gtk_surface1* gtk = gtk_shell1_get_gtk_surface(m_gtkShell, surface);
        gtk_surface1_set_modal(gtk);
        // Version 1 has no request to release it: the compositor's object goes with the
        // surface, this side's proxy now.
        gtk_surface1_destroy(gtk);
        wl_display_flush(m_display);
        return true;
    }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t)
    {
        auto* self = static_cast<TWaylandActivation*>(data);
        if (std::string(interface) == wl_seat_interface.name)
            self->m_seats.push_back(name);
        if (std::string(interface) == xdg_activation_v1_interface.name && !self->m_activation)
            self->m_activation = static_cast<xdg_activation_v1*>(
                wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        if (std::string(interface) == gtk_shell1_interface.name && !self->m_gtkShell)
            self->m_gtkShell = static_cast<gtk_shell1*>(
                wl_registry_bind(registry, name, &gtk_shell1_interface, 1));
    }
    static void GlobalRemove(void* data, wl_registry*, uint32_t name)
    {
        auto& seats = static_cast<TWaylandActivation*>(data)->m_seats;
        seats.erase(std::remove(seats.begin(), seats.end(), name), seats.end());
    }

    wl_display* m_display = nullptr;
    wl_event_queue* m_queue = nullptr;
    wl_registry* m_registry = nullptr;
    xdg_activation_v1* m_activation = nullptr;
    std::vector<uint32_t> m_seats; // the names of the wl_seat globals
    gtk_shell1* m_gtkShell = nullptr;
};

const riz::TWaylandActivationApi kApi = {
    [](void* display) -> void* {
        return display ? new TWaylandActivation(static_cast<wl_display*>(display)) : nullptr;
    },
    [](void* activation) { delete static_cast<TWaylandActivation*>(activation); },
    [](void* activation) {
        return activation && static_cast<TWaylandActivation*>(activation)->Ready();
    },
    [](void* activation) {
        return activation && static_cast<TWaylandActivation*>(activation)->HasSeat();
    },
    [](void* activation, void* surface, unsigned serial, void* seat, const char* appId, char* out,
       int outSize) {
        const std::string token = static_cast<TWaylandActivation*>(activation)
                                      ->RequestToken(static_cast<wl_surface*>(surface), serial,
                                                     static_cast<wl_seat*>(seat), appId);
        if (token.empty() || static_cast<int>(token.size()) >= outSize)
            return 0;
        std::memcpy(out, token.c_str(), token.size() + 1);
        return static_cast<int>(token.size());
    },
    [](void* activation, const char* token, void* surface) {
        static_cast<TWaylandActivation*>(activation)
            ->Activate(token, static_cast<wl_surface*>(surface));
    },
    [](void* activation, void* surface) {
        return activation && static_cast<TWaylandActivation*>(activation)
                                 ->MarkModal(static_cast<wl_surface*>(surface));
    },
};

} // namespace

extern "C" __attribute__((visibility("default"))) const riz::TWaylandActivationApi*
RizWaylandActivationApi()
{
    return &kApi;
}
