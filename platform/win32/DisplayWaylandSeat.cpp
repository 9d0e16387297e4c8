// Win32 stand-in, SDL side: a look at a Wayland compositor before SDL's Wayland driver
// starts on it.
//
// SDL 2.26's Wayland driver faults in its video start-up on a compositor that offers no
// seat (no pointer or keyboard at all: weston's headless compositor, a kiosk without
// input devices). A connection of the stand-in's own lists the compositor's globals
// first, so the program can say why it has no display instead of crashing.
#include "win32/DisplayState.h"

#include <wayland-client.h>

#include <cstring>

namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener{OnGlobal, OnGlobalRemove};

} // namespace

Win32WaylandSeat Win32LookForWaylandSeat()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return Win32WaylandSeat::NoCompositor;
    bool seat = false;
    Win32WaylandSeat found = Win32WaylandSeat::NoCompositor;
    if (wl_registry* registry = wl_display_get_registry(display)) {
        wl_registry_add_listener(registry, &kListener, &seat);
        if (wl_display_roundtrip(display) >= 0)
            found = seat ? Win32WaylandSeat::Seat : Win32WaylandSeat::NoSeat;
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
    return found;
}
