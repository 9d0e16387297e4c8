// base::DecodeBmp: the one reader of Windows BMP files, for every layer that loads them.
//
// Uncompressed files of 1, 4, 8, 16, 24 and 32 bits per pixel, with or without bit-field
// masks (BI_BITFIELDS, BI_ALPHABITFIELDS), top-down or bottom-up, with the core (12-byte),
// info (40-byte) and later (52 to 124-byte) headers. Every size is checked against the
// file before anything is allocated, so a short file that claims a huge image costs
// nothing; images beyond the caller's limits are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base {

struct CBmpImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitCount = 0;  // as stored in the file
    bool bBottomUp = false;      // the file stores its rows bottom-up
    bool bHasAlpha = false;      // the file has an alpha mask
    // Files of 8 bits or fewer: the palette (0xFFRRGGBB, as many entries as the file has)
    // and one palette index per pixel, rows from the top. An index may lie beyond the
    // palette; what it means is the caller's choice.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;
    // Deeper files: 0xAARRGGBB per pixel, rows from the top; alpha 0xFF without a mask.
    std::vector<std::uint32_t> pixels;

    bool IsIndexed() const { return bitCount <= 8; }
};

struct CBmpLimits {
    std::uint32_t maxSide = 16384;
    std::uint64_t maxPixels = 16384ull * 16384ull;
};

// False (image empty, pError set to a short sentence when given) for anything that is not
// a BMP file this reader understands, lies outside the bytes, or exceeds the limits.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, CBmpImage& image, std::string* pError = nullptr,
               const CBmpLimits& limits = CBmpLimits());

} // namespace base
