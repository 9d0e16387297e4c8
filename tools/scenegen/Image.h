// Float colour images for the generated textures, written as JPEG or PNG.
#pragma once

#include "tools/scenegen/Vec.h"

#include <string>
#include <vector>

namespace scenegen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// An 0xRRGGBB colour as floats in 0..1.
inline Vec3 Hex(unsigned rgb)
{
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f};
}

class CImage {
public:
    CImage(int width, int height) : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgba& At(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    const Rgba& At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }

    // Box-filtered reduction by an integer factor (colour weighted by alpha, so that
    // transparent texels lend no colour to the edges).
    CImage Reduced(int factor) const;
    // Colour of fully transparent texels taken from the nearest covered ones, so that
    // filtering at an alpha-tested edge blends toward the leaf, never toward black.
    void BleedIntoTransparent(int passes);

    // Throw std::runtime_error naming the file when it cannot be written.
    void WriteJpeg(const std::string& path, int quality) const;
    void WritePng(const std::string& path) const;

private:
    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

} // namespace scenegen
