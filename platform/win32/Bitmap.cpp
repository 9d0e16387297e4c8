// Win32 stand-in for gdi32's bitmaps: DIB sections, colour tables, BMP resources.
#include "win32/GdiObjects.h"
#include "win32/Resources.h"

#include <cstring>

namespace {

std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

Win32Bitmap* SelectedBitmap(HDC handle)
{
    Win32Dc* dc = Win32FindDc(handle);
    return dc ? Win32FindBitmap(dc->bitmap) : nullptr;
}

} // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    if (bits)
        *bits = nullptr;
    if (!info || section || offset || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return nullptr;
    bool bottomUp = h.biHeight > 0;
    auto bitmap = Win32NewBitmap(h.biWidth, bottomUp ? h.biHeight : -h.biHeight, h.biBitCount, bottomUp);
    if (!bitmap)
        return nullptr;
    bitmap->dibSection = true;
    if (bitmap->bpp == 8) {
        DWORD used = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
        const auto* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(info) + h.biSize);
        std::memcpy(bitmap->palette, colours, used * sizeof(RGBQUAD));
        bitmap->paletteSize = static_cast<int>(used);
    }
    void* pixels = bitmap->bits.data();
    HBITMAP handle = static_cast<HBITMAP>(Win32AddGdiObject(std::move(bitmap)));
    if (bits)
        *bits = pixels;
    return handle;
}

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
    const auto* file = static_cast<const std::uint8_t*>(data);
    if (!file || size < 14 + 40 || file[0] != 'B' || file[1] != 'M')
        return nullptr;
    std::uint32_t pixelOffset = U32(file + 10);
    const std::uint8_t* h = file + 14;
    std::uint32_t headerSize = U32(h);
    // BITMAPINFOHEADER and its later extensions (V4, V5) share the first 40 bytes.
    if (headerSize < 40 || headerSize > size - 14)
        return nullptr;
    auto width = static_cast<std::int32_t>(U32(h + 4));
    auto height = static_cast<std::int32_t>(U32(h + 8));
    std::uint16_t planes = U16(h + 12);
    std::uint16_t bpp = U16(h + 14);
    std::uint32_t compression = U32(h + 16);
    std::uint32_t used = U32(h + 32);
    bool bitfields = compression == BI_BITFIELDS && (bpp == 32 || bpp == 16);
    if (planes != 1 || (compression != BI_RGB && !bitfields) || height == 0 || height == INT32_MIN)
        return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return nullptr;
    bool bottomUp = height > 0;
    int rows = bottomUp ? height : -height;
    auto bitmap = Win32NewBitmap(width, rows, bpp <= 8 ? 8 : 32, bottomUp);
    if (!bitmap)
        return nullptr;
    bitmap->dibSection = true;
    std::size_t sourceStride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    if (pixelOffset > size || sourceStride * rows > size - pixelOffset)
        return nullptr;
    if (bpp <= 8) {
        std::uint32_t maxColours = 1u << bpp;
        std::uint32_t colours = used == 0 || used > maxColours ? maxColours : used;
        std::size_t tableOffset = 14 + headerSize + (compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0);
        if (tableOffset > size || colours * 4 > size - tableOffset)
            return nullptr;
        std::memcpy(bitmap->palette, file + tableOffset, colours * 4);
        bitmap->paletteSize = static_cast<int>(colours);
    }
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = file + pixelOffset + sourceStride * y;
        std::uint8_t* out = bitmap->bits.data() + static_cast<std::size_t>(bitmap->stride) * y;
        switch (bpp) {
        case 1:
        case 4:
            for (int x = 0; x < width; ++x) {
                int bit = x * bpp;
                int shift = 8 - bpp - (bit & 7);
                out[x] = static_cast<std::uint8_t>((in[bit >> 3] >> shift) & ((1 << bpp) - 1));
            }
            break;
        case 8: std::memcpy(out, in, width); break;
        case 24:
            for (int x = 0; x < width; ++x) {
                out[x * 4] = in[x * 3];
                out[x * 4 + 1] = in[x * 3 + 1];
                out[x * 4 + 2] = in[x * 3 + 2];
            }
            break;
        case 32: std::memcpy(out, in, static_cast<std::size_t>(width) * 4); break;
        }
    }
    return static_cast<HBITMAP>(Win32AddGdiObject(std::move(bitmap)));
}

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
