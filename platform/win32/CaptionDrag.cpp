// Win32 stand-in, SDL side: moving a top-level window by a press on its caption area.
//
// The stand-in moves the window itself, by exactly the pointer's travel since the
// press, on every driver. On X11 this is also what keeps the window where the person
// puts it: asking the window manager to move it (_NET_WM_MOVERESIZE, what SDL's hit
// test does) moves nothing without a window manager, and a reparenting one measures
// the travel its own way. During the drag the pointer is read from the server (root
// coordinates), since motion events are relative to a window that is itself moving.
#include "win32/DisplayState.h"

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

void Win32ForgetDrag(HWND window)
{
    if (g_drag.window == window)
        g_drag.window = nullptr;
}
