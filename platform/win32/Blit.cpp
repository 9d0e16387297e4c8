// Win32 stand-in for gdi32's and msimg32's pixel operations: blits, pixels, fills.
#include "win32/GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace {

// Carries out GDI blits, single-pixel access and rectangle fills on the surfaces behind device
// contexts. Resolve turns a handle into a DC and its surface, ToDevice shifts coordinates by the
// window and viewport origins, and DrawableRect limits the area. The three blit calls and FillRect
// all end in Blit, which normalises the rectangles, clips, and then copies whole rows or combines
// pixels one by one. Changes to a window's DC are reported through Win32DcDrawn, with just the
// rectangle touched.
struct Side {
    HDC handle = nullptr;
    Win32Dc* dc = nullptr;
    Win32Surface surface;
};

// Succeeds only when the DC exists and its surface has pixels, so callers may use dc and surface
// without further checks.
bool Resolve(HDC handle, Side* side)
{
    side->handle = handle;
    side->dc = Win32FindDc(handle);
    return side->dc && Win32DcSurface(side->dc, &side->surface) && side->surface.bits;
}

// Logical to device coordinates; blits only translate (see Gdi.h).
POINT ToDevice(const Win32Dc* dc, int x, int y)
{
    return POINT{x - dc->windowOrg.x + dc->viewportOrg.x, y - dc->windowOrg.y + dc->viewportOrg.y};
}

// The device rectangle a DC may draw into.
RECT DrawableRect(const Side& side)
{
    RECT r{0, 0, side.surface.width, side.surface.height};
    if (side.dc->painting)
        IntersectRect(&r, &r, &side.dc->paintRect);
    if (side.dc->clip) {
        // Bounds is just the box around the clip region, so Blit and SetPixel also ask Contains
        // for each pixel.
        RECT box = side.dc->clip->Bounds();
        IntersectRect(&r, &r, &box);
    }
    return r;
}

// Any operation not listed counts as reading the source. Blit relies on this to accept a null
// source DC for plain fills.
bool NeedsSource(DWORD rop)
{
    return rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY && rop != DSTINVERT;
}

// Combines values in 0x00RRGGBB form. Complements are masked because ~ would also set the top
// byte: inverting 0x0000FF gives 0xFFFF00.
std::uint32_t Apply(DWORD rop, std::uint32_t s, std::uint32_t d, std::uint32_t pattern)
{
    switch (rop) {
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case NOTSRCCOPY: return ~s & 0xFFFFFF;
    case DSTINVERT: return ~d & 0xFFFFFF;
    case PATCOPY: return pattern;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    default: return s;
    }
}

// Falls back to white when the DC's brush handle does not resolve to a brush.
std::uint32_t BrushRgb(Win32Dc* dc)
{
    auto* brush = Win32FindGdi<Win32Brush>(dc->brush, Win32GdiKind::Brush);
    return brush ? Win32RgbFromColorRef(brush->colour) : 0xFFFFFF;
}

bool SupportedRop(DWORD rop)
{
    switch (rop) {
    case SRCCOPY: case SRCPAINT: case SRCAND: case SRCINVERT: case NOTSRCCOPY:
    case DSTINVERT: case PATCOPY: case BLACKNESS: case WHITENESS:
        return true;
    default:
        return false;
    }
}

// One blit: stretching by nearest pixel centres, mirroring for negative sizes, an
// optional transparent key (0x00RRGGBB), clipped to both surfaces and the clip area.
BOOL Blit(HDC destination, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
          DWORD rop, bool keyed, std::uint32_t key)
{
    Side dst;
    if (!Resolve(destination, &dst) || !SupportedRop(rop))
        return FALSE;
    Side src;
    // A keyed blit needs the source whatever its operation. Otherwise the source handle is looked
    // at only if the operation reads it.
    bool withSource = keyed || NeedsSource(rop);
    if (withSource && !Resolve(source, &src))
        return FALSE;
    // An empty blit succeeds without drawing, but only after the handles and the operation were
    // found valid.
    if (width == 0 || height == 0 || (withSource && (sw == 0 || sh == 0)))
        return TRUE;
    bool mirrorX = false, mirrorY = false;
    // A negative size is turned into a positive one from the opposite edge: x = 10, width = -4
    // becomes x = 6, width = 4, mirrored. Each flip toggles the flag, so negative destination and
    // source widths cancel out.
    if (width < 0) { x += width; width = -width; mirrorX = !mirrorX; }
    if (height < 0) { y += height; height = -height; mirrorY = !mirrorY; }
    if (sw < 0) { sx += sw; sw = -sw; mirrorX = !mirrorX; }
    if (sh < 0) { sy += sh; sh = -sh; mirrorY = !mirrorY; }
    POINT d0 = ToDevice(dst.dc, x, y);
    POINT s0 = withSource ? ToDevice(src.dc, sx, sy) : POINT{0, 0};
    RECT target{d0.x, d0.y, d0.x + width, d0.y + height};
    RECT drawable = DrawableRect(dst);
    RECT clipped;
    if (!IntersectRect(&clipped, &target, &drawable))
        return TRUE;
    // A blit within one bitmap reads from a snapshot, so overlapping areas copy cleanly.
    std::vector<std::uint8_t> snapshot;
    // Comparing pixel pointers also catches two different DCs that share one bitmap. Only the
    // local surface is redirected to the snapshot, which lives until the blit ends.
    if (withSource && src.surface.bits == dst.surface.bits) {
        snapshot.assign(src.surface.bits, src.surface.bits + static_cast<std::size_t>(src.surface.stride) * src.surface.height);
        src.surface.bits = snapshot.data();
    }
    const std::uint32_t pattern = BrushRgb(dst.dc);
    // The row copy is used only where a pixel's value and position carry over unchanged. A clip
    // region rules it out, since its shape may exclude pixels in the middle of a row.
    bool plainCopy = withSource && rop == SRCCOPY && !keyed && width == sw && height == sh && !mirrorX && !mirrorY &&
                     !dst.dc->clip && src.surface.bpp == 32 && dst.surface.bpp == 32;
    // Starts inside out so that the first pixel sets all four edges: clipped to 10 × 10 it begins
    // as {10, 10, 0, 0}, and drawing at (3, 4) makes it {3, 4, 4, 5}. If nothing is drawn it stays
    // empty.
    RECT drawn{clipped.right, clipped.bottom, clipped.left, clipped.top};
    for (int dy = clipped.top; dy < clipped.bottom; ++dy) {
        int j = dy - d0.y;
        int srcRow = 0;
        if (withSource) {
            int jj = mirrorY ? height - 1 - j : j;
            // Samples at the centre of the destination row: 4 source rows shrunk to 2 use rows 1
            // and 3, and 2 stretched to 4 use 0, 0, 1, 1. The 64-bit product avoids overflow for
            // large sizes.
            srcRow = s0.y + static_cast<int>((2LL * jj + 1) * sh / (2LL * height));
            // Rows outside the source leave the destination as it was instead of being filled.
            if (srcRow < 0 || srcRow >= src.surface.height)
                continue;
        }
        if (plainCopy) {
            // Limits the copy to columns the source really has. With d0.x = 5 and s0.x = -2,
            // source column 0 lands on column 7, so copying starts there.
            int left = std::max<int>(clipped.left, d0.x - s0.x);
            int right = std::min<int>(clipped.right, d0.x - s0.x + src.surface.width);
            if (left >= right)
                continue;
            std::memcpy(dst.surface.Row(dy) + left * 4, src.surface.Row(srcRow) + (left - d0.x + s0.x) * 4,
                        static_cast<std::size_t>(right - left) * 4);
            drawn = RECT{std::min<LONG>(drawn.left, left), std::min<LONG>(drawn.top, dy),
                         std::max<LONG>(drawn.right, right), std::max<LONG>(drawn.bottom, dy + 1)};
            continue;
        }
        for (int dx = clipped.left; dx < clipped.right; ++dx) {
            if (dst.dc->clip && !dst.dc->clip->Contains(dx, dy))
                continue;
            std::uint32_t s = 0;
            if (withSource) {
                int i = dx - d0.x;
                int ii = mirrorX ? width - 1 - i : i;
                int srcCol = s0.x + static_cast<int>((2LL * ii + 1) * sw / (2LL * width));
                if (srcCol < 0 || srcCol >= src.surface.width)
                    continue;
                s = src.surface.Read(srcCol, srcRow);
                if (keyed && s == key)
                    continue;
            }
            // The old pixel is read only when the operation may use it; a copy or keyed blit
            // replaces it outright.
            std::uint32_t d = rop == SRCCOPY || keyed ? 0 : dst.surface.Read(dx, dy);
            dst.surface.Write(dx, dy, keyed ? s : Apply(rop, s, d, pattern));
            drawn = RECT{std::min<LONG>(drawn.left, dx), std::min<LONG>(drawn.top, dy),
                         std::max<LONG>(drawn.right, dx + 1), std::max<LONG>(drawn.bottom, dy + 1)};
        }
    }
    if (dst.dc->window && !IsRectEmpty(&drawn))
        Win32DcDrawn(dst.dc, drawn);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    return Blit(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop, false, 0);
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop)
{
    return Blit(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop, false, 0);
}

BOOL TransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparent)
{
    // msimg32 refuses negative sizes rather than mirroring.
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0)
        return FALSE;
    return Blit(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY, true,
                Win32RgbFromColorRef(transparent));
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    Side side;
    if (!Resolve(handle, &side))
        return CLR_INVALID;
    POINT p = ToDevice(side.dc, x, y);
    RECT drawable = DrawableRect(side);
    if (!PtInRect(&drawable, p))
        return CLR_INVALID;
    return Win32ColorRefFromRgb(side.surface.Read(p.x, p.y));
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour)
{
    Side side;
    if (!Resolve(handle, &side))
        return CLR_INVALID;
    POINT p = ToDevice(side.dc, x, y);
    RECT drawable = DrawableRect(side);
    if (!PtInRect(&drawable, p) || (side.dc->clip && !side.dc->clip->Contains(p.x, p.y)))
        return CLR_INVALID;
    side.surface.Write(p.x, p.y, Win32RgbFromColorRef(colour));
    if (side.dc->window)
        Win32DcDrawn(side.dc, RECT{p.x, p.y, p.x + 1, p.y + 1});
    // Returns the colour read back from the surface, which can differ from the one requested if
    // the surface stores less precision.
    return Win32ColorRefFromRgb(side.surface.Read(p.x, p.y));
}

BOOL SetPixelV(HDC handle, int x, int y, COLORREF colour)
{
    return SetPixel(handle, x, y, colour) != CLR_INVALID;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    if (!rect)
        return 0;
    // (HBRUSH)(COLOR_xxx + 1) names a system colour; these are the classic defaults.
    auto systemColour = reinterpret_cast<std::uintptr_t>(brushHandle);
    Win32Brush temporary;
    Win32Brush* brush = Win32FindGdi<Win32Brush>(brushHandle, Win32GdiKind::Brush);
    // Real brushes are looked up first; only an unresolved value from 1 to 31 counts as a system
    // colour. The value 6 means index 5 and gives white.
    if (!brush && systemColour >= 1 && systemColour <= 31) {
        temporary.colour = systemColour - 1 == 5 ? 0xFFFFFF : 0xC0C0C0; // COLOR_WINDOW white, others grey
        brush = &temporary;
    }
    if (!brush)
        return 0;
    // Hollow brushes and empty rectangles succeed before the DC is looked up. This also keeps
    // inverted rectangles from reaching Blit, which would mirror them and fill.
    if (brush->hollow || IsRectEmpty(rect))
        return 1;
    Win32Dc* dc = Win32FindDc(handle);
    if (!dc)
        return 0;
    // Blit takes its pattern from the DC's brush, so the requested brush is selected for the call.
    // The previous one is put back before the temporary brush is deleted, so the DC never keeps a
    // dead handle.
    HGDIOBJ previous = dc->brush;
    HGDIOBJ temporaryHandle = nullptr;
    if (brush == &temporary) {
        temporaryHandle = CreateSolidBrush(temporary.colour);
        dc->brush = temporaryHandle;
    } else {
        dc->brush = brushHandle;
    }
    BOOL ok = Blit(handle, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, nullptr, 0, 0,
                   0, 0, PATCOPY, false, 0);
    dc->brush = previous;
    if (temporaryHandle)
        DeleteObject(temporaryHandle);
    return ok ? 1 : 0;
}
