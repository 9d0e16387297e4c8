// Win32 stand-in, SDL side: the display, SDL windows, their shapes and the composition of what they show.
#include "win32/DisplayCaps.h"
#include "win32/DisplayState.h"
#include "win32/GdiObjects.h"
#include "win32/Present.h"
#include "win32/Thread.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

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

// Behind a window of a depth-32 visual a compositor shows the desktop through the pixels
// whose alpha is 0: outside the window's region they are transparent black (compositors
// take the alpha as premultiplied), inside it opaque; a window without a region is
// opaque throughout. `in` is window row `y` from column `left`, `w` pixels.
void CoverRow(std::uint32_t* out, const std::uint32_t* in, const Win32Window* top, int y, int left, int w)
{
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    if (!top->region) {
        for (int x = 0; x < w; ++x)
            out[x] = in[x] | kOpaque;
        return;
    }
    std::fill_n(out, static_cast<std::size_t>(w), 0u);
    if (const auto* spans = top->region->SpansOfRow(y)) {
        for (const auto& span : *spans) {
            const int from = std::max<int>(span.left, left), to = std::min<int>(span.right, left + w);
            for (int x = from; x < to; ++x)
                out[x - left] = in[x - left] | kOpaque;
        }
    }
}

} // namespace

Win32DisplayState& Win32Display()
{
    static auto* state = new Win32DisplayState;
    return *state;
}

Win32Window* Win32WindowOfSdl(SDL_Window* sdl)
{
    if (!sdl)
        return nullptr;
    return Win32FindWindow(static_cast<HWND>(SDL_GetWindowData(sdl, kWin32HandleKey)));
}

Win32Window* Win32WindowOfSdlId(Uint32 id)
{
    return Win32WindowOfSdl(SDL_GetWindowFromID(id));
}

namespace {

// Writes rectangle `r` of a top-level window's composed image to `target` (display
// pixels of format `format`, the rectangle's top-left corner at `target`).
struct ComposedRect {
    const Win32Window* top;
    RECT r;
    Uint32 format;
};

void WriteComposed(void* context, std::uint8_t* target, int pitch)
{
    const auto& c = *static_cast<const ComposedRect*>(context);
    const Win32Window* top = c.top;
    const RECT& r = c.r;
    const int k = Win32Display().scale;
    const std::uint32_t* source = top->composed.data() + static_cast<std::size_t>(r.top) * top->pixelWidth + r.left;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const bool argb = c.format == SDL_PIXELFORMAT_ARGB8888;
    const bool direct = argb || c.format == SDL_PIXELFORMAT_RGB888;
    // At scale k every pixel becomes a k x k block: each row widened once, then written k times.
    std::vector<std::uint32_t> wide(k > 1 ? static_cast<std::size_t>(w) * k : 0);
    std::vector<std::uint32_t> covered(argb ? static_cast<std::size_t>(w) : 0);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = source + static_cast<std::size_t>(y) * top->pixelWidth;
        if (argb) {
            CoverRow(covered.data(), row, top, r.top + y, r.left, w);
            row = covered.data();
        }
        if (k > 1) {
            for (int x = 0; x < w; ++x)
                std::fill_n(wide.data() + static_cast<std::size_t>(x) * k, k, row[x]);
            row = wide.data();
        }
        for (int copy = 0; copy < k; ++copy) {
            std::uint8_t* out = target + (static_cast<std::size_t>(y) * k + copy) * pitch;
            if (direct)
                std::memcpy(out, row, static_cast<std::size_t>(w) * k * 4);
            else
                SDL_ConvertPixels(w * k, 1, SDL_PIXELFORMAT_RGB888, row, w * k * 4, c.format, out, pitch);
        }
    }
}

} // namespace

void Win32ShowComposed(Win32Window* top, const RECT& dirty)
{
    if (!top->sdl || Win32Display().lost || !top->Visible() || top->minimised || top->composed.empty())
        return;
    const int k = Win32Display().scale;
    ComposedRect c{top, dirty, SDL_PIXELFORMAT_ARGB8888};
    if (Win32Display().renderer) {
        int w = 0, h = 0;
        SDL_GetWindowSize(top->sdl, &w, &h);
        RECT bounds{0, 0, std::min(w / k, top->pixelWidth), std::min(h / k, top->pixelHeight)};
        if (!IntersectRect(&c.r, &c.r, &bounds))
            return;
        SDL_Rect rect{static_cast<int>(c.r.left) * k, static_cast<int>(c.r.top) * k,
                      static_cast<int>(c.r.right - c.r.left) * k, static_cast<int>(c.r.bottom - c.r.top) * k};
        Win32RendererShow(top, rect, WriteComposed, &c);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(top->sdl);
    if (!surface)
        return;
    RECT bounds{0, 0, std::min(surface->w / k, top->pixelWidth), std::min(surface->h / k, top->pixelHeight)};
    if (!IntersectRect(&c.r, &c.r, &bounds))
        return;
    c.format = surface->format->format;
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    auto* target = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(c.r.top) * k * surface->pitch +
                   static_cast<std::size_t>(c.r.left) * k * surface->format->BytesPerPixel;
    WriteComposed(&c, target, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_Rect rect{static_cast<int>(c.r.left) * k, static_cast<int>(c.r.top) * k,
                  static_cast<int>(c.r.right - c.r.left) * k, static_cast<int>(c.r.bottom - c.r.top) * k};
    SDL_UpdateWindowSurfaceRects(top->sdl, &rect, 1);
}

bool Win32OpenDisplay()
{
    Win32DisplayState& s = Win32Display();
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
    // Natively on Wayland: no toolkit frame (libdecor's title bar and shadow) around a
    // borderless window, and windows with an alpha channel the compositor honours.
    SDL_SetHint("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0");
    SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "1");
    // SDL starts its Wayland driver when no X display is named (or when told to), on
    // WAYLAND_DISPLAY or else "wayland-0"; on a compositor without a seat it would fault.
    const bool wayland = forced ? std::strcmp(forced, "wayland") == 0 : !(std::getenv("DISPLAY") && *std::getenv("DISPLAY"));
    if (wayland && Win32LookForWaylandSeat() == Win32WaylandSeat::NoSeat) {
        std::fprintf(stderr, "win32: the Wayland compositor offers no seat (no pointer or keyboard); closing the "
                             "windows\n");
        s.lost = true;
        s.gone = true;
        return false;
    }
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const bool named = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                       (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
    // SDL itself falls back to its offscreen driver when no real one starts.
    const char* started = ok ? SDL_GetCurrentVideoDriver() : nullptr;
    if (ok && !forced && named && started &&
        (std::strcmp(started, "offscreen") == 0 || std::strcmp(started, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ok = false;
    }
    if (!ok && !forced && named) {
        // A display was named and cannot be reached (its server went away before the
        // program got to it): the program must not play on unseen.
        std::fprintf(stderr, "win32: the display cannot be opened (%s); closing the windows\n", SDL_GetError());
        s.lost = true;
        s.gone = true;
        return false;
    }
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
    // SDL's Wayland driver has no window framebuffer: windows are shown by a renderer.
    s.renderer = s.driver == "wayland";
    s.scale = Win32ChooseScale(s.requestedScale, s.x11);
    s.open = true;
    if (s.x11 || s.renderer)
        Win32WatchDisplay(); // from here on a broken connection raises the flag, not exit()
    return true;
}

bool Win32IsDisplayThread()
{
    Win32DisplayState& s = Win32Display();
    return s.open && s.threadId == GetCurrentThreadId();
}

int Win32DisplayFd()
{
    return Win32Display().fd;
}

RECT Win32DesktopRect()
{
    SDL_Rect bounds;
    if (Win32Display().open && SDL_GetDisplayBounds(0, &bounds) == 0)
        return RECT{Win32FromDisplay(bounds.x), Win32FromDisplay(bounds.y), Win32FromDisplay(bounds.x + bounds.w),
                    Win32FromDisplay(bounds.y + bounds.h)};
    return RECT{0, 0, 1024, 768};
}

void Win32DisplayCreate(Win32Window* window)
{
    Win32DisplayState& s = Win32Display();
    if (!Win32DisplayUsable()) {
        // Made after its display went: no SDL window, and it is asked to close.
        PostMessageA(window->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (s.renderer) {
        // Made for the renderer from the start (else SDL makes the window again), with
        // an alpha channel.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        flags |= SDL_WINDOW_OPENGL;
    }
    if (window->exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int w = Win32ToDisplay(std::max(window->Width(), 1)), h = Win32ToDisplay(std::max(window->Height(), 1));
    int x = Win32ToDisplay(window->rect.left), y = Win32ToDisplay(window->rect.top);
    SDL_Window* sdl = nullptr;
    if (s.x11) {
        Win32ChooseWindowVisual();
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
    SDL_SetWindowData(sdl, kWin32HandleKey, window->handle);
    Win32LetDisplayMove(window);
    if (window->shaped || s.renderer)
        Win32DisplayShape(window);
    SDL_SetWindowPosition(sdl, x, y);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (s.fd < 0 && SDL_GetWindowWMInfo(sdl, &info)) {
        if (info.subsystem == SDL_SYSWM_X11) {
            s.fd = ConnectionNumber(info.info.x11.display);
            s.xdisplay = info.info.x11.display;
            Win32WatchConnection();
        } else if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display) {
            // Waits for messages wake for the compositor's events too, and a compositor
            // that has gone hangs the socket up.
            s.fd = wl_display_get_fd(info.info.wl.display);
            Win32WatchWaylandConnection(s.fd);
        }
    }
}

void Win32DisplayDestroy(Win32Window* window)
{
    Win32ForgetDrag(window->handle);
    if (!window->sdl)
        return;
    Win32RendererForget(window);
    if (Win32DisplayUsable())
        SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
}

void Win32DisplayShow(Win32Window* window)
{
    if (!window->sdl || !Win32DisplayUsable())
        return;
    if (window->Visible()) {
        {
            Win32WaitingOnServer waiting;
            SDL_ShowWindow(window->sdl);
        }
        Win32ShowComposed(window, RECT{0, 0, window->Width(), window->Height()});
    } else {
        Win32WaitingOnServer waiting;
        SDL_HideWindow(window->sdl);
    }
}

bool Win32DisplayMinimise(Win32Window* window, bool minimise)
{
    if (!window->sdl || !Win32DisplayUsable())
        return false;
    if (minimise) {
        SDL_MinimizeWindow(window->sdl);
    } else {
        Win32WaitingOnServer waiting; // restoring maps the window again and waits for it
        SDL_RestoreWindow(window->sdl);
    }
    // On X11 only the window manager iconifies (some never do); its events say whether
    // it did. Other drivers report nothing.
    return minimise && Win32Display().x11;
}

void Win32DisplayPlace(Win32Window* window)
{
    if (!window->sdl || !Win32DisplayUsable())
        return;
    SDL_SetWindowPosition(window->sdl, Win32ToDisplay(window->rect.left), Win32ToDisplay(window->rect.top));
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    const int width = Win32ToDisplay(std::max(window->Width(), 1)), height = Win32ToDisplay(std::max(window->Height(), 1));
    if (w != width || h != height) {
        SDL_SetWindowSize(window->sdl, width, height);
        if (window->shaped || Win32Display().renderer)
            Win32DisplayShape(window);
    }
    // Said again only when it changes: on X11 each call is a message to the window manager.
    bool topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
    if (topmost != ((SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_ALWAYS_ON_TOP) != 0))
        SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
    Win32Compose(window, RECT{0, 0, window->Width(), window->Height()});
}

void Win32DisplayRaise(Win32Window* window)
{
    if (window->sdl && Win32DisplayUsable() && window->Visible())
        SDL_RaiseWindow(window->sdl);
}

bool Win32RealWindowPosition(Win32Window* top, POINT* position)
{
    Win32DisplayState& s = Win32Display();
    if (!top->sdl || !s.x11 || !Win32DisplayUsable())
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(top->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return false;
    *position = POINT{Win32FromDisplay(x), Win32FromDisplay(y)};
    return true;
}

void Win32DisplayShape(Win32Window* window)
{
    if (!window->sdl || !Win32DisplayUsable())
        return;
    if (Win32Display().renderer) {
        Win32SetInputRegion(window);
        return;
    }
    if (!window->shaped)
        return;
    const int k = Win32Display().scale;
    int w = std::max(window->Width(), 1) * k, h = std::max(window->Height(), 1) * k;
    SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shape)
        return;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(shape->pixels) + static_cast<std::size_t>(y) * shape->pitch;
        for (int x = 0; x < w; ++x) {
            bool inside = !window->region || window->region->Contains(x / k, y / k);
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = inside ? 255 : 0;
        }
    }
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(window->sdl, shape, &mode);
    SDL_FreeSurface(shape);
    SDL_SetWindowPosition(window->sdl, Win32ToDisplay(window->rect.left), Win32ToDisplay(window->rect.top));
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
    Win32ShowComposed(top, dirty);
}

BOOL Win32ReadShownImage(HWND handle, void* bgra, int width, int height, int pitch)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl || !Win32IsDisplayThread() || !Win32DisplayUsable() || !bgra || width <= 0 ||
        height <= 0 || pitch < width * 4)
        return FALSE;
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
    if (!surface)
        return FALSE;
    const int w = std::min(width, surface->w), h = std::min(height, surface->h);
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    const int failed = SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                                         SDL_PIXELFORMAT_ARGB8888, bgra, pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return failed == 0;
}

const char* Win32VideoDriver()
{
    Win32DisplayState& s = Win32Display();
    return s.open ? s.driver.c_str() : "";
}

BOOL Win32HasShapedWindows()
{
    return Win32Display().x11;
}

BOOL Win32HasInteractiveDisplay()
{
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0))
        return FALSE;
    Win32DisplayState& s = Win32Display();
    if (s.lost || (s.open && (s.driver == "offscreen" || s.driver == "dummy")))
        return FALSE;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

