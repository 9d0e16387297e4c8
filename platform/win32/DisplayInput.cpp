// Win32 stand-in, SDL side: input translation, SDL's events turned into the messages of the windows.
#include "win32/DisplayState.h"
#include "win32/Thread.h"

namespace {

std::atomic<int> g_cursorX{-32768};
std::atomic<int> g_cursorY{-32768};

// The topmost visible, enabled window under a point of a top-level window's client
// area; `local` receives the point in that window's coordinates.
Win32Window* DeepestAt(Win32Window* top, POINT p, POINT* local)
{
    Win32Window* window = Win32WindowAt(top, p, local);
    return window && !(window->style & WS_DISABLED) ? window : nullptr;
}

void InvalidateAll(Win32Window* window)
{
    InvalidateRect(window->handle, nullptr, TRUE);
    for (HWND child : window->children) {
        if (Win32Window* c = Win32FindWindow(child))
            InvalidateAll(c);
    }
}

LPARAM ScreenParam(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// x, y: where the event happened in the SDL window, in display pixels.
void MouseEvent(Uint32 windowId, int x, int y, UINT clientMessage, UINT ncMessage)
{
    Win32Window* top = Win32WindowOfSdlId(windowId);
    if (!top)
        return;
    x = Win32FromDisplay(x);
    y = Win32FromDisplay(y);
    POINT screen{top->rect.left + x, top->rect.top + y};
    g_cursorX = screen.x;
    g_cursorY = screen.y;
    if (clientMessage == WM_MOUSEMOVE && Win32DragTo(screen))
        return;
    POINT local;
    Win32Window* target = nullptr;
    HWND capture = GetCapture();
    if (Win32Window* captured = Win32FindWindow(capture)) {
        target = captured;
        local = screen;
        ScreenToClient(capture, &local);
    } else {
        target = DeepestAt(top, POINT{x, y}, &local);
    }
    // Mouse-leave tracking: a tracked window that is no longer under the cursor.
    for (Win32Window* w : Win32ThreadWindows(GetCurrentThreadId())) {
        if (w->trackLeave && w != target) {
            w->trackLeave = false;
            PostMessageA(w->handle, WM_MOUSELEAVE, 0, 0);
        }
    }
    if (!target)
        return;
    HWND handle = target->handle;
    LRESULT hit = capture ? HTCLIENT : SendMessageA(handle, WM_NCHITTEST, 0, ScreenParam(screen));
    if (!Win32FindWindow(handle))
        return;
    if (hit == HTCLIENT) {
        Win32PostWindowMessage(handle, clientMessage, Win32MouseKeyFlags(),
                               MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)));
    } else if (hit != HTNOWHERE && hit != HTTRANSPARENT && hit != HTERROR && ncMessage) {
        Win32PostWindowMessage(handle, ncMessage, static_cast<WPARAM>(hit), ScreenParam(screen));
    }
}

void ButtonEvent(const SDL_MouseButtonEvent& e)
{
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    int key = e.button == SDL_BUTTON_LEFT ? VK_LBUTTON : e.button == SDL_BUTTON_RIGHT ? VK_RBUTTON : VK_MBUTTON;
    if (e.button != SDL_BUTTON_LEFT && e.button != SDL_BUTTON_RIGHT && e.button != SDL_BUTTON_MIDDLE)
        return;
    Win32SetKeyDown(key, down);
    if (!down && e.button == SDL_BUTTON_LEFT && Win32EndDrag())
        return;
    UINT base = key == VK_LBUTTON ? WM_LBUTTONDOWN : key == VK_RBUTTON ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    UINT ncBase = key == VK_LBUTTON ? WM_NCLBUTTONDOWN : key == VK_RBUTTON ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN;
    UINT message = down ? base : base + 1;
    UINT ncMessage = down ? ncBase : ncBase + 1;
    Win32Window* top = Win32WindowOfSdlId(e.windowID);
    if (down && e.clicks == 2 && top) {
        POINT local;
        Win32Window* target = DeepestAt(top, POINT{Win32FromDisplay(e.x), Win32FromDisplay(e.y)}, &local);
        if (target && (target->windowClass->info.style & CS_DBLCLKS)) {
            message = base + 2;
            ncMessage = ncBase + 2;
        }
    }
    MouseEvent(e.windowID, e.x, e.y, message, ncMessage);
}

void KeyEvent(const SDL_KeyboardEvent& e)
{
    int key = Win32VirtualKey(e.keysym.sym);
    if (!key)
        return;
    bool down = e.type == SDL_KEYDOWN;
    Win32SetKeyDown(key, down);
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    if (!target) {
        if (Win32Window* top = Win32WindowOfSdlId(e.windowID))
            target = top->handle;
    }
    if (!target)
        return;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1 | ((e.keysym.scancode & 0xFF) << 16) | (alt ? 1 << 29 : 0);
    if (!down)
        lParam |= (1 << 30) | static_cast<LPARAM>(0x80000000u);
    else if (e.repeat)
        lParam |= 1 << 30;
    Win32PostWindowMessage(target, message, static_cast<WPARAM>(key), lParam);
}

// The display iconified the window, or its window manager unmapped it: it stops
// painting (empty clip boxes) until the display shows it again.
void Iconified(Win32Window* top)
{
    if (!top->minimised && top->Visible()) {
        top->minimised = true;
        Win32NotifyPosChanged(top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Restored(Win32Window* top)
{
    HWND handle = top->handle;
    if (top->minimised && top->Visible()) {
        top->minimised = false;
        InvalidateAll(top);
        Win32Compose(top, RECT{0, 0, top->Width(), top->Height()});
        if (Win32FindWindow(handle))
            Win32NotifyPosChanged(top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// True when SDL's own view of the window (kept from the X server's events) has it
// mapped and not iconified.
bool ShownByDisplay(Win32Window* top)
{
    return (SDL_GetWindowFlags(top->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void Moved(Win32Window* top, POINT reported)
{
    // SDL's coordinates are wrong under a reparenting window manager (openbox: the
    // frame's position added twice); the server knows where the window really is.
    POINT at = reported;
    Win32RealWindowPosition(top, &at);
    if (at.x != top->rect.left || at.y != top->rect.top) {
        OffsetRect(&top->rect, at.x - top->rect.left, at.y - top->rect.top);
        Win32NotifyPosChanged(top, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// What the display did to a top-level window. Only X11 has a window manager that
// iconifies, unmaps and maps windows; elsewhere the stand-in's own ShowWindow decides
// (and a later show from SDL must not undo its minimising).
void WindowEvent(const SDL_WindowEvent& e)
{
    Win32Window* top = Win32WindowOfSdlId(e.windowID);
    if (!top)
        return;
    HWND handle = top->handle;
    const bool x11 = Win32Display().x11;
    switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
        Moved(top, POINT{Win32FromDisplay(e.data1), Win32FromDisplay(e.data2)});
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Iconified(top);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        // A window the program hid is not visible any more; one still visible was
        // unmapped by the window manager (iconified, or moved to another desktop).
        if (x11)
            Iconified(top);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        // Some window managers only map the window again instead of restoring it.
        if (x11 && ShownByDisplay(top))
            Restored(top);
        if (Win32FindWindow(handle) && e.event == SDL_WINDOWEVENT_EXPOSED)
            Win32ShowComposed(top, RECT{0, 0, top->Width(), top->Height()});
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Restored(top);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        g_cursorX = -32768;
        g_cursorY = -32768;
        for (Win32Window* w : Win32ThreadWindows(GetCurrentThreadId())) {
            if (w->trackLeave) {
                w->trackLeave = false;
                PostMessageA(w->handle, WM_MOUSELEAVE, 0, 0);
            }
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A Wayland compositor never says a window is minimised or restored; a window
        // minimised there comes back when the person picks it again, which gives it
        // the keyboard.
        if (Win32Display().renderer)
            Restored(top);
        if (Win32FindWindow(handle))
            SetActiveWindow(handle);
        break;
    default:
        break;
    }
}

void Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_MOUSEMOTION: MouseEvent(e.motion.windowID, e.motion.x, e.motion.y, WM_MOUSEMOVE, WM_NCMOUSEMOVE); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: ButtonEvent(e.button); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: KeyEvent(e.key); break;
    case SDL_MOUSEWHEEL: {
        HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
        if (target) {
            POINT p = Win32LastCursor();
            auto delta = static_cast<WORD>(static_cast<short>(e.wheel.y * 120));
            Win32PostWindowMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(Win32MouseKeyFlags()), delta),
                                   ScreenParam(p));
        }
        break;
    }
    case SDL_WINDOWEVENT: WindowEvent(e.window); break;
    case SDL_QUIT:
        // SDL turns SIGINT and SIGTERM into this: every top-level window of the thread is
        // asked to close, as the session does at log-off, so the program ends its own way.
        for (Win32Window* w : Win32ThreadWindows(GetCurrentThreadId())) {
            if (w == Win32TopLevel(w))
                PostMessageA(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    default: break;
    }
}

} // namespace

int Win32VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_DELETE: return VK_DELETE;
    // The media keys reach the focused window too, unless the desktop keeps them (most
    // do, and hand them on to players through their media controls).
    case SDLK_AUDIOPLAY: return VK_MEDIA_PLAY_PAUSE;
    case SDLK_AUDIOSTOP: return VK_MEDIA_STOP;
    case SDLK_AUDIONEXT: return VK_MEDIA_NEXT_TRACK;
    case SDLK_AUDIOPREV: return VK_MEDIA_PREV_TRACK;
    default: return 0;
    }
}

void Win32PumpDisplayEvents()
{
    if (!Win32IsDisplayThread())
        return;
    if (Win32Display().gone)
        return;
    // Every look at the queue (every frame, while the disk plays) also looks at the
    // connection itself: a server that went away hangs it up, whether or not Xlib has
    // read from it since.
    if (Win32DisplayHungUp())
        Win32Display().lost = true;
    if (Win32Display().renderer && !Win32Display().lost)
        Win32RendererFlush();
    SDL_Event e;
    while (!Win32Display().lost && SDL_PollEvent(&e))
        Translate(e);
    if (Win32Display().lost)
        Win32LetGoOfDisplay();
}

bool Win32CursorPos(POINT* point)
{
    Win32DisplayState& s = Win32Display();
    if (s.x11 && Win32IsDisplayThread() && Win32DisplayUsable()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *point = POINT{Win32FromDisplay(x), Win32FromDisplay(y)};
        return true;
    }
    *point = Win32LastCursor();
    return true;
}

POINT Win32LastCursor()
{
    return POINT{g_cursorX.load(), g_cursorY.load()};
}
