// base::DecodeBmp: the one reader of Windows BMP files.
#include "base/BmpDecoder.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <bit>

namespace base {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kCoreHeader = 12;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kLargestHeader = 124;

// Scales a masked channel to 8 bits; a zero mask reads as `none`.
struct CChannel {
    // For a non-zero mask, shift is the position of its lowest set bit and bits is how many are
    // set: 0x03E0 gives shift 5 and bits 5.
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit CChannel(std::uint32_t m) : mask(m)
    {
        // A zero mask has no lowest bit: countr_zero would give 32, and shifting a 32-bit value by
        // that much is undefined.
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
        // Shifting 1u by 32 is undefined, so a mask covering the whole pixel gets its maximum
        // directly.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        // Adding max / 2 rounds to the nearest value: 16 in a 5-bit channel gives (16 * 255 + 15)
        // / 31 = 132, and 31 gives 255. The product is 64-bit because a wide channel times 255
        // overflows 32 bits.
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
    // A mask must be one run of bits.
    bool Valid() const { return !mask || ((mask >> shift) & ((mask >> shift) + 1)) == 0; }
};

// The defaults of planes, compression and colorsUsed matter for a core header, which stores no
// compression or colour count. The sides are 64-bit so that the most negative 32-bit height can
// still be negated.
struct CHeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 1;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
};

// Fills h through sticky reads on a reader of its own, since file is const. Each refusal sets why,
// which DecodeBmp passes on as its error text.
bool ReadHeader(const CByteReader& file, CHeader& h, const char*& why)
{
    CByteReader r(file.At(0), file.GetSize());
    if (r.U8() != 'B' || r.U8() != 'M' || r.Failed()) {
        why = "not a BMP file";
        return false;
    }
    // Offset 10 holds the pixel offset; the header size follows at 14, the first field of the
    // header itself.
    r.MoveTo(10);
    h.pixelOffset = r.U32();
    h.headerSize = r.U32();
    if (r.Failed() || (h.headerSize != kCoreHeader && (h.headerSize < kInfoHeader || h.headerSize > kLargestHeader))) {
        why = "unknown BMP header";
        return false;
    }
    // Once the whole header is known to lie in the file, none of the field reads below can run
    // short.
    if (!file.Has(kFileHeader, h.headerSize)) {
        why = "BMP header truncated";
        return false;
    }
    if (h.headerSize == kCoreHeader) {
        h.width = r.U16();
        h.height = r.I16();
        h.planes = r.U16();
        h.bitCount = r.U16();
    } else {
        h.width = r.I32();
        h.height = r.I32();
        h.planes = r.U16();
        h.bitCount = r.U16();
        h.compression = r.U32();
        r.Advance(12); // image size, resolution
        h.colorsUsed = r.U32();
    }
    return !r.Failed();
}

} // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, CBmpImage& image, std::string* pError,
               const CBmpLimits& limits)
{
    // Cleared before the first check and again by fail, so a refused file never leaves an earlier
    // picture behind.
    image = {};
    auto fail = [&](const char* why) {
        image = {};
        if (pError)
            *pError = why;
        return false;
    };
    if (!data)
        return fail("no BMP data");
    const CByteReader file(data, size);
    CHeader h;
    const char* why = nullptr;
    if (!ReadHeader(file, h, why))
        return fail(why);

    // The sign of the height gives the row order: 5 is five rows stored bottom-up, -5 five rows
    // stored top-down. Zero is refused just below.
    const bool bottomUp = h.height > 0;
    const std::int64_t height = bottomUp ? h.height : -h.height;
    // The signs are tested before the casts to unsigned, which would turn a negative side into a
    // huge one. Neither side exceeds 2^31, so their product fits in 64 bits.
    if (h.width <= 0 || height <= 0 || static_cast<std::uint64_t>(h.width) > limits.maxSide ||
        static_cast<std::uint64_t>(height) > limits.maxSide ||
        static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
        return fail("BMP size out of range");
    if (h.planes != 1)
        return fail("BMP with more than one plane");
    const std::uint32_t bitCount = h.bitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return fail("unsupported BMP bit depth");
    const bool bitfields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
    if (h.compression != kBiRgb && !(bitfields && (bitCount == 16 || bitCount == 32)))
        return fail("compressed BMP files are not supported");

    // Colour masks: inside the header (V2 and later) or right after a 40-byte header; both
    // start at the same offset.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t paletteOffset = kFileHeader + h.headerSize;
    if (bitfields) {
        int maskCount = h.compression == kBiAlphaBitfields ? 4 : 3;
        if (h.headerSize == kInfoHeader)
            paletteOffset += 4u * static_cast<std::size_t>(maskCount);
        else if (h.headerSize == kCoreHeader)
            return fail("bit fields need a longer BMP header");
        else // only as many masks as the header has room for
            maskCount = std::min<int>(maskCount, static_cast<int>((h.headerSize - kInfoHeader) / 4));
        CByteReader r(data, size);
        r.MoveTo(kFileHeader + kInfoHeader);
        for (int i = 0; i < maskCount; ++i)
            masks[i] = r.U32();
        if (h.headerSize >= 56)
            masks[3] = r.U32();
        if (r.Failed())
            return fail("BMP masks truncated");
    } else if (bitCount == 16) {
        // Without stored masks, 16-bit pixels hold five bits each of red, green and blue, and the
        // top bit is ignored.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bitCount >= 24) {
        // The alpha mask stays zero here, so the fourth byte of a 32-bit pixel is ignored and the
        // pixel comes out opaque.
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    const CChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    // CChannel takes the count of set bits as the channel's width, which holds only for adjoining
    // bits. Valid adds 1 to the shifted mask: 0x1F & 0x20 is 0 and passes, while 0x0F0F & 0x0F10
    // leaves 0x0F00 and is refused.
    if (!red.Valid() || !green.Valid() || !blue.Valid() || !alpha.Valid())
        return fail("bad BMP colour masks");

    // The palette: colorsUsed entries, or all of them for the bit depth.
    std::uint32_t paletteSize = 0;
    const std::size_t paletteEntrySize = h.headerSize == kCoreHeader ? 3 : 4;
    if (bitCount <= 8) {
        const std::uint32_t maxColors = 1u << bitCount;
        // A count of zero, or one too large for the depth, means a full palette: a 4-bit file
        // claiming 300 colours is read with 16.
        paletteSize = h.colorsUsed == 0 || h.colorsUsed > maxColors ? maxColors : h.colorsUsed;
        if (!file.Has(paletteOffset, paletteSize * paletteEntrySize))
            return fail("BMP palette truncated");
    }

    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, and (120 +
    // 31) / 32 * 4 gives 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * bitCount + 31) / 32) * 4;
    const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(height);
    // The comparison with size comes first so that the cast to size_t cannot cut the count short
    // where size_t is 32 bits.
    if (pixelBytes > size || !file.Has(h.pixelOffset, static_cast<std::size_t>(pixelBytes)))
        return fail("BMP pixel data truncated");

    // Only now, with every byte known to be there, is anything allocated.
    const std::size_t width = static_cast<std::size_t>(h.width);
    const std::size_t rows = static_cast<std::size_t>(height);
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(rows);
    image.bitCount = static_cast<std::uint16_t>(bitCount);
    image.bBottomUp = bottomUp;
    image.bHasAlpha = masks[3] != 0;
    if (bitCount <= 8) {
        image.palette.resize(paletteSize);
        for (std::uint32_t i = 0; i < paletteSize; ++i) {
            const std::uint8_t* p = file.At(paletteOffset + i * paletteEntrySize);
            // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored
            // and alpha is set to 0xFF.
            image.palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                               (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        }
        image.indices.resize(width * rows);
    } else {
        image.pixels.resize(width * rows);
    }
    const std::size_t bytesPerPixel = bitCount / 8;
    for (std::size_t y = 0; y < rows; ++y) {
        // The output runs from the top, so a bottom-up file of 3 rows fills row 0 from file row 2.
        const std::size_t fileRow = bottomUp ? rows - 1 - y : y;
        const std::uint8_t* row = file.At(h.pixelOffset + static_cast<std::size_t>(fileRow * stride));
        if (bitCount <= 8) {
            std::uint8_t* out = image.indices.data() + y * width;
            if (bitCount == 8) {
                std::copy(row, row + width, out);
                continue;
            }
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t bit = x * bitCount;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0. Depths 1 and 4 divide 8, so no pixel straddles two bytes.
                out[x] = static_cast<std::uint8_t>((row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1));
            }
            continue;
        }
        std::uint32_t* out = image.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * bytesPerPixel;
            std::uint32_t pixel;
            if (bitCount == 16)
                pixel = p[0] | (p[1] << 8);
            else if (bitCount == 24)
                pixel = p[0] | (p[1] << 8) | (p[2] << 16);
            else
                pixel = CByteReader::PeekU32(p);
            // A missing alpha mask reads as 0xFF, opaque, while a missing colour mask reads as 0.
            out[x] = (alpha.Read(pixel, 0xFF) << 24) | (red.Read(pixel, 0) << 16) | (green.Read(pixel, 0) << 8) |
                     blue.Read(pixel, 0);
        }
    }
    return true;
}

} // namespace base
