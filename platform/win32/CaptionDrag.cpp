// Win32 stand-in, SDL side: moving a top-level window by a press on its caption area.
//
// Where someone else moves windows, they do it: SDL's hit test asks the window, at the
// press, whether the point is a caption (WM_NCHITTEST answers HTCAPTION), and SDL then
// hands the move to the window manager (_NET_WM_MOVERESIZE) or the Wayland compositor
// (xdg_toplevel.move). Only they can move a window under a compositor, they keep the
// pointer for the whole move, and they know where a window may go. The window's new
// place comes back as the display's move events.
//
// On X11 only an EWMH window manager that says it supports _NET_WM_MOVERESIZE takes a
// move; without one (a bare X server, a window manager of the old kind) the stand-in
// moves the window itself, by exactly the pointer's travel since the press. During that
// drag the pointer is read from the server (root coordinates), since motion events are
// relative to a window that is itself moving.
#include "win32/DisplayState.h"
#include "win32/Thread.h"

#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

struct Drag {
    HWND window = nullptr;
    POINT startCursor{};
    POINT startPosition{};
} g_drag;

// Where the pointer is now, in screen coordinates: from the server where it can say,
// else as the event reported it.
POINT PointerNow(POINT reported)
{
    if (Win32Display().x11 && Win32DisplayUsable()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return POINT{Win32FromDisplay(x), Win32FromDisplay(y)};
    }
    return reported;
}

void MoveBy(Win32Window* dragged, POINT pointer)
{
    int x = g_drag.startPosition.x + pointer.x - g_drag.startCursor.x;
    int y = g_drag.startPosition.y + pointer.y - g_drag.startCursor.y;
    if (x != dragged->rect.left || y != dragged->rect.top)
        SetWindowPos(g_drag.window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window manager that has gone leaves its _NET_SUPPORTED behind: the list counts
// only while the check window it names names itself (asking after a window that no
// longer exists is an X error, caught here).
int g_xError = 0;
int NoteXError(Display*, XErrorEvent* e)
{
    g_xError = e->error_code;
    return 0;
}

// One property of `owner` as 32-bit items (longs, as Xlib hands them), at most `limit`.
std::vector<unsigned long> Property(Display* display, ::Window owner, Atom property, Atom type, long limit)
{
    std::vector<unsigned long> items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, owner, property, 0, limit, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (actual == type && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

// Whether the X window manager moves windows for their programs (asked at each press:
// one may have started or gone since the window was made).
bool WindowManagerMoves(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", True);
    if (check == None || supported == None || moveResize == None)
        return false;
    const ::Window root = DefaultRootWindow(display);
    std::vector<unsigned long> named = Property(display, root, check, XA_WINDOW, 1);
    if (named.size() != 1)
        return false;
    XSync(display, False);
    g_xError = 0;
    auto* previous = XSetErrorHandler(NoteXError);
    std::vector<unsigned long> itself = Property(display, named[0], check, XA_WINDOW, 1);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (g_xError || itself.size() != 1 || itself[0] != named[0])
        return false;
    for (unsigned long atom : Property(display, root, supported, XA_ATOM, 1024)) {
        if (atom == moveResize)
            return true;
    }
    return false;
}

// Called by SDL at a left press, before the press becomes an event: DRAGGABLE hands
// the move over (and the press is not delivered), NORMAL lets the press through.
SDL_HitTestResult HitTest(SDL_Window* sdl, const SDL_Point* area, void*)
{
    Win32Window* top = Win32WindowOfSdl(sdl);
    // Only the window's own thread may ask it; a captured mouse or a drag of the
    // stand-in's own under way keeps the press.
    if (!top || top->threadId != GetCurrentThreadId() || !Win32DisplayUsable() || GetCapture() || g_drag.window)
        return SDL_HITTEST_NORMAL;
    const POINT local{Win32FromDisplay(area->x), Win32FromDisplay(area->y)};
    Win32Window* target = Win32WindowAt(top, local, nullptr);
    if (!target || (target->style & WS_DISABLED))
        return SDL_HITTEST_NORMAL;
    const POINT screen{top->rect.left + local.x, top->rect.top + local.y};
    const HWND handle = target->handle;
    const LRESULT hit = SendMessageA(handle, WM_NCHITTEST, 0,
                                     MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    if (hit != HTCAPTION || !Win32FindWindow(handle) || !Win32DisplayUsable())
        return SDL_HITTEST_NORMAL;
    if (Win32Display().x11) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11 ||
            !WindowManagerMoves(info.info.x11.display) || !Win32DisplayUsable())
            return SDL_HITTEST_NORMAL;
        // SDL tells the window manager where the move starts from its own idea of the
        // window's place, which a reparenting window manager can leave wrong (the
        // frame's offset counted twice when the window was first mapped); the window
        // would jump by the difference. Set right first: a move to where it is.
        Display* display = info.info.x11.display;
        int x = 0, y = 0, realX = 0, realY = 0;
        ::Window child = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        if (XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &realX, &realY,
                                  &child) &&
            (x != realX || y != realY))
            SDL_SetWindowPosition(sdl, realX, realY);
    }
    return SDL_HITTEST_DRAGGABLE;
}

} // namespace

void Win32BeginCaptionDrag(Win32Window* window, POINT press)
{
    Win32Window* top = Win32TopLevel(window);
    if (!top)
        return;
    g_drag.window = top->handle;
    g_drag.startCursor = press;
    g_drag.startPosition = POINT{top->rect.left, top->rect.top};
    // The press is a posted message: when a frame took longer than the whole drag, the
    // moves and the release were translated in the same look at the display's events,
    // before the press was dispatched. Then the button is up already: the drag happens
    // at once, to where the pointer was let go (the last place the events put it), and
    // ends; the window must not stick to a pointer whose button is up.
    if (!(GetKeyState(VK_LBUTTON) & 0x8000)) {
        if (Win32Window* dragged = Win32FindWindow(g_drag.window))
            MoveBy(dragged, Win32LastCursor());
        g_drag.window = nullptr;
    }
}

bool Win32DragTo(POINT screen)
{
    if (!g_drag.window)
        return false;
    Win32Window* dragged = Win32FindWindow(g_drag.window);
    if (!dragged) {
        g_drag.window = nullptr;
        return false;
    }
    MoveBy(dragged, PointerNow(screen));
    return true;
}

bool Win32EndDrag()
{
    if (!g_drag.window)
        return false;
    // Motion events may have been merged away: on X11 the window goes to where the
    // pointer was let go. Elsewhere the last move stands.
    Win32Window* dragged = Win32FindWindow(g_drag.window);
    if (dragged && Win32Display().x11 && Win32DisplayUsable())
        MoveBy(dragged, PointerNow(POINT{}));
    g_drag.window = nullptr;
    return true;
}

void Win32LetDisplayMove(Win32Window* top)
{
    // Drivers without hit tests (offscreen) refuse; the stand-in's own drag stays.
    if (top->sdl)
        SDL_SetWindowHitTest(top->sdl, HitTest, nullptr);
}

void Win32ForgetDrag(HWND window)
{
    if (g_drag.window == window)
        g_drag.window = nullptr;
}
