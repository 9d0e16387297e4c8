// Win32 stand-in, SDL side: the X visual of the windows.
//
// Windows are made with a depth-32 TrueColor visual where the server has one: a
// compositing desktop (GNOME, KDE, weston's XWayland, any X compositor) then shows what
// is behind a window wherever its pixels are transparent, which gives a window with a
// region its outline even where the compositor draws windows without their X shapes.
// On an X server without a compositor the alpha is ignored and the shape does the work.
// A visual named in SDL_VIDEO_X11_WINDOW_VISUALID is left as it is.
#include "win32/DisplayState.h"

#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

void Win32ChooseWindowVisual()
{
    static bool chosen = false;
    if (chosen || !Win32Display().x11 || !Win32DisplayUsable())
        return;
    chosen = true;
    if (SDL_GetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID))
        return;
    // SDL keeps its connection to itself until a window exists: a hidden one, never
    // mapped, lends it.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!probe)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        XVisualInfo visual{};
        // From the visuals the server listed at connection time: no round trip.
        if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &visual)) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(visual.visualid));
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
        }
    }
    SDL_DestroyWindow(probe);
}
