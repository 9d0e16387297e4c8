// The generator's bitmaps (24-bit or 8-bit palettised) and their BMP file form.
#include "tools/artgen/Bitmap.h"

#include <stdexcept>
#include <string>

namespace artgen {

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
    bitmap.m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return bitmap;
}

std::uint32_t CArtBitmap::Pixel(int x, int y) const
{
    const std::uint32_t v = m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
    if (m_bitsPerPixel == 8)
        return v < m_palette.size() ? m_palette[v] : 0;
    return v;
}

void CArtBitmap::SetPixel(int x, int y, std::uint32_t rgb)
{
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = rgb & 0xFFFFFF;
}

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
    CArtBitmap out = Rgb(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.SetPixel(x, y, Pixel(left + x, top + y));
    return out;
}

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

std::size_t Stride(int width, int bitsPerPixel)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) * 4;
}

[[noreturn]] void Bad(const std::string& why)
{
    throw std::runtime_error("not a usable BMP file: " + why);
}

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr int kMaxSide = 16384;

} // namespace

std::vector<std::uint8_t> EncodeBmp(const CArtBitmap& bitmap)
{
    const int bpp = bitmap.BitsPerPixel();
    const std::size_t stride = Stride(bitmap.Width(), bpp);
    const std::size_t paletteBytes = bpp == 8 ? bitmap.Palette().size() * 4 : 0;
    const std::size_t offset = kFileHeader + kInfoHeader + paletteBytes;
    const std::size_t imageBytes = stride * static_cast<std::size_t>(bitmap.Height());
    std::vector<std::uint8_t> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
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
    Put32(out, bpp == 8 ? static_cast<std::uint32_t>(bitmap.Palette().size()) : 0);
    Put32(out, 0);
    if (bpp == 8) {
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
        out.resize(rowStart + stride, 0);
    }
    return out;
}

CArtBitmap DecodeBmp(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < kFileHeader + kInfoHeader)
        Bad("shorter than its headers");
    if (data[0] != 'B' || data[1] != 'M')
        Bad("no \"BM\" signature");
    const std::uint32_t offset = Get32(data + 10);
    const std::uint32_t headerSize = Get32(data + 14);
    if (headerSize < kInfoHeader || headerSize > size - kFileHeader)
        Bad("info header size " + std::to_string(headerSize));
    const std::int32_t width = static_cast<std::int32_t>(Get32(data + 18));
    const std::int32_t rawHeight = static_cast<std::int32_t>(Get32(data + 22));
    const std::uint32_t planes = Get16(data + 26);
    const int bpp = static_cast<int>(Get16(data + 28));
    const std::uint32_t compression = Get32(data + 30);
    std::uint32_t colours = Get32(data + 46);
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight > kMaxSide || rawHeight < -kMaxSide)
        Bad("size " + std::to_string(width) + " x " + std::to_string(rawHeight));
    if (planes != 1)
        Bad("planes " + std::to_string(planes));
    if (bpp != 8 && bpp != 24 && bpp != 32)
        Bad(std::to_string(bpp) + " bits per pixel");
    if (compression != 0)
        Bad("compression " + std::to_string(compression));
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const std::size_t paletteStart = kFileHeader + headerSize;
    std::vector<std::uint32_t> palette;
    if (bpp == 8) {
        if (colours == 0)
            colours = 256;
        if (colours > 256 || paletteStart + static_cast<std::size_t>(colours) * 4 > size)
            Bad("palette of " + std::to_string(colours) + " entries");
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::uint8_t* p = data + paletteStart + static_cast<std::size_t>(i) * 4;
            palette.push_back(static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
        }
    }
    const std::size_t stride = Stride(width, bpp);
    if (offset < paletteStart || offset > size || stride * static_cast<std::size_t>(height) > size - offset)
        Bad("pixel data outside the file");
    CArtBitmap bitmap = bpp == 8 ? CArtBitmap::Indexed(width, height, palette) : CArtBitmap::Rgb(width, height, 0);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        const std::uint8_t* p = data + offset + stride * static_cast<std::size_t>(row);
        for (int x = 0; x < width; ++x) {
            if (bpp == 8) {
                if (p[x] >= palette.size())
                    Bad("pixel index " + std::to_string(p[x]) + " beyond the palette");
                bitmap.SetIndex(x, y, p[x]);
            } else {
                const std::uint8_t* q = p + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp / 8);
                bitmap.SetPixel(x, y, static_cast<std::uint32_t>(q[2]) << 16 | static_cast<std::uint32_t>(q[1]) << 8 | q[0]);
            }
        }
    }
    return bitmap;
}

} // namespace artgen
