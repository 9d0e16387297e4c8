// Win32 stand-in for gdi32's bitmaps: DIB sections, colour tables, BMP resources.
#include "base/BmpDecoder.h"
#include "win32/GdiObjects.h"
#include "win32/Resources.h"

#include <cstring>

namespace {

// Creates bitmaps from DIB headers, plain sizes or BMP data, and reads and writes the colour table
// of the bitmap selected into a DC. Each creator fills in a Win32Bitmap first and only then hands
// ownership to the GDI object table, whose handle it returns. Bitmap resources pass from
// LoadBitmapA through LoadImageA to Win32DecodeBmp. Pixels are stored in 8-bit indexed or 32-bit
// blue, green, red, alpha form when they come from a BMP, and a DIB section keeps its row order,
// bottom-up or top-down.
Win32Bitmap* SelectedBitmap(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    return dc ? Win32FindBitmap(dc->bitmap) : nullptr;
}

} // namespace

// Accepts only uncompressed bitmaps with an RGB colour table and memory of their own; a
// file-mapping section or offset is refused. On failure the caller's bits pointer is left null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    if (bits)
        *bits = nullptr;
    if (!info || section || offset || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The sign of biHeight gives the row order, and a top-down height is negated below: -16 means
    // 16 rows. INT32_MIN has no positive counterpart, so it is refused first.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return nullptr;
    bool bottomUp = h.biHeight > 0;
    auto bitmap = Win32NewBitmap(h.biWidth, bottomUp ? h.biHeight : -h.biHeight, h.biBitCount, bottomUp);
    if (!bitmap)
        return nullptr;
    bitmap->dibSection = true;
    if (bitmap->bpp == 8) {
        // Zero means a full table, and larger counts are capped at the 256 entries copied: 16
        // stays 16, while 0 and 300 both give 256.
        DWORD used = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
        // The table starts biSize bytes in, not at a fixed offset, so longer header versions work
        // too.
        const auto* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(info) + h.biSize);
        std::memcpy(bitmap->palette, colours, used * sizeof(RGBQUAD));
        bitmap->paletteSize = static_cast<int>(used);
    }
    // Fetched before the move, after which bitmap no longer owns the object. The caller draws
    // through this pointer, so the pixel buffer must not be reallocated while the handle lives.
    void* pixels = bitmap->bits.data();
    HBITMAP handle = static_cast<HBITMAP>(Win32AddGdiObject(std::move(bitmap)));
    if (bits)
        *bits = pixels;
    return handle;
}

// The DC is ignored: the result is 32-bit and top-down whatever the DC holds.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    auto bitmap = Win32NewBitmap(width, height, 32, false);
    return bitmap ? static_cast<HBITMAP>(Win32AddGdiObject(std::move(bitmap))) : nullptr;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours)
{
    Win32Bitmap* bitmap = SelectedBitmap(dc);
    if (!bitmap || bitmap->bpp != 8 || !colours || start >= 256)
        return 0;
    // Trims the range to the table's end: start 250 with count 10 changes 6 entries, and 6 is
    // returned. The earlier start check keeps this subtraction from wrapping.
    UINT n = std::min<UINT>(count, 256 - start);
    std::memcpy(bitmap->palette + start, colours, n * sizeof(RGBQUAD));
    return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours)
{
    Win32Bitmap* bitmap = SelectedBitmap(dc);
    if (!bitmap || bitmap->bpp != 8 || !colours || start >= 256)
        return 0;
    UINT n = std::min<UINT>(count, 256 - start);
    std::memcpy(colours, bitmap->palette + start, n * sizeof(RGBQUAD));
    return n;
}

HBITMAP Win32DecodeBmp(const void* data, std::size_t size)
{
    // The one BMP decoder checks every size against the file before anything is allocated.
    base::CBmpImage image;
    if (!base::DecodeBmp(static_cast<const std::uint8_t*>(data), size, image))
        return nullptr;
    const int width = static_cast<int>(image.width);
    const int rows = static_cast<int>(image.height);
    // A DIB section keeps the file's row order, so the bits read as the file's would.
    auto bitmap = Win32NewBitmap(width, rows, image.IsIndexed() ? 8 : 32, image.bBottomUp);
    if (!bitmap)
        return nullptr;
    bitmap->dibSection = true;
    if (image.IsIndexed()) {
        // RGBQUAD entries: blue, green, red, and a reserved zero byte.
        for (std::size_t i = 0; i < image.palette.size(); ++i) {
            const std::uint32_t c = image.palette[i];
            bitmap->palette[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
        }
        bitmap->paletteSize = static_cast<int>(image.palette.size());
    }
    for (int y = 0; y < rows; ++y) {
        // The decoder's rows run from the top, so a bottom-up bitmap takes them in reverse: of 4
        // rows, stored row 0 comes from image row 3.
        const std::size_t imageRow = static_cast<std::size_t>(image.bBottomUp ? rows - 1 - y : y);
        std::uint8_t* out = bitmap->bits.data() + static_cast<std::size_t>(bitmap->stride) * y;
        if (image.IsIndexed()) {
            // Copies only the width, as the destination stride may be longer than the row.
            std::memcpy(out, image.indices.data() + imageRow * width, static_cast<std::size_t>(width));
            continue;
        }
        // Blue, green, red and the alpha byte (zero where the file has no alpha).
        const std::uint32_t* in = image.pixels.data() + imageRow * width;
        const std::uint32_t keep = image.bHasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = in[x] & keep;
            out[x * 4] = static_cast<std::uint8_t>(c);
            out[x * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
            out[x * 4 + 2] = static_cast<std::uint8_t>(c >> 16);
            out[x * 4 + 3] = static_cast<std::uint8_t>(c >> 24);
        }
    }
    return static_cast<HBITMAP>(Win32AddGdiObject(std::move(bitmap)));
}

// Only bitmaps named by integer resource id are loaded. The requested size and flags are ignored,
// so the bitmap keeps the resource's own dimensions.
HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT)
{
    if (type != IMAGE_BITMAP || !IS_INTRESOURCE(name))
        return nullptr;
    const Win32Resource* resource = Win32FindResource(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
    if (!resource)
        return nullptr;
    return Win32DecodeBmp(resource->data, resource->size);
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    return static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}
