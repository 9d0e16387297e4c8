// Float colour canvases and coverage masks: what the art generator paints into.
#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// 0xRRGGBB to a colour with channels in [0, 1].
Rgb Hex(std::uint32_t rgb);
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scale(Rgb c, float k);

// Per-pixel coverage in [0, 1], with the bounding box of what has been written so that
// painting only walks the touched area.
class CCoverage {
public:
    CCoverage(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float Get(int x, int y) const;
    // Keeps the larger of the present and the given coverage (union of shapes).
    void Max(int x, int y, float value);
    void Set(int x, int y, float value);
    // Multiplies by another mask (intersection), or by its complement (difference).
    void Intersect(const CCoverage& other);
    void Subtract(const CCoverage& other);
    void Union(const CCoverage& other);
    bool Empty() const { return m_maxX < m_minX; }
    int MinX() const { return m_minX; }
    int MinY() const { return m_minY; }
    int MaxX() const { return m_maxX; }
    int MaxY() const { return m_maxY; }

private:
    void Touch(int x, int y);

    int m_width, m_height;
    std::vector<float> m_values;
    int m_minX, m_minY, m_maxX, m_maxY;
};

// Straight colour plus accumulated opacity. Colours start as `ground`, so pixels that
// are only partly covered read as a blend over it.
class CCanvas {
public:
    CCanvas(int width, int height, Rgb ground);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb Colour(int x, int y) const { return m_colour[Index(x, y)]; }
    float Alpha(int x, int y) const { return m_alpha[Index(x, y)]; }
    void SetColour(int x, int y, Rgb c) { m_colour[Index(x, y)] = c; }

    // Paints a colour through a coverage mask at an opacity.
    void Paint(const CCoverage& coverage, Rgb colour, float opacity = 1.0f);
    // Paints with a colour computed per pixel.
    template <class Shade>
    void PaintShaded(const CCoverage& coverage, Shade shade, float opacity = 1.0f)
    {
        if (coverage.Empty())
            return;
        for (int y = coverage.MinY(); y <= coverage.MaxY(); ++y)
            for (int x = coverage.MinX(); x <= coverage.MaxX(); ++x) {
                const float a = coverage.Get(x, y) * opacity;
                if (a > 0.0f)
                    Blend(x, y, shade(x, y), a);
            }
    }
    void Blend(int x, int y, Rgb colour, float amount);

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x); }

    int m_width, m_height;
    std::vector<Rgb> m_colour;
    std::vector<float> m_alpha;
};

} // namespace artgen
