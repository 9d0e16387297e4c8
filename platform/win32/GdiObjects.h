// Win32 stand-in, internal: the GDI object table, bitmaps, brushes, regions and DCs.
#pragma once

#include "win32/Gdi.h"
#include "win32/RegionData.h"

#include <memory>
#include <optional>
#include <vector>

enum class Win32GdiKind { Bitmap, Brush, Pen, Font, Region, Dc };

struct Win32GdiObject {
    explicit Win32GdiObject(Win32GdiKind kind) : kind(kind) {}
    virtual ~Win32GdiObject() = default;
    Win32GdiKind kind;
    bool stock = false;
};

// Pixels as one blit sees them: 32-bit BGRX or 8-bit indices with a colour table.
struct Win32Surface {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bpp = 32;
    bool bottomUp = false;
    const RGBQUAD* palette = nullptr;
    std::uint8_t* Row(int y) const { return bits + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }
    // 0x00RRGGBB
    std::uint32_t Read(int x, int y) const;
    void Write(int x, int y, std::uint32_t rgb) const;
};

struct Win32Bitmap final : Win32GdiObject {
    Win32Bitmap() : Win32GdiObject(Win32GdiKind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bpp = 32;
    bool bottomUp = false;
    bool dibSection = false;
    int stride = 0;
    std::vector<std::uint8_t> bits;
    RGBQUAD palette[256] = {};
    int paletteSize = 0;
    HDC selectedInto = nullptr;
    Win32Surface Surface() { return Win32Surface{bits.data(), width, height, stride, bpp, bottomUp, palette}; }
};

struct Win32Brush final : Win32GdiObject {
    Win32Brush() : Win32GdiObject(Win32GdiKind::Brush) {}
    COLORREF colour = 0;
    bool hollow = false;
};

struct Win32Pen final : Win32GdiObject {
    Win32Pen() : Win32GdiObject(Win32GdiKind::Pen) {}
    COLORREF colour = 0;
};

struct Win32Font final : Win32GdiObject {
    Win32Font() : Win32GdiObject(Win32GdiKind::Font) {}
    int height = 0;
};

struct Win32Region final : Win32GdiObject {
    Win32Region() : Win32GdiObject(Win32GdiKind::Region) {}
    Win32RegionData data;
};

struct Win32Dc final : Win32GdiObject {
    Win32Dc() : Win32GdiObject(Win32GdiKind::Dc) {}
    HWND window = nullptr; // null for a memory DC
    bool ownDc = false;    // a CS_OWNDC window's DC, deleted with the window
    bool painting = false; // between BeginPaint and EndPaint
    RECT paintRect{};      // client coordinates
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    std::optional<Win32RegionData> clip; // device coordinates
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    int bkMode = OPAQUE;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
};

// Adds an object and returns its handle.
HGDIOBJ Win32AddGdiObject(std::unique_ptr<Win32GdiObject> object);
// The live object behind a handle, or null (also for a handle of another kind).
Win32GdiObject* Win32FindGdiObject(HGDIOBJ handle);
template <class T>
T* Win32FindGdi(HGDIOBJ handle, Win32GdiKind kind)
{
    Win32GdiObject* object = Win32FindGdiObject(handle);
    return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}
inline Win32Dc* Win32FindDc(HDC dc) { return Win32FindGdi<Win32Dc>(dc, Win32GdiKind::Dc); }
inline Win32Bitmap* Win32FindBitmap(HGDIOBJ b) { return Win32FindGdi<Win32Bitmap>(b, Win32GdiKind::Bitmap); }
inline Win32Region* Win32FindRegion(HGDIOBJ r) { return Win32FindGdi<Win32Region>(r, Win32GdiKind::Region); }
// Removes and destroys an object.
void Win32RemoveGdiObject(HGDIOBJ handle);
// The 1 x 1 bitmap that a new memory DC holds.
HGDIOBJ Win32StockBitmap();
// A new DC drawing into a window's pixels (window DCs), with the stock objects selected.
HDC Win32CreateWindowDc(HWND window, bool ownDc);
// Where the DC draws. False for a window DC whose window is gone.
bool Win32DcSurface(Win32Dc* dc, Win32Surface* surface);
// Reports a drawn rectangle (device coordinates) of a window DC to the compositor.
void Win32DcDrawn(Win32Dc* dc, const RECT& rect);
// A new 32-bit (or 8-bit) bitmap cleared to zero; null when the size is not sensible.
std::unique_ptr<Win32Bitmap> Win32NewBitmap(int width, int height, int bpp, bool bottomUp);
// The nearest entry of a colour table to an 0x00RRGGBB colour.
int Win32NearestPaletteIndex(const RGBQUAD* palette, int size, std::uint32_t rgb);
// 0x00RRGGBB of a COLORREF (0x00BBGGRR) and back.
inline std::uint32_t Win32RgbFromColorRef(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF Win32ColorRefFromRgb(std::uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
