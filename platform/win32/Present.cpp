// Win32 stand-in: presentation, images put into windows and read back from what they show.
#include "win32/Present.h"
#include "win32/Thread.h"
#include "win32/WindowData.h"

#include <algorithm>
#include <cstring>

// Copies images row by row between a caller's buffer and a window's stored pixels, and has the
// visible result composited into the top-level window. Both directions work only on the window's
// own thread and clip to the smaller of image and window. The caller's rows are pitch bytes apart,
// the window's are packed at pixelWidth.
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
    // A hidden window still keeps the new pixels; only the compositing is skipped.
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
    // A size mismatch means the composite does not fit the current pixels, so the whole window is
    // composited before reading.
    if (top->composed.size() != top->pixels.size())
        Win32Compose(top, RECT{0, 0, top->Width(), top->Height()});
    // A child yields its own stored pixels, without anything composited over them.
    const std::vector<std::uint32_t>& source = window == top ? top->composed : window->pixels;
    int w = std::min(width, window->pixelWidth), h = std::min(height, window->pixelHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch,
                    source.data() + static_cast<std::size_t>(y) * window->pixelWidth, static_cast<std::size_t>(w) * 4);
    return TRUE;
}
