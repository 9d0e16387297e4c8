// Win32 stand-in for user32's painting: update regions, window DCs, window regions.
#include "win32/GdiObjects.h"
#include "win32/Sync.h"
#include "win32/Thread.h"
#include "win32/WindowData.h"

namespace {

// Keeps each window's update region, hands out DCs for drawing and applies window regions.
// InvalidateRect adds to the update region and ValidateRect subtracts from it; BeginPaint takes
// what has gathered, empties it and opens a DC that EndPaint closes. Drawing code gets its pixels
// from Win32DcSurface and reports the touched area to Win32DcDrawn, which composites it. Functions
// that change a window look it up through OwnWindow, which turns away windows of other threads.
Win32Window* OwnWindow(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    return window && window->threadId == GetCurrentThreadId() ? window : nullptr;
}

} // namespace

// A DC without a window draws into its bitmap, a window DC straight into the window's pixel store.
// On false, `surface` is left untouched.
bool Win32DcSurface(Win32Dc* dc, Win32Surface* surface)
{
    if (!dc->window) {
        Win32Bitmap* bitmap = Win32FindBitmap(dc->bitmap);
        if (!bitmap)
            return false;
        *surface = bitmap->Surface();
        return true;
    }
    // The surface points into the pixel vector itself, so resizing that vector leaves it dangling.
    // At 4 bytes a pixel, a width of 100 gives a stride of 400.
    Win32Window* window = OwnWindow(dc->window);
    if (!window || window->pixels.empty())
        return false;
    *surface = Win32Surface{reinterpret_cast<std::uint8_t*>(window->pixels.data()), window->pixelWidth,
                            window->pixelHeight, window->pixelWidth * 4, 32, false, nullptr};
    return true;
}

void Win32DcDrawn(Win32Dc* dc, const RECT& rect)
{
    if (Win32Window* window = OwnWindow(dc->window))
        Win32Compose(window, rect);
}

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    // A null handle spreads the call over the thread's own windows, clipping `rect` to each in
    // turn.
    if (!handle) {
        for (Win32Window* window : Win32ThreadWindows(GetCurrentThreadId()))
            InvalidateRect(window->handle, rect, erase);
        return TRUE;
    }
    Win32Window* window = OwnWindow(handle);
    if (!window)
        return FALSE;
    RECT client{0, 0, window->Width(), window->Height()};
    RECT area = client;
    // In a 100 x 50 window, the rectangle 80,40,120,60 is cut to 80,40,100,50. One wholly outside
    // succeeds but changes neither the region nor the erase flag.
    if (rect && !IntersectRect(&area, rect, &client))
        return TRUE;
    window->update = Win32RegionData::Combine(window->update, Win32RegionData(area), Win32RegionData::Op::Or);
    // Once asked for, an erase stays pending even if later calls pass FALSE.
    window->erase = window->erase || erase;
    Win32WakeWaiters();
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect)
{
    Win32Window* window = OwnWindow(handle);
    if (!window)
        return FALSE;
    if (!rect) {
        window->update = Win32RegionData();
        window->erase = false;
        return TRUE;
    }
    window->update = Win32RegionData::Combine(window->update, Win32RegionData(*rect), Win32RegionData::Op::Diff);
    // A partly validated window keeps its pending erase for the area still left.
    if (window->update.IsEmpty())
        window->erase = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND handle, LPRECT rect, BOOL erase)
{
    Win32Window* window = OwnWindow(handle);
    if (!window)
        return FALSE;
    // The bounds are copied before the erase message, while the return value reflects the region
    // after its handler ran.
    if (rect)
        *rect = window->update.Bounds();
    if (erase && window->erase && !window->update.IsEmpty()) {
        HDC dc = GetDC(handle);
        // A handler that returns 0 leaves the erase pending, so BeginPaint will ask again.
        window->erase = !SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(handle, dc);
    }
    return !window->update.IsEmpty();
}

BOOL UpdateWindow(HWND handle)
{
    Win32Window* window = OwnWindow(handle);
    if (!window)
        return FALSE;
    // The paint is sent directly rather than queued. A hidden window keeps its update region.
    if (!window->update.IsEmpty() && window->Visible())
        SendMessageA(handle, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint)
{
    Win32Window* window = OwnWindow(handle);
    if (!window || !paint)
        return nullptr;
    HDC dcHandle = window->ownDc ? window->ownDc : Win32CreateWindowDc(handle, false);
    Win32Dc* dc = Win32FindDc(dcHandle);
    RECT client{0, 0, window->Width(), window->Height()};
    RECT area = window->update.Bounds();
    IntersectRect(&area, &area, &client);
    // Remembered here because the flag is cleared before the erase message goes out.
    bool erase = window->erase;
    // Validate first, so that drawing during the paint may invalidate again.
    window->update = Win32RegionData();
    window->erase = false;
    dc->painting = true;
    dc->paintRect = area;
    *paint = PAINTSTRUCT{};
    paint->hdc = dcHandle;
    paint->rcPaint = area;
    paint->fErase = TRUE;
    if (erase && !IsRectEmpty(&area))
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dcHandle), 0) ? FALSE : TRUE;
    return dcHandle;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    Win32Dc* dc = Win32FindDc(paint->hdc);
    if (!dc || dc->window != handle)
        return FALSE;
    dc->painting = false;
    // A window's own DC outlives the paint; one made by BeginPaint ends here.
    if (!dc->ownDc)
        Win32RemoveGdiObject(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND handle)
{
    Win32Window* window = OwnWindow(handle);
    if (!window)
        return nullptr;
    return window->ownDc ? window->ownDc : Win32CreateWindowDc(handle, false);
}

HDC GetWindowDC(HWND handle)
{
    return GetDC(handle);
}

int ReleaseDC(HWND handle, HDC dcHandle)
{
    Win32Dc* dc = Win32FindDc(dcHandle);
    if (!dc || !dc->window || (handle && dc->window != handle))
        return 0;
    if (!dc->ownDc)
        Win32RemoveGdiObject(dcHandle);
    return 1;
}

HWND WindowFromDC(HDC dcHandle)
{
    Win32Dc* dc = Win32FindDc(dcHandle);
    return dc ? dc->window : nullptr;
}

int SetWindowRgn(HWND handle, HRGN region, BOOL)
{
    Win32Window* window = OwnWindow(handle);
    if (!window)
        return 0;
    if (region) {
        Win32Region* r = Win32FindRegion(region);
        if (!r)
            return 0;
        window->region = r->data;
        // The data was copied first; the caller must not use the handle after success. On failure
        // above, it still exists.
        DeleteObject(region); // the system owns the region from now on
    } else {
        window->region.reset();
    }
    if (window->sdl)
        Win32DisplayShape(window);
    // A child's rectangle is in its parent's client coordinates, so the parent is composited
    // there, including whatever the new shape uncovers.
    if (window->IsChild()) {
        if (Win32Window* parent = Win32FindWindow(window->parent))
            Win32Compose(parent, window->rect);
    } else {
        Win32Compose(window, RECT{0, 0, window->Width(), window->Height()});
    }
    return 1;
}

int GetWindowRgn(HWND handle, HRGN region)
{
    Win32Window* window = Win32FindWindow(handle);
    Win32Region* r = Win32FindRegion(region);
    if (!window || !r || !window->region)
        return ERROR;
    // The caller keeps its own region handle; only the contents are replaced.
    r->data = *window->region;
    return r->data.Type();
}
