// The generator's bitmaps (24-bit or 8-bit palettised) and their BMP file form.
#include "tools/artgen/Bitmap.h"

#include "base/BmpDecoder.h"

#include <stdexcept>
#include <string>

namespace artgen {

// Keeps an image as one 32-bit value per pixel, a colour or a palette index depending on the
// depth, and converts it to and from BMP bytes. Rgb and Indexed fix the depth, and with it whether
// SetPixel or SetIndex is the setter to use. Rows are top-down in memory and EncodeBmp writes them
// in reverse. DecodeBmp leaves the parsing to the base decoder, then checks and copies its result.
// The pixel accessors expect coordinates inside the bitmap.
CArtBitmap CArtBitmap::Rgb(int width, int height, std::uint32_t fill)
{
    CArtBitmap bitmap;
    bitmap.m_width = width;
    bitmap.m_height = height;
    bitmap.m_bitsPerPixel = 24;
    bitmap.m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill & 0xFFFFFF);
    return bitmap;
}

CArtBitmap CArtBitmap::Indexed(int width, int height, std::vector<std::uint32_t> palette)
{
    CArtBitmap bitmap;
    bitmap.m_width = width;
    bitmap.m_height = height;
    bitmap.m_bitsPerPixel = 8;
    bitmap.m_palette = std::move(palette);
    // Index 0 everywhere, so the bitmap starts out in the palette's first colour.
    bitmap.m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return bitmap;
}

std::uint32_t CArtBitmap::Pixel(int x, int y) const
{
    // Row-major position: in a bitmap 10 wide, pixel (3, 2) is value 2 * 10 + 3 = 23.
    const std::uint32_t v = m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
    // An index past the end of the palette reads as black.
    if (m_bitsPerPixel == 8)
        return v < m_palette.size() ? m_palette[v] : 0;
    return v;
}

// Stores the colour as it is, without a palette search, so it is meant for 24-bit bitmaps. The top
// byte is dropped to keep values in 0xRRGGBB form.
void CArtBitmap::SetPixel(int x, int y, std::uint32_t rgb)
{
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = rgb & 0xFFFFFF;
}

// The raw stored value cut to a byte, which is a palette index only in an 8-bit bitmap.
std::uint8_t CArtBitmap::Index(int x, int y) const
{
    return static_cast<std::uint8_t>(m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)]);
}

void CArtBitmap::SetIndex(int x, int y, std::uint8_t index)
{
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = index;
}

CArtBitmap CArtBitmap::Crop(int left, int top, int width, int height) const
{
    // The result is 24-bit whatever the source, since Pixel has already turned indices into
    // colours. The rectangle must lie inside the source.
    CArtBitmap out = Rgb(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.SetPixel(x, y, Pixel(left + x, top + y));
    return out;
}

namespace {

// Low byte first, the byte order of BMP fields; bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Low half first, so 0x11223344 comes out as 44 33 22 11.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::size_t Stride(int width, int bitsPerPixel)
{
    // Rounds the row's bits up to whole 32-bit words. Three pixels at 24 bits are 72 bits: (72 +
    // 31) / 32 = 3 words, 12 bytes.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) * 4;
}

[[noreturn]] void Bad(const std::string& why)
{
    throw std::runtime_error("not a usable BMP file: " + why);
}

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

} // namespace

std::vector<std::uint8_t> EncodeBmp(const CArtBitmap& bitmap)
{
    const int bpp = bitmap.BitsPerPixel();
    const std::size_t stride = Stride(bitmap.Width(), bpp);
    const std::size_t paletteBytes = bpp == 8 ? bitmap.Palette().size() * 4 : 0;
    // Where the pixels start: with a palette of 3 colours, 14 + 40 + 12 = 66.
    const std::size_t offset = kFileHeader + kInfoHeader + paletteBytes;
    const std::size_t imageBytes = stride * static_cast<std::size_t>(bitmap.Height());
    std::vector<std::uint8_t> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // The fields from here on must keep this order and width, as readers find them by position.
    Put32(out, static_cast<std::uint32_t>(offset + imageBytes));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(offset));
    Put32(out, kInfoHeader);
    Put32(out, static_cast<std::uint32_t>(bitmap.Width()));
    Put32(out, static_cast<std::uint32_t>(bitmap.Height())); // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bpp));
    Put32(out, 0); // BI_RGB
    Put32(out, static_cast<std::uint32_t>(imageBytes));
    Put32(out, 2835); // 72 dots per inch
    Put32(out, 2835);
    // Readers take 0 in an 8-bit file as 256 colours, so a shorter palette has to be counted here.
    Put32(out, bpp == 8 ? static_cast<std::uint32_t>(bitmap.Palette().size()) : 0);
    Put32(out, 0);
    if (bpp == 8) {
        // Palette entries are blue, green, red and a reserved zero byte.
        for (std::uint32_t c : bitmap.Palette()) {
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c >> 16));
            out.push_back(0);
        }
    }
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (bpp == 8) {
                out.push_back(bitmap.Index(x, y));
            } else {
                const std::uint32_t c = bitmap.Pixel(x, y);
                out.push_back(static_cast<std::uint8_t>(c));
                out.push_back(static_cast<std::uint8_t>(c >> 8));
                out.push_back(static_cast<std::uint8_t>(c >> 16));
            }
        }
        // Fills the row with zeros up to the stride: 9 bytes of pixels become 12.
        out.resize(rowStart + stride, 0);
    }
    return out;
}

CArtBitmap DecodeBmp(const std::uint8_t* data, std::size_t size)
{
    // The program's own decoder reads the file, so what passes here is what the disk loads.
    base::CBmpImage image;
    std::string why;
    if (!base::DecodeBmp(data, size, image, &why))
        Bad(why);
    // Other depths are refused here even if the decoder has accepted them.
    if (image.bitCount != 8 && image.bitCount != 24 && image.bitCount != 32)
        Bad(std::to_string(image.bitCount) + " bits per pixel");
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    if (image.IsIndexed()) {
        std::vector<std::uint32_t> palette;
        for (std::uint32_t c : image.palette)
            palette.push_back(c & 0xFFFFFF);
        CArtBitmap bitmap = CArtBitmap::Indexed(width, height, palette);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t index = image.indices[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)];
                // Refused at load, because Pixel would quietly show such an index as black and
                // EncodeBmp would write it out again.
                if (index >= palette.size())
                    Bad("pixel index " + std::to_string(index) + " beyond the palette");
                bitmap.SetIndex(x, y, index);
            }
        return bitmap;
    }
    // 24-bit and 32-bit files both end as 24-bit bitmaps; SetPixel drops the fourth byte.
    CArtBitmap bitmap = CArtBitmap::Rgb(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, image.pixels[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)]);
    return bitmap;
}

} // namespace artgen
