// Win32 stand-in, SDL side: top-level windows shown through an SDL renderer, where the
// video driver has no window framebuffer of its own (SDL 2.26's Wayland driver).
//
// A window's picture goes into an ARGB8888 streaming texture, copied without blending
// over the whole back buffer, and presented. The window was made with an alpha channel
// (SDL_GL_ALPHA_SIZE 8, SDL_VIDEO_EGL_ALLOW_TRANSPARENCY), so the compositor shows the
// desktop through the pixels outside the window's region: alpha 0 and black, which is
// premultiplied alpha as Wayland takes it.
//
// The texture takes every change as it is drawn; the picture is presented once per look
// at the display's events (a whole frame, not each rectangle of it), since a present
// sends the whole buffer to the compositor.
//
// The renderer draws with an OpenGL context of SDL's on the display thread, which can
// also be the thread of a Direct3D device (an EGL context of its own). SDL believes its
// context stays current between its calls; the stand-in makes that true only inside a
// present: the thread's EGL context is noted before, and after SDL has let go of its
// own the noted one is made current again.
#include "win32/DisplayState.h"

#include <EGL/egl.h>

#include <cstdio>
#include <vector>

namespace {

const char* const kPresenterKey = "win32.presenter";

struct Presenter {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool failed = false;
    bool pending = false;
};

// Windows with changes not yet presented (display thread only).
std::vector<HWND> g_pending;

class KeepEglContext {
public:
    KeepEglContext()
        : m_display(eglGetCurrentDisplay()), m_context(eglGetCurrentContext()), m_draw(eglGetCurrentSurface(EGL_DRAW)),
          m_read(eglGetCurrentSurface(EGL_READ))
    {
    }
    ~KeepEglContext()
    {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (m_context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_display, m_draw, m_read, m_context);
    }
    KeepEglContext(const KeepEglContext&) = delete;
    KeepEglContext& operator=(const KeepEglContext&) = delete;

private:
    EGLDisplay m_display;
    EGLContext m_context;
    EGLSurface m_draw;
    EGLSurface m_read;
};

// Said once per window, when it fails: the window then stays empty on screen.
void Say(const char* what)
{
    std::fprintf(stderr, "win32: %s: %s\n", what, SDL_GetError());
}

// The window's presenter with a texture of `width` x `height`, made on first use; null
// once making it has failed (the window then shows nothing, and says so once).
Presenter* PresenterOf(Win32Window* top, int width, int height)
{
    auto* p = static_cast<Presenter*>(SDL_GetWindowData(top->sdl, kPresenterKey));
    if (!p) {
        p = new Presenter;
        SDL_SetWindowData(top->sdl, kPresenterKey, p);
    }
    if (p->failed)
        return nullptr;
    if (!p->renderer) {
        p->renderer = SDL_CreateRenderer(top->sdl, -1, SDL_RENDERER_ACCELERATED);
        if (!p->renderer) {
            Say("no renderer for the window");
            p->failed = true;
            return nullptr;
        }
    }
    if (!p->texture || p->width != width || p->height != height) {
        if (p->texture)
            SDL_DestroyTexture(p->texture);
        p->texture = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!p->texture) {
            Say("no texture for the window");
            p->failed = true;
            return nullptr;
        }
        SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_NONE);
        p->width = width;
        p->height = height;
    }
    return p;
}

} // namespace

bool Win32RendererShow(Win32Window* top, const SDL_Rect& rect, void (*write)(void*, std::uint8_t*, int), void* context)
{
    if (!top->sdl)
        return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(top->sdl, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    KeepEglContext keep;
    Presenter* p = PresenterOf(top, width, height);
    if (!p)
        return false;
    if (rect.x < 0 || rect.y < 0 || rect.w <= 0 || rect.h <= 0 || rect.x + rect.w > width || rect.y + rect.h > height)
        return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(p->texture, &rect, &pixels, &pitch) != 0) {
        if (!p->failed)
            Say("the window's texture cannot be written");
        p->failed = true;
        return false;
    }
    write(context, static_cast<std::uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(p->texture);
    if (!p->pending) {
        p->pending = true;
        g_pending.push_back(top->handle);
    }
    return true;
}

void Win32RendererFlush()
{
    if (g_pending.empty())
        return;
    std::vector<HWND> pending;
    pending.swap(g_pending);
    KeepEglContext keep;
    for (HWND handle : pending) {
        Win32Window* top = Win32FindWindow(handle);
        if (!top || !top->sdl)
            continue;
        auto* p = static_cast<Presenter*>(SDL_GetWindowData(top->sdl, kPresenterKey));
        if (!p || !p->pending || !p->texture)
            continue;
        p->pending = false;
        if (!top->Visible() || top->minimised || !Win32DisplayUsable())
            continue;
        SDL_RenderCopy(p->renderer, p->texture, nullptr, nullptr);
        SDL_RenderPresent(p->renderer);
    }
}

void Win32RendererForget(Win32Window* top)
{
    if (!top->sdl)
        return;
    auto* p = static_cast<Presenter*>(SDL_GetWindowData(top->sdl, kPresenterKey));
    if (!p)
        return;
    SDL_SetWindowData(top->sdl, kPresenterKey, nullptr);
    if (p->renderer && Win32DisplayUsable()) {
        KeepEglContext keep;
        SDL_DestroyRenderer(p->renderer); // its textures with it
    }
    delete p;
}
