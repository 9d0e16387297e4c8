// Test helpers for the Win32 stand-in's GDI: bitmaps in memory DCs, BMP files in memory.
#pragma once

#include "win32/Present.h"
#include "win32/Win32.h"

#include <cstdint>
#include <vector>

// A DIB section selected into its own memory DC; released on destruction.
struct TestCanvas {
    // Wraps a bitmap whose pixels can be reached both by GDI calls on dc and directly through
    // Row(). The palette may hold at most 256 entries, the room set aside for it behind the
    // header.
    TestCanvas(int width, int height, int bpp = 32, const std::vector<RGBQUAD>& palette = {}, bool bottomUp = false)
    {
        // Header and colour table must lie in one block, as BITMAPINFO expects; the zero fill
        // leaves the fields not set below at 0.
        std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = width;
        // A negative height asks for a top-down bitmap, whose first row in memory is the top one.
        // Row() depends on the same flag.
        header->biHeight = bottomUp ? height : -height;
        header->biPlanes = 1;
        header->biBitCount = static_cast<WORD>(bpp);
        header->biCompression = BI_RGB;
        header->biClrUsed = static_cast<DWORD>(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i)
            reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER))[i] = palette[i];
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
        // SelectObject hands back the bitmap the DC held before, which the destructor needs.
        first = SelectObject(dc, bitmap);
        this->width = width;
        this->height = height;
        this->bpp = bpp;
        this->bottomUp = bottomUp;
    }
    ~TestCanvas()
    {
        // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the
        // first one goes back in before anything is deleted.
        SelectObject(dc, first);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // DIB rows are padded to whole 32-bit words: 3 pixels at 24 bpp are 72 bits, which round up to
    // 3 words, so 12 bytes.
    int Stride() const { return ((width * bpp + 31) / 32) * 4; }
    // Counts y from the top of the picture in both layouts: with height 10 and bottomUp, y = 0 is
    // the tenth row in memory.
    std::uint8_t* Row(int y) const
    {
        return static_cast<std::uint8_t*>(bits) + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * Stride();
    }
    void Fill(COLORREF colour)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixelV(dc, x, y, colour);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ first = nullptr;
    // The memory belongs to the bitmap, so pointers from Row() end with the canvas.
    void* bits = nullptr;
    int width = 0, height = 0, bpp = 32;
    bool bottomUp = false;
};

// A BMP file: BITMAPINFOHEADER, `bpp` 8, 24 or 32, rows bottom-up unless topDown.
// `pixel(x, y)` gives an index (8-bit) or 0x00RRGGBB.
template <class Pixel>
std::vector<std::uint8_t> MakeBmp(int width, int height, int bpp, bool topDown, const std::vector<RGBQUAD>& palette,
                                  Pixel pixel)
{
    // Writes the low byte first, as BMP requires, one byte at a time because offsets such as 2 are
    // not aligned.
    auto put32 = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
    };
    std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    std::size_t offset = 14 + 40 + palette.size() * 4;
    std::vector<std::uint8_t> file(offset + stride * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<std::uint32_t>(file.size()));
    put32(file, 10, static_cast<std::uint32_t>(offset));
    put32(file, 14, 40);
    put32(file, 18, static_cast<std::uint32_t>(width));
    put32(file, 22, static_cast<std::uint32_t>(topDown ? -height : height));
    file[26] = 1;
    file[28] = static_cast<std::uint8_t>(bpp);
    put32(file, 46, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        file[54 + i * 4] = palette[i].rgbBlue;
        file[55 + i * 4] = palette[i].rgbGreen;
        file[56 + i * 4] = palette[i].rgbRed;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = file.data() + offset + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = pixel(x, y);
            if (bpp == 8) {
                row[x] = static_cast<std::uint8_t>(v);
            } else {
                int n = bpp / 8;
                // The low byte of 0x00RRGGBB is blue, so this gives the file's blue, green, red
                // order; at 32 bpp the fourth byte stays 0.
                row[x * n] = static_cast<std::uint8_t>(v);
                row[x * n + 1] = static_cast<std::uint8_t>(v >> 8);
                row[x * n + 2] = static_cast<std::uint8_t>(v >> 16);
            }
        }
    }
    return file;
}

// What a window shows, as 0x00RRGGBB per pixel, rows from the top (empty on failure).
inline std::vector<std::uint32_t> WindowPixels(HWND window, int width, int height)
{
    std::vector<std::uint32_t> image(static_cast<std::size_t>(width) * height, 0);
    if (!Win32ReadWindowImage(window, image.data(), width, height, width * 4))
        return {};
    for (std::uint32_t& p : image)
        p &= 0xFFFFFF;
    return image;
}
