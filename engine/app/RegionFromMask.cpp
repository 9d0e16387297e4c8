// CWindow::SetRegionFromMask: a window region from a mask bitmap (white is outside).
#include "engine/app/Bitmap.h"
#include "engine/app/Window.h"

namespace {

constexpr COLORREF kOutside = 0xFFFFFF;

} // namespace

bool CWindow::SetRegionFromMask(const CBitmap& mask)
{
    HDC source = mask.GetDC();
    if (!source || !m_hWnd)
        return false;
    const int width = mask.Width();
    const int height = mask.Height();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region)
        return false;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            while (x < width && GetPixel(source, x, y) == kOutside)
                ++x;
            const int start = x;
            while (x < width && GetPixel(source, x, y) != kOutside)
                ++x;
            if (start == x)
                continue; // a row ending in white adds nothing
            HRGN run = CreateRectRgn(start, y, x, y + 1);
            int result = run ? CombineRgn(region, region, run, RGN_OR) : ERROR;
            if (run)
                DeleteObject(run);
            if (result == ERROR) {
                DeleteObject(region);
                return false;
            }
        }
    }
    // On success the system owns the region.
    if (!SetWindowRgn(m_hWnd, region, FALSE)) {
        DeleteObject(region);
        return false;
    }
    return true;
}
