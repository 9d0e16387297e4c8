// Win32 stand-in, SDL side: the part of a window that takes input on Wayland.
//
// Wayland surfaces have no shapes, but they have an input region: pointer input outside
// it goes to whatever is below, as the X shape does on X11. It is set from the window's
// region (in surface coordinates, the display's scale applied) and takes effect with the
// next present. SDL does not share its wl_compositor, which makes regions, so the
// stand-in binds one of its own on SDL's connection, through an event queue of its own:
// SDL's queue never sees the registry's events, and the compositor object sends none.
#include "win32/DisplayState.h"
#include "win32/RegionData.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>

namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto** compositor = static_cast<wl_compositor**>(data);
    if (!*compositor && std::strcmp(interface, wl_compositor_interface.name) == 0)
        *compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// The compositor global on `display`, asked for once (display thread only); null when
// the compositor does not offer it.
wl_compositor* Compositor(wl_display* display)
{
    static wl_display* asked = nullptr;
    static wl_compositor* compositor = nullptr;
    if (asked == display)
        return compositor;
    asked = display;
    compositor = nullptr;
    // Kept for as long as the compositor object lives (never dispatched again).
    static wl_event_queue* queue = nullptr;
    if (!queue)
        queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!queue || !wrapped)
        return nullptr;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    if (!registry)
        return nullptr;
    wl_registry_add_listener(registry, &kRegistryListener, &compositor);
    if (wl_display_roundtrip_queue(display, queue) < 0)
        compositor = nullptr;
    wl_registry_destroy(registry);
    return compositor;
}

} // namespace

void Win32SetInputRegion(Win32Window* top)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!top->sdl || !SDL_GetWindowWMInfo(top->sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        !info.info.wl.display || !info.info.wl.surface)
        return;
    wl_compositor* compositor = Compositor(info.info.wl.display);
    if (!compositor)
        return;
    wl_region* input = nullptr;
    if (top->region) {
        input = wl_compositor_create_region(compositor);
        if (!input)
            return;
        const int k = Win32Display().scale;
        for (const Win32RegionData::Band& band : top->region->Bands()) {
            for (const Win32RegionData::Span& span : band.spans)
                wl_region_add(input, span.left * k, band.top * k, (span.right - span.left) * k,
                              (band.bottom - band.top) * k);
        }
    }
    // Without a region (null) the whole surface takes input.
    wl_surface_set_input_region(info.info.wl.surface, input);
    if (input)
        wl_region_destroy(input);
}
