// Small image files made in memory for the decoder and texture tests.
#pragma once

#include <cstdint>
#include <vector>

namespace d3dx9test {

using Bytes = std::vector<std::uint8_t>;

// 0xAARRGGBB pixels, rows from the top.
struct Picture {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint32_t> pixels;
};

Picture MakeGradient(std::uint32_t width, std::uint32_t height, bool alpha);

// 24-bit bottom-up BMP (alpha dropped).
Bytes WriteBmp24(const Picture& p);
// 32-bit top-down BMP with a BITMAPV4 header and an alpha mask.
Bytes WriteBmp32Alpha(const Picture& p);
// 8-bit palettised BMP of the given palette indices; the palette holds `colors`.
Bytes WriteBmp8(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& indices,
                const std::vector<std::uint32_t>& colors);
Bytes WritePng(const Picture& p, bool alpha);
Bytes WriteJpeg(const Picture& p, int quality);

}  // namespace d3dx9test
