// The generator's bitmaps (24-bit or 8-bit palettised) and their BMP file form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace artgen {

class CArtBitmap {
public:
    CArtBitmap() = default;
    // A 24-bit bitmap filled with a colour (0xRRGGBB).
    static CArtBitmap Rgb(int width, int height, std::uint32_t fill);
    // An 8-bit bitmap with the given palette (0xRRGGBB entries), every pixel index 0.
    static CArtBitmap Indexed(int width, int height, std::vector<std::uint32_t> palette);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    const std::vector<std::uint32_t>& Palette() const { return m_palette; }

    // Colour of a pixel (through the palette for 8-bit); rows are top-down.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t rgb);
    std::uint8_t Index(int x, int y) const;
    void SetIndex(int x, int y, std::uint8_t index);
    // A copy of a rectangle of a 24-bit bitmap.
    CArtBitmap Crop(int left, int top, int width, int height) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 24;
    std::vector<std::uint32_t> m_palette;
    std::vector<std::uint32_t> m_pixels; // colours for 24-bit, palette indices for 8-bit
};

// A BMP file: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, the palette for 8-bit
// bitmaps (as many entries as the bitmap has), bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const CArtBitmap& bitmap);
// Reads an uncompressed 8-, 24- or 32-bit BMP file with the program's own decoder
// (base::DecodeBmp); throws std::runtime_error with a sentence naming the problem when the
// bytes are not one.
CArtBitmap DecodeBmp(const std::uint8_t* data, std::size_t size);

} // namespace artgen
