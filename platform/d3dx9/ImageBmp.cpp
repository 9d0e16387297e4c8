// D3DX 9 stand-in: our own reader of Windows BMP files (uncompressed 1, 4, 8, 16, 24 and
// 32 bits per pixel, with or without bit-field masks; top-down or bottom-up).
#include <algorithm>
#include <bit>

#include "d3dx9/ImageDecoder.h"

namespace d3dx9 {
namespace {

// Bounded little-endian reads over the file's bytes.
class CReader {
public:
    CReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Has(std::size_t offset, std::size_t count) const { return offset <= m_size && count <= m_size - offset; }
    std::uint32_t U8(std::size_t o) const { return m_data[o]; }
    std::uint32_t U16(std::size_t o) const { return m_data[o] | (m_data[o + 1] << 8); }
    std::uint32_t U32(std::size_t o) const { return U16(o) | (U16(o + 2) << 16); }
    const std::uint8_t* At(std::size_t o) const { return m_data + o; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// Scales a masked channel to 8 bits; a zero mask reads as `none`.
struct CChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit CChannel(std::uint32_t m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask >> shift);
        }
    }
    std::uint32_t Read(std::uint32_t pixel, std::uint32_t none) const
    {
        if (!mask)
            return none;
        const std::uint32_t v = (pixel & mask) >> shift;
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
    // A mask must be one run of bits.
    bool Valid() const { return !mask || ((mask >> shift) & ((mask >> shift) + 1)) == 0; }
};

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError)
{
    image = {};
    auto fail = [&](const char* why) {
        image = {};
        if (pError)
            *pError = why;
        return false;
    };
    if (!data)
        return fail("no BMP data");
    const CReader r(data, size);
    if (!r.Has(0, 18) || r.U8(0) != 'B' || r.U8(1) != 'M')
        return fail("not a BMP file");
    const std::uint32_t pixelOffset = r.U32(10);
    const std::uint32_t headerSize = r.U32(14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return fail("unknown BMP header");
    if (!r.Has(14, headerSize))
        return fail("BMP header truncated");

    std::int64_t width, height;
    std::uint32_t bitCount, compression = kBiRgb, colorsUsed = 0;
    std::size_t paletteEntrySize = 4;
    if (headerSize == 12) {
        width = r.U16(18);
        height = static_cast<std::int16_t>(r.U16(20));
        bitCount = r.U16(24);
        paletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(r.U32(18));
        height = static_cast<std::int32_t>(r.U32(22));
        bitCount = r.U16(28);
        compression = r.U32(30);
        colorsUsed = r.U32(46);
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || !IsAcceptedImageSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return fail("BMP size out of range");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return fail("unsupported BMP bit depth");
    const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (compression != kBiRgb && !(bitfields && (bitCount == 16 || bitCount == 32)))
        return fail("compressed BMP files are not supported");

    // Colour masks: in the header (V2 and later) or right after a 40-byte header.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t paletteOffset = 14 + headerSize;
    if (bitfields) {
        int maskCount = compression == kBiAlphaBitfields ? 4 : 3;
        const std::size_t maskOffset = 54;
        if (headerSize == 40) {
            paletteOffset += 4u * static_cast<std::size_t>(maskCount);
        } else if (headerSize == 12) {
            return fail("bit fields need a longer BMP header");
        } else {
            // Masks inside the header: only as many as it has room for.
            maskCount = std::min<int>(maskCount, static_cast<int>((headerSize - 40) / 4));
        }
        if (!r.Has(maskOffset, 4u * static_cast<std::size_t>(maskCount)))
            return fail("BMP masks truncated");
        for (int i = 0; i < maskCount; ++i)
            masks[i] = r.U32(maskOffset + 4u * i);
        if (headerSize >= 56)
            masks[3] = r.U32(66);
    } else if (bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bitCount >= 24) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    const CChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    if (!red.Valid() || !green.Valid() || !blue.Valid() || !alpha.Valid())
        return fail("bad BMP colour masks");

    // The palette: colorsUsed entries, or all of them for the bit depth.
    std::uint32_t palette[256] = {};
    std::uint32_t paletteSize = 0;
    if (bitCount <= 8) {
        const std::uint32_t maxColors = 1u << bitCount;
        paletteSize = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
        if (!r.Has(paletteOffset, paletteSize * paletteEntrySize))
            return fail("BMP palette truncated");
        for (std::uint32_t i = 0; i < paletteSize; ++i) {
            const std::size_t o = paletteOffset + i * paletteEntrySize;
            palette[i] = 0xFF000000u | (r.U8(o + 2) << 16) | (r.U8(o + 1) << 8) | r.U8(o);
        }
    }

    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
    const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(height);
    if (pixelBytes > size || !r.Has(pixelOffset, static_cast<std::size_t>(pixelBytes)))
        return fail("BMP pixel data truncated");

    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.bHasAlpha = masks[3] != 0;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t fileRow = topDown ? y : height - 1 - y;
        const std::uint8_t* row = r.At(pixelOffset + static_cast<std::size_t>(fileRow * static_cast<std::int64_t>(stride)));
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y * width);
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t argb;
            if (bitCount <= 8) {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                const std::uint32_t byte = row[bit / 8];
                const std::uint32_t index = (byte >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // An index beyond the palette reads as black.
                argb = index < paletteSize ? palette[index] : 0xFF000000u;
            } else {
                std::uint32_t pixel;
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bitCount / 8);
                if (bitCount == 16)
                    pixel = p[0] | (p[1] << 8);
                else if (bitCount == 24)
                    pixel = p[0] | (p[1] << 8) | (p[2] << 16);
                else
                    pixel = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                argb = (alpha.Read(pixel, 0xFF) << 24) | (red.Read(pixel, 0) << 16) | (green.Read(pixel, 0) << 8) |
                       blue.Read(pixel, 0);
            }
            out[x] = argb;
        }
    }
    return true;
}

}  // namespace d3dx9
