// Writes RGBA images as PNG files with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // rows top-down, 4 bytes a pixel: r, g, b, a
};

// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::string& path, const RgbaImage& image);

} // namespace artgen
