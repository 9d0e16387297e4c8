// Win32 stand-in for gdi32's device contexts: selection, mapping, attributes, clip boxes.
#include "win32/GdiObjects.h"
#include "win32/WindowData.h"

#include <cstring>

namespace {

// Keeps each device context as a record that holds the handles of its selected objects, its
// mapping, its colours and an optional clip region, and serves the gdi32 calls that read or change
// them. The calls on a DC look the record up from its handle and report failure when there is
// none. A bitmap also remembers the DC it is selected into; SelectObject and DeleteDC keep that
// link in step with the DC's own bitmap handle, and DeleteObject relies on it. GetClipBox brings
// the state together: it intersects the drawable area with the clip in device coordinates, then
// converts the result through DPtoLP.
HGDIOBJ* Slot(Win32Dc* dc, Win32GdiKind kind)
{
    switch (kind) {
    case Win32GdiKind::Bitmap: return &dc->bitmap;
    case Win32GdiKind::Brush: return &dc->brush;
    case Win32GdiKind::Pen: return &dc->pen;
    case Win32GdiKind::Font: return &dc->font;
    default: return nullptr;
    }
}

// Leaves the bitmap alone, because the two kinds of DC differ there: CreateCompatibleDC adds the
// stock bitmap itself, and a window DC gets none.
void SelectDefaults(Win32Dc* dc)
{
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->font = GetStockObject(SYSTEM_FONT);
}

// Logical to device coordinates of one axis.
LONG ToDevice(LONG v, LONG windowOrg, LONG windowExt, LONG viewportOrg, LONG viewportExt)
{
    // A zero extent cannot be divided by, so every coordinate collapses onto the origin.
    if (windowExt == 0)
        return viewportOrg;
    // Widening to 64 bits keeps the difference and the product from overflowing, and multiplying
    // before dividing keeps the precision. With v 50, window origin 10 and extent 100, viewport
    // origin 5 and extent 200, the result is 40 * 200 / 100 + 5 = 85.
    return static_cast<LONG>((static_cast<long long>(v) - windowOrg) * viewportExt / windowExt + viewportOrg);
}

// The inverse of ToDevice, with window and viewport swapped: 85 from the example there gives 80 *
// 100 / 200 + 10 = 50. The division drops fractions, so a round trip can lose units: with window
// extent 2 and viewport extent 1, logical 3 becomes device 1 and comes back as 2.
LONG ToLogical(LONG v, LONG windowOrg, LONG windowExt, LONG viewportOrg, LONG viewportExt)
{
    if (viewportExt == 0)
        return windowOrg;
    return static_cast<LONG>((static_cast<long long>(v) - viewportOrg) * windowExt / viewportExt + windowOrg);
}

} // namespace

// The DC passed in is ignored, so nothing is inherited from it.
HDC CreateCompatibleDC(HDC)
{
    auto dc = std::make_unique<Win32Dc>();
    SelectDefaults(dc.get());
    HGDIOBJ stockBitmap = Win32StockBitmap();
    // The stock bitmap's selectedInto is not set, as in SelectObject, so that any number of memory
    // DCs can hold it at once.
    dc->bitmap = stockBitmap;
    return static_cast<HDC>(Win32AddGdiObject(std::move(dc)));
}

// A non-null window is what tells this DC from a memory DC: SelectObject then refuses bitmaps,
// GetObjectType answers OBJ_DC and GetClipBox measures the window. With ownDc set, DeleteDC
// refuses the handle.
HDC Win32CreateWindowDc(HWND window, bool ownDc)
{
    auto dc = std::make_unique<Win32Dc>();
    SelectDefaults(dc.get());
    dc->window = window;
    dc->ownDc = ownDc;
    return static_cast<HDC>(Win32AddGdiObject(std::move(dc)));
}

BOOL DeleteDC(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || dc->ownDc)
        return FALSE;
    // The bitmap outlives the DC, so its link is cleared before the record goes; DeleteObject and
    // SelectObject then see it as free.
    if (Win32Bitmap* bitmap = Win32FindBitmap(dc->bitmap); bitmap && bitmap->selectedInto == handle)
        bitmap->selectedInto = nullptr;
    Win32RemoveGdiObject(handle);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    Win32Dc* dc = Win32FindDc(handle);
    Win32GdiObject* target = Win32FindGdiObject(object);
    if (!dc || !target)
        return nullptr;
    // A region is copied into the clip rather than held by handle. The value returned is a region
    // type cast to a handle, so it cannot be selected back like a previous brush or pen.
    if (target->kind == Win32GdiKind::Region) {
        SelectClipRgn(handle, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(
            dc->clip ? dc->clip->Type() : SIMPLEREGION));
    }
    HGDIOBJ* slot = Slot(dc, target->kind);
    if (!slot)
        return nullptr;
    if (target->kind == Win32GdiKind::Bitmap) {
        // Bitmaps go only into memory DCs, and into one DC at a time.
        auto* bitmap = static_cast<Win32Bitmap*>(target);
        // Selecting a bitmap again into the DC that already holds it is allowed.
        if (dc->window || (bitmap->selectedInto && bitmap->selectedInto != handle && !bitmap->stock))
            return nullptr;
        // The old bitmap is released before the new one is claimed. When both are the same bitmap,
        // the reverse order would wipe the claim just made.
        if (Win32Bitmap* old = Win32FindBitmap(dc->bitmap); old && old->selectedInto == handle)
            old->selectedInto = nullptr;
        if (!bitmap->stock)
            bitmap->selectedInto = handle;
    }
    HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_PEN: return dc->pen;
    case OBJ_FONT: return dc->font;
    default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle)
{
    Win32GdiObject* object = Win32FindGdiObject(handle);
    if (!object)
        return 0;
    switch (object->kind) {
    case Win32GdiKind::Bitmap: return OBJ_BITMAP;
    case Win32GdiKind::Brush: return OBJ_BRUSH;
    case Win32GdiKind::Pen: return OBJ_PEN;
    case Win32GdiKind::Font: return OBJ_FONT;
    case Win32GdiKind::Region: return OBJ_REGION;
    case Win32GdiKind::Dc: return static_cast<Win32Dc*>(object)->window ? OBJ_DC : OBJ_MEMDC;
    }
    return 0;
}

// Answers for bitmaps only. A null buffer asks for the size needed; a DIB section fills a
// DIBSECTION if the buffer has room for one, and otherwise just the BITMAP part.
int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer)
{
    Win32Bitmap* bitmap = Win32FindBitmap(handle);
    if (!bitmap)
        return 0;
    // For a DIB section the bits pointer leads to the bitmap's own pixels, not to a copy, so it
    // must not be used after the bitmap is deleted.
    BITMAP info{0, bitmap->width, bitmap->height, bitmap->stride, 1, static_cast<WORD>(bitmap->bpp),
                bitmap->dibSection ? bitmap->bits.data() : nullptr};
    if (!buffer)
        return bitmap->dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
    if (bitmap->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION section{};
        section.dsBm = info;
        section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        section.dsBmih.biWidth = bitmap->width;
        // The sign carries the row order: a bitmap 64 rows high reports 64 when bottom-up and -64
        // when top-down.
        section.dsBmih.biHeight = bitmap->bottomUp ? bitmap->height : -bitmap->height;
        section.dsBmih.biPlanes = 1;
        section.dsBmih.biBitCount = static_cast<WORD>(bitmap->bpp);
        section.dsBmih.biCompression = BI_RGB;
        section.dsBmih.biSizeImage = static_cast<DWORD>(bitmap->bits.size());
        section.dsBmih.biClrUsed = static_cast<DWORD>(bitmap->paletteSize);
        std::memcpy(buffer, &section, sizeof section);
        return sizeof(DIBSECTION);
    }
    // A buffer that is too small gets nothing at all, not a partial structure.
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    std::memcpy(buffer, &info, sizeof info);
    return sizeof(BITMAP);
}

BOOL DeleteObject(HGDIOBJ handle)
{
    Win32GdiObject* object = Win32FindGdiObject(handle);
    // DCs are turned away here because DeleteDC has to release their bitmap first.
    if (!object || object->kind == Win32GdiKind::Dc)
        return FALSE;
    if (object->stock)
        return TRUE; // deleting a stock object is harmless, as on Windows
    // An object still selected into a DC stays alive; Windows refuses to delete it.
    if (object->kind == Win32GdiKind::Bitmap && static_cast<Win32Bitmap*>(object)->selectedInto &&
        Win32FindDc(static_cast<Win32Bitmap*>(object)->selectedInto))
        return FALSE;
    // A bitmap whose selectedInto names a DC that no longer exists also gets here, since only a
    // live DC blocks the deletion.
    Win32RemoveGdiObject(handle);
    return TRUE;
}

BOOL GdiFlush()
{
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto brush = std::make_unique<Win32Brush>();
    // Keeps the three colour bytes and drops the top one: 0x02FF8040 is stored as 0xFF8040.
    brush->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(Win32AddGdiObject(std::move(brush)));
}

HPEN CreatePen(int, int, COLORREF colour)
{
    auto pen = std::make_unique<Win32Pen>();
    pen->colour = colour & 0xFFFFFF;
    return static_cast<HPEN>(Win32AddGdiObject(std::move(pen)));
}

// Only the height is kept; face, weight and the other attributes have no effect on the font
// object.
HFONT CreateFontA(int height, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR)
{
    auto font = std::make_unique<Win32Font>();
    font->height = height;
    return static_cast<HFONT>(Win32AddGdiObject(std::move(font)));
}

int SetMapMode(HDC handle, int mode)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int previous = dc->mapMode;
    dc->mapMode = mode;
    // Going back to MM_TEXT restores the 1:1 scale, since the extent setters ignore new values in
    // that mode. The origins are kept.
    if (mode == MM_TEXT) {
        dc->windowExt = SIZE{1, 1};
        dc->viewportExt = SIZE{1, 1};
    }
    return previous;
}

int GetMapMode(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    return dc ? dc->mapMode : 0;
}

// Defines the setter and getter for one point of the DC. The setter's previous may be null and is
// filled before the field changes; the getter needs its output pointer.
#define WIN32_DC_PAIR(Set, Get, field, Type, a, b)          \
    BOOL Set(HDC handle, int x, int y, Type* previous)      \
    {                                                       \
        Win32Dc* dc = Win32FindDc(handle);                  \
        if (!dc)                                            \
            return FALSE;                                   \
        if (previous)                                       \
            *previous = dc->field;                          \
        dc->field.a = x;                                    \
        dc->field.b = y;                                    \
        return TRUE;                                        \
    }                                                       \
    BOOL Get(HDC handle, Type* value)                       \
    {                                                       \
        Win32Dc* dc = Win32FindDc(handle);                  \
        if (!dc || !value)                                  \
            return FALSE;                                   \
        *value = dc->field;                                 \
        return TRUE;                                        \
    }
// Unlike the extents, the origins can be changed in every mapping mode.
WIN32_DC_PAIR(SetWindowOrgEx, GetWindowOrgEx, windowOrg, POINT, x, y)
WIN32_DC_PAIR(SetViewportOrgEx, GetViewportOrgEx, viewportOrg, POINT, x, y)
#undef WIN32_DC_PAIR

BOOL SetWindowExtEx(HDC handle, int x, int y, LPSIZE previous)
{
    Win32Dc* dc = Win32FindDc(handle);
    // Zero is refused because ToDevice divides by this extent.
    if (!dc || x == 0 || y == 0)
        return FALSE;
    if (previous)
        *previous = dc->windowExt;
    // Extents only apply in the scalable modes, as on Windows.
    if (dc->mapMode == MM_ISOTROPIC || dc->mapMode == MM_ANISOTROPIC)
        dc->windowExt = SIZE{x, y};
    // Success is reported even when the mapping mode left the extent unchanged.
    return TRUE;
}

BOOL GetWindowExtEx(HDC handle, LPSIZE extent)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || !extent)
        return FALSE;
    *extent = dc->windowExt;
    return TRUE;
}

BOOL SetViewportExtEx(HDC handle, int x, int y, LPSIZE previous)
{
    Win32Dc* dc = Win32FindDc(handle);
    // ToLogical divides by this extent, so zero is refused. Negative values pass and flip the
    // axis: with window extent 1, viewport extent -1 and both origins 0, y 10 maps to -10.
    if (!dc || x == 0 || y == 0)
        return FALSE;
    if (previous)
        *previous = dc->viewportExt;
    if (dc->mapMode == MM_ISOTROPIC || dc->mapMode == MM_ANISOTROPIC)
        dc->viewportExt = SIZE{x, y};
    return TRUE;
}

BOOL GetViewportExtEx(HDC handle, LPSIZE extent)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || !extent)
        return FALSE;
    *extent = dc->viewportExt;
    return TRUE;
}

// Converts the points in place, each axis by itself. A count of 0 succeeds even with a null array.
BOOL DPtoLP(HDC handle, LPPOINT points, int count)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x = ToLogical(points[i].x, dc->windowOrg.x, dc->windowExt.cx, dc->viewportOrg.x, dc->viewportExt.cx);
        points[i].y = ToLogical(points[i].y, dc->windowOrg.y, dc->windowExt.cy, dc->viewportOrg.y, dc->viewportExt.cy);
    }
    return TRUE;
}

BOOL LPtoDP(HDC handle, LPPOINT points, int count)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x = ToDevice(points[i].x, dc->windowOrg.x, dc->windowExt.cx, dc->viewportOrg.x, dc->viewportExt.cx);
        points[i].y = ToDevice(points[i].y, dc->windowOrg.y, dc->windowExt.cy, dc->viewportOrg.y, dc->viewportExt.cy);
    }
    return TRUE;
}

int SetBkMode(HDC handle, int mode)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int GetBkMode(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    return dc ? dc->bkMode : 0;
}

COLORREF SetTextColor(HDC handle, COLORREF colour)
{
    // Failure needs CLR_INVALID rather than 0, because 0 is a valid colour, black.
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->textColour;
    dc->textColour = colour;
    return previous;
}

COLORREF GetTextColor(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    return dc ? dc->textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF colour)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->bkColour;
    dc->bkColour = colour;
    return previous;
}

COLORREF GetBkColor(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    return dc ? dc->bkColour : CLR_INVALID;
}

// A null region removes the clip. A handle that is not a region returns ERROR and leaves the
// present clip in force.
int SelectClipRgn(HDC handle, HRGN region)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc)
        return ERROR;
    if (!region) {
        dc->clip.reset();
        return SIMPLEREGION;
    }
    Win32Region* r = Win32FindRegion(region);
    if (!r)
        return ERROR;
    dc->clip = r->data; // a copy: the caller keeps its region
    return dc->clip->Type();
}

int GetClipBox(HDC handle, LPRECT rect)
{
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc || !rect)
        return ERROR;
    RECT box{};
    if (dc->window) {
        Win32Window* window = Win32FindWindow(dc->window);
        if (!window)
            return ERROR;
        box = Win32VisibleRect(window);
        // During painting the box shrinks further, to the part being repainted.
        if (dc->painting)
            IntersectRect(&box, &box, &dc->paintRect);
    } else {
        Win32Bitmap* bitmap = Win32FindBitmap(dc->bitmap);
        // Without a bitmap the box stays empty, and the result is NULLREGION.
        if (bitmap)
            box = RECT{0, 0, bitmap->width, bitmap->height};
    }
    int type = IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION;
    if (dc->clip && type != NULLREGION) {
        // The result is the bounding box of what remains, which may include clipped-out gaps. A
        // 100 by 100 box with a clip made of (10,10)-(20,20) and (60,60)-(150,80) gives
        // (10,10)-(100,80).
        Win32RegionData visible = Win32RegionData::Combine(Win32RegionData(box), *dc->clip, Win32RegionData::Op::And);
        box = visible.Bounds();
        type = visible.Type();
    }
    // An empty box skips the conversion, which would move its zeros by the origins.
    if (type == NULLREGION) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Callers expect logical coordinates. With a window origin of x 10 and everything else at its
    // 1:1 default, device 0 to 100 is returned as 10 to 110.
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    DPtoLP(handle, corners, 2);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return type;
}
