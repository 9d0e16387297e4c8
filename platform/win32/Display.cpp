// Win32 stand-in, SDL side: the display, SDL windows, shapes, composition, input.
//
// Only the thread that opened the display (the first to create a top-level window or
// ask for the desktop: the UI thread) makes SDL video calls. Top-level windows made on
// other threads work for messages and drawing but have no SDL window.
#include "win32/GdiObjects.h"
#include "win32/Present.h"
#include "win32/Thread.h"
#include "win32/WindowData.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct DisplayState {
    std::mutex lock;
    bool tried = false;
    std::atomic<bool> open{false};
    DWORD threadId = 0;
    std::string driver;
    bool x11 = false;
    int fd = -1;
};

DisplayState& State()
{
    static auto* state = new DisplayState;
    return *state;
}

std::atomic<int> g_cursorX{-32768};
std::atomic<int> g_cursorY{-32768};

struct Drag {
    HWND window = nullptr;
    POINT startCursor{};
    POINT startPosition{};
} g_drag;

const char* const kHandleKey = "win32.hwnd";
const char* const kHitTestKey = "win32.hittest";

Win32Window* WindowOf(SDL_Window* sdl)
{
    if (!sdl)
        return nullptr;
    return Win32FindWindow(static_cast<HWND>(SDL_GetWindowData(sdl, kHandleKey)));
}

Win32Window* WindowOfId(Uint32 id)
{
    return WindowOf(SDL_GetWindowFromID(id));
}

// The topmost visible, enabled window under a point of a top-level window's client
// area (honouring regions); `local` receives the point in that window's coordinates.
Win32Window* DeepestAt(Win32Window* top, POINT p, POINT* local)
{
    RECT area{0, 0, top->Width(), top->Height()};
    if (!PtInRect(&area, p) || (top->region && !top->region->Contains(p.x, p.y)))
        return nullptr;
    Win32Window* window = top;
    for (bool descended = true; descended;) {
        descended = false;
        for (HWND child : window->children) {
            Win32Window* c = Win32FindWindow(child);
            if (!c || !c->Visible())
                continue;
            POINT q{p.x - c->rect.left, p.y - c->rect.top};
            RECT childArea{0, 0, c->Width(), c->Height()};
            if (PtInRect(&childArea, q) && (!c->region || c->region->Contains(q.x, q.y))) {
                window = c;
                p = q;
                descended = true;
                break;
            }
        }
    }
    if (window->style & WS_DISABLED)
        return nullptr;
    *local = p;
    return window;
}

SDL_HitTestResult HitTest(SDL_Window* sdl, const SDL_Point* area, void*)
{
    Win32Window* top = WindowOf(sdl);
    if (!top)
        return SDL_HITTEST_NORMAL;
    POINT local;
    Win32Window* target = DeepestAt(top, POINT{area->x, area->y}, &local);
    if (!target)
        return SDL_HITTEST_NORMAL;
    LRESULT hit = SendMessageA(target->handle, WM_NCHITTEST, 0,
                               MAKELPARAM(static_cast<WORD>(top->rect.left + area->x),
                                          static_cast<WORD>(top->rect.top + area->y)));
    return hit == HTCAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// Copies a rectangle of the composed image to the SDL window.
void Show(Win32Window* top, const RECT& dirty)
{
    if (!top->sdl || !top->Visible() || top->minimised || top->composed.empty())
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(top->sdl);
    if (!surface)
        return;
    RECT r = dirty;
    RECT bounds{0, 0, std::min(surface->w, top->pixelWidth), std::min(surface->h, top->pixelHeight)};
    if (!IntersectRect(&r, &r, &bounds))
        return;
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    const std::uint32_t* source = top->composed.data() + static_cast<std::size_t>(r.top) * top->pixelWidth + r.left;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(r.top) * surface->pitch +
                   r.left * surface->format->BytesPerPixel;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        for (int y = 0; y < h; ++y)
            std::memcpy(target + static_cast<std::size_t>(y) * surface->pitch, source + static_cast<std::size_t>(y) * top->pixelWidth,
                        static_cast<std::size_t>(w) * 4);
    } else {
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, source, top->pixelWidth * 4, surface->format->format, target,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_Rect rect{static_cast<int>(r.left), static_cast<int>(r.top), w, h};
    SDL_UpdateWindowSurfaceRects(top->sdl, &rect, 1);
}

// Draws the visible children of `parent` (client origin `origin` in top-level
// coordinates) into the composed image within `clip`, bottom of the Z order first.
void ComposeChildren(Win32Window* top, Win32Window* parent, POINT origin, const RECT& clip)
{
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
        Win32Window* c = Win32FindWindow(*it);
        if (!c || !c->Visible())
            continue;
        POINT o{origin.x + c->rect.left, origin.y + c->rect.top};
        RECT area{o.x, o.y, o.x + c->pixelWidth, o.y + c->pixelHeight};
        if (!IntersectRect(&area, &area, &clip))
            continue;
        for (int y = area.top; y < area.bottom; ++y) {
            int ly = y - o.y;
            const std::uint32_t* row = c->pixels.data() + static_cast<std::size_t>(ly) * c->pixelWidth;
            std::uint32_t* out = top->composed.data() + static_cast<std::size_t>(y) * top->pixelWidth;
            auto copy = [&](int left, int right) { // window coordinates
                left = std::max<int>(left + o.x, area.left);
                right = std::min<int>(right + o.x, area.right);
                if (left < right)
                    std::memcpy(out + left, row + (left - o.x), static_cast<std::size_t>(right - left) * 4);
            };
            if (!c->region) {
                copy(0, c->pixelWidth);
            } else if (const auto* spans = c->region->SpansOfRow(ly)) {
                for (const auto& span : *spans)
                    copy(span.left, span.right);
            }
        }
        ComposeChildren(top, c, o, area);
    }
}

void InvalidateAll(Win32Window* window)
{
    InvalidateRect(window->handle, nullptr, TRUE);
    for (HWND child : window->children) {
        if (Win32Window* c = Win32FindWindow(child))
            InvalidateAll(c);
    }
}

int VirtualKey(SDL_Keycode key)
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
    default: return 0;
    }
}

LPARAM ScreenParam(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

void MouseEvent(Uint32 windowId, int x, int y, UINT clientMessage, UINT ncMessage)
{
    Win32Window* top = WindowOfId(windowId);
    if (!top)
        return;
    POINT screen{top->rect.left + x, top->rect.top + y};
    g_cursorX = screen.x;
    g_cursorY = screen.y;
    if (clientMessage == WM_MOUSEMOVE && g_drag.window) {
        if (Win32Window* dragged = Win32FindWindow(g_drag.window)) {
            SetWindowPos(g_drag.window, nullptr, g_drag.startPosition.x + screen.x - g_drag.startCursor.x,
                         g_drag.startPosition.y + screen.y - g_drag.startCursor.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            (void)dragged;
            return;
        }
        g_drag.window = nullptr;
    }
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
    if (!down && e.button == SDL_BUTTON_LEFT && g_drag.window) {
        g_drag.window = nullptr;
        return;
    }
    UINT base = key == VK_LBUTTON ? WM_LBUTTONDOWN : key == VK_RBUTTON ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    UINT ncBase = key == VK_LBUTTON ? WM_NCLBUTTONDOWN : key == VK_RBUTTON ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN;
    UINT message = down ? base : base + 1;
    UINT ncMessage = down ? ncBase : ncBase + 1;
    Win32Window* top = WindowOfId(e.windowID);
    if (down && e.clicks == 2 && top) {
        POINT local;
        Win32Window* target = DeepestAt(top, POINT{e.x, e.y}, &local);
        if (target && (target->windowClass->info.style & CS_DBLCLKS)) {
            message = base + 2;
            ncMessage = ncBase + 2;
        }
    }
    MouseEvent(e.windowID, e.x, e.y, message, ncMessage);
}

void KeyEvent(const SDL_KeyboardEvent& e)
{
    int key = VirtualKey(e.keysym.sym);
    if (!key)
        return;
    bool down = e.type == SDL_KEYDOWN;
    Win32SetKeyDown(key, down);
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    if (!target) {
        if (Win32Window* top = WindowOfId(e.windowID))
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

void WindowEvent(const SDL_WindowEvent& e)
{
    Win32Window* top = WindowOfId(e.windowID);
    if (!top)
        return;
    HWND handle = top->handle;
    switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (e.data1 != top->rect.left || e.data2 != top->rect.top) {
            OffsetRect(&top->rect, e.data1 - top->rect.left, e.data2 - top->rect.top);
            Win32NotifyPosChanged(top, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        Show(top, RECT{0, 0, top->Width(), top->Height()});
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!top->minimised) {
            top->minimised = true;
            Win32NotifyPosChanged(top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case SDL_WINDOWEVENT_SHOWN:
        // Some window managers only map the window again instead of restoring it; the
        // offscreen driver reports no minimising, so there a show changes nothing.
        if (!State().x11 || (SDL_GetWindowFlags(top->sdl) & SDL_WINDOW_MINIMIZED))
            break;
        [[fallthrough]];
    case SDL_WINDOWEVENT_RESTORED:
        if (top->minimised && top->Visible()) {
            top->minimised = false;
            InvalidateAll(top);
            Win32Compose(top, RECT{0, 0, top->Width(), top->Height()});
            if (Win32FindWindow(handle))
                Win32NotifyPosChanged(top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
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

bool Win32OpenDisplay()
{
    DisplayState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.tried)
        return s.open;
    s.tried = true;
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // Shaped windows need X11: under Wayland prefer XWayland when it is there.
    if (!forced && std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Windows are presented from a plain software surface: no OpenGL behind it, which
    // shaped windows would not mix with.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ok && !forced) {
        // No display at all: windows still work, drawn off screen.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!ok)
        return false;
    s.threadId = GetCurrentThreadId();
    const char* driver = SDL_GetCurrentVideoDriver();
    s.driver = driver ? driver : "";
    s.x11 = s.driver == "x11";
    s.open = true;
    return true;
}

bool Win32IsDisplayThread()
{
    DisplayState& s = State();
    return s.open && s.threadId == GetCurrentThreadId();
}

int Win32DisplayFd()
{
    return State().fd;
}

RECT Win32DesktopRect()
{
    SDL_Rect bounds;
    if (State().open && SDL_GetDisplayBounds(0, &bounds) == 0)
        return RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return RECT{0, 0, 1024, 768};
}

void Win32DisplayCreate(Win32Window* window)
{
    DisplayState& s = State();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (window->exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int w = std::max(window->Width(), 1), h = std::max(window->Height(), 1);
    int x = window->rect.left, y = window->rect.top;
    SDL_Window* sdl = nullptr;
    if (s.x11) {
        sdl = SDL_CreateShapedWindow(window->text.c_str(), x, y, w, h, flags);
        window->shaped = sdl != nullptr;
        if (!sdl && std::getenv("WIN32_DEBUG_OUTPUT"))
            std::fprintf(stderr, "win32: no shaped window: %s\n", SDL_GetError());
    }
    if (!sdl)
        sdl = SDL_CreateWindow(window->text.c_str(), x, y, w, h, flags);
    if (!sdl)
        return; // the window lives on without a display
    window->sdl = sdl;
    SDL_SetWindowData(sdl, kHandleKey, window->handle);
    if (SDL_SetWindowHitTest(sdl, HitTest, nullptr) == 0)
        SDL_SetWindowData(sdl, kHitTestKey, sdl);
    if (window->shaped)
        Win32DisplayShape(window);
    SDL_SetWindowPosition(sdl, x, y);
    if (s.fd < 0 && s.x11) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11)
            s.fd = ConnectionNumber(info.info.x11.display);
    }
}

void Win32DisplayDestroy(Win32Window* window)
{
    if (g_drag.window == window->handle)
        g_drag.window = nullptr;
    if (!window->sdl)
        return;
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
}

void Win32DisplayShow(Win32Window* window)
{
    if (!window->sdl)
        return;
    if (window->Visible()) {
        SDL_ShowWindow(window->sdl);
        Show(window, RECT{0, 0, window->Width(), window->Height()});
    } else {
        SDL_HideWindow(window->sdl);
    }
}

void Win32DisplayMinimise(Win32Window* window, bool minimise)
{
    if (!window->sdl)
        return;
    if (minimise)
        SDL_MinimizeWindow(window->sdl);
    else
        SDL_RestoreWindow(window->sdl);
}

void Win32DisplayPlace(Win32Window* window)
{
    if (!window->sdl)
        return;
    SDL_SetWindowPosition(window->sdl, window->rect.left, window->rect.top);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    if (w != std::max(window->Width(), 1) || h != std::max(window->Height(), 1)) {
        SDL_SetWindowSize(window->sdl, std::max(window->Width(), 1), std::max(window->Height(), 1));
        if (window->shaped)
            Win32DisplayShape(window);
    }
    SDL_SetWindowAlwaysOnTop(window->sdl, (window->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    Win32Compose(window, RECT{0, 0, window->Width(), window->Height()});
}

void Win32DisplayShape(Win32Window* window)
{
    if (!window->sdl || !window->shaped)
        return;
    int w = std::max(window->Width(), 1), h = std::max(window->Height(), 1);
    SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shape)
        return;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(shape->pixels) + static_cast<std::size_t>(y) * shape->pitch;
        for (int x = 0; x < w; ++x) {
            bool inside = !window->region || window->region->Contains(x, y);
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = inside ? 255 : 0;
        }
    }
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(window->sdl, shape, &mode);
    SDL_FreeSurface(shape);
    SDL_SetWindowPosition(window->sdl, window->rect.left, window->rect.top);
}

void Win32Compose(Win32Window* window, const RECT& rect)
{
    Win32Window* top = Win32TopLevel(window);
    if (!top)
        return;
    POINT offset = Win32OffsetInTopLevel(window);
    RECT dirty = rect;
    OffsetRect(&dirty, offset.x, offset.y);
    RECT bounds{0, 0, top->pixelWidth, top->pixelHeight};
    if (!IntersectRect(&dirty, &dirty, &bounds))
        return;
    if (top->composed.size() != top->pixels.size()) {
        top->composed = top->pixels;
        dirty = bounds;
    }
    for (int y = dirty.top; y < dirty.bottom; ++y) {
        std::size_t at = static_cast<std::size_t>(y) * top->pixelWidth + dirty.left;
        std::memcpy(top->composed.data() + at, top->pixels.data() + at, static_cast<std::size_t>(dirty.right - dirty.left) * 4);
    }
    ComposeChildren(top, top, POINT{0, 0}, dirty);
    Show(top, dirty);
}

void Win32PumpDisplayEvents()
{
    if (!Win32IsDisplayThread())
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Translate(e);
}

bool Win32CursorPos(POINT* point)
{
    DisplayState& s = State();
    if (s.x11 && Win32IsDisplayThread()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *point = POINT{x, y};
        return true;
    }
    *point = Win32LastCursor();
    return true;
}

POINT Win32LastCursor()
{
    return POINT{g_cursorX.load(), g_cursorY.load()};
}

void Win32BeginCaptionDrag(Win32Window* window, POINT press)
{
    Win32Window* top = Win32TopLevel(window);
    // Where SDL's hit test works the system already moves the window.
    if (!top || (top->sdl && SDL_GetWindowData(top->sdl, kHitTestKey)))
        return;
    g_drag.window = top->handle;
    g_drag.startCursor = press;
    g_drag.startPosition = POINT{top->rect.left, top->rect.top};
}

// --- Present.h ----------------------------------------------------------------------

BOOL Win32PresentToWindow(HWND handle, const void* bgra, int width, int height, int pitch)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || window->threadId != GetCurrentThreadId() || !bgra || width <= 0 || height <= 0 ||
        pitch < width * 4)
        return FALSE;
    int w = std::min(width, window->pixelWidth), h = std::min(height, window->pixelHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(window->pixels.data() + static_cast<std::size_t>(y) * window->pixelWidth,
                    static_cast<const std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch,
                    static_cast<std::size_t>(w) * 4);
    if (window->Visible())
        Win32Compose(window, RECT{0, 0, w, h});
    return TRUE;
}

void Win32PresentHook(HWND window, const void* bgra, int width, int height, int pitch, void*)
{
    Win32PresentToWindow(window, bgra, width, height, pitch);
}

BOOL Win32ReadWindowImage(HWND handle, void* bgra, int width, int height, int pitch)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || window->threadId != GetCurrentThreadId() || !bgra || width <= 0 || height <= 0 ||
        pitch < width * 4)
        return FALSE;
    Win32Window* top = Win32TopLevel(window);
    if (top->composed.size() != top->pixels.size())
        Win32Compose(top, RECT{0, 0, top->Width(), top->Height()});
    const std::vector<std::uint32_t>& source = window == top ? top->composed : window->pixels;
    int w = std::min(width, window->pixelWidth), h = std::min(height, window->pixelHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch,
                    source.data() + static_cast<std::size_t>(y) * window->pixelWidth, static_cast<std::size_t>(w) * 4);
    return TRUE;
}

const char* Win32VideoDriver()
{
    DisplayState& s = State();
    return s.open ? s.driver.c_str() : "";
}

BOOL Win32HasShapedWindows()
{
    return State().x11;
}

BOOL Win32HasInteractiveDisplay()
{
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0))
        return FALSE;
    DisplayState& s = State();
    if (s.open && (s.driver == "offscreen" || s.driver == "dummy"))
        return FALSE;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

BOOL Win32PushMouseMove(HWND handle, int x, int y)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl)
        return FALSE;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window->sdl);
    e.motion.x = x;
    e.motion.y = y;
    return SDL_PushEvent(&e) == 1;
}

BOOL Win32PushMouseButton(HWND handle, int x, int y, int button, BOOL down, int clicks)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl || button < 0 || button > 2)
        return FALSE;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window->sdl);
    static const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    e.button.button = buttons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(std::clamp(clicks, 1, 255));
    e.button.x = x;
    e.button.y = y;
    return SDL_PushEvent(&e) == 1;
}

BOOL Win32PushKey(HWND handle, int virtualKey, BOOL down)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl)
        return FALSE;
    SDL_Keycode key = SDLK_UNKNOWN;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        key = SDLK_a + (virtualKey - 'A');
    else if (virtualKey >= '0' && virtualKey <= '9')
        key = SDLK_0 + (virtualKey - '0');
    else {
        for (SDL_Keycode k : {SDLK_TAB, SDLK_RETURN, SDLK_LSHIFT, SDLK_LCTRL, SDLK_LALT, SDLK_ESCAPE, SDLK_SPACE,
                              SDLK_BACKSPACE, SDLK_LEFT, SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_DELETE}) {
            if (VirtualKey(k) == virtualKey)
                key = k;
        }
    }
    if (key == SDLK_UNKNOWN)
        return FALSE;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window->sdl);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return SDL_PushEvent(&e) == 1;
}
