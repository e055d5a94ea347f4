#pragma once

// Between TDesktopIntegration and its Wayland module (libriz_wayland.so, over libwayland-client),
// which the program loads only on a Wayland display, so that no program part and no program
// that runs elsewhere links the Wayland libraries. The module speaks the compositor's
// xdg-activation on Qt's own connection, with an event queue of its own.
namespace riz {

struct TWaylandActivationApi
{
    // An activation object on the display (a wl_display*), or null.
    void* (*Create)(void* display);
    // Releases it; the display must still be connected.
    void (*Destroy)(void* activation);
    // Whether the compositor offers xdg-activation.
    bool (*Ready)(void* activation);
    // Whether the compositor offers a seat (a wl_seat global).
    bool (*HasSeat)(void* activation);
    // A token for the surface (a wl_surface*, the one that had the user's input) under the
    // application id, into out (with its end byte); its length, 0 when the compositor gave none
    // or it does not fit. The request carries the serial of the user's last input event and its
    // seat (a wl_seat*) when both are given (serial not 0).
    int (*RequestToken)(void* activation, void* surface, unsigned serial, void* seat,
                        const char* appId, char* out, int outSize);
    // Asks the compositor to activate the surface with the token.
    void (*Activate)(void* activation, const char* token, void* surface);
    // Tells the compositor that the surface (a wl_surface* with its toplevel, not yet drawn) is
    // a modal dialog, where it offers GNOME's gtk_shell1 (mutter places such a dialog over its
    // parent, a plain toplevel with a parent beside it); once per surface. False where the
    // compositor has no gtk_shell1.
    bool (*MarkModal)(void* activation, void* surface);
};

// The module's entry (extern "C" RizWaylandActivationApi).
using WaylandActivationApiCall = const TWaylandActivationApi* (*)();

} // namespace riz
