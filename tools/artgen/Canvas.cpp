// Float colour canvases and coverage masks: what the art generator paints into.
#include "tools/artgen/Canvas.h"

#include <algorithm>

namespace artgen {

// Collects shapes as per-pixel coverage and lays colours through it onto a canvas. Max, Set and
// Union add to a mask, Intersect and Subtract cut it down, and Paint sends its box pixel by pixel
// to Blend. The box only grows, so it holds every covered pixel but may also hold cleared ones.
// Writes outside a mask or canvas are ignored, so shapes may run over the edge.
Rgb Hex(std::uint32_t rgb)
{
    // 0xFF8000 gives r = 1, g = 128 / 255, about 0.502, and b = 0.
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f};
}

Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Not clamped: a factor above 1 can push a channel past 1.
Rgb Scale(Rgb c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

// The box starts inside out, so Empty() holds and the first Touch sets both corners.
CCoverage::CCoverage(int width, int height)
    : m_width(width), m_height(height), m_values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f),
      m_minX(width), m_minY(height), m_maxX(-1), m_maxY(-1)
{
}

float CCoverage::Get(int x, int y) const
{
    // Zero outside lets masks of different sizes be combined.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0.0f;
    return m_values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

void CCoverage::Touch(int x, int y)
{
    m_minX = std::min(m_minX, x);
    m_minY = std::min(m_minY, y);
    m_maxX = std::max(m_maxX, x);
    m_maxY = std::max(m_maxY, y);
}

void CCoverage::Max(int x, int y, float value)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || value <= 0.0f)
        return;
    float& v = m_values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
    // The larger value wins instead of the sum: 0.6 over 0.5 stays 0.6, so overlapping strokes do
    // not build up.
    v = std::max(v, std::min(value, 1.0f));
    Touch(x, y);
}

void CCoverage::Set(int x, int y, float value)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = std::clamp(value, 0.0f, 1.0f);
    // Writing 0 clears the pixel but leaves the box as it was.
    if (value > 0.0f)
        Touch(x, y);
}

void CCoverage::Intersect(const CCoverage& other)
{
    // Outside the box coverage is already 0, and a product cannot raise it.
    for (int y = std::max(m_minY, 0); y <= m_maxY; ++y)
        for (int x = std::max(m_minX, 0); x <= m_maxX; ++x)
            m_values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] *= other.Get(x, y);
}

// Coverage 0.8 less 0.25 is 0.8 * 0.75 = 0.6.
void CCoverage::Subtract(const CCoverage& other)
{
    for (int y = std::max(m_minY, 0); y <= m_maxY; ++y)
        for (int x = std::max(m_minX, 0); x <= m_maxX; ++x)
            m_values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] *= 1.0f - other.Get(x, y);
}

void CCoverage::Union(const CCoverage& other)
{
    if (other.Empty())
        return;
    for (int y = other.MinY(); y <= other.MaxY(); ++y)
        for (int x = other.MinX(); x <= other.MaxX(); ++x)
            Max(x, y, other.Get(x, y));
}

CCanvas::CCanvas(int width, int height, Rgb ground)
    : m_width(width), m_height(height), m_colour(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), ground),
      m_alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f)
{
}

void CCanvas::Blend(int x, int y, Rgb colour, float amount)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    amount = std::clamp(amount, 0.0f, 1.0f);
    const std::size_t i = Index(x, y);
    m_colour[i] = Mix(m_colour[i], colour, amount);
    // Each layer covers a share of what is still open: two at 0.5 give 0.5, then 0.75.
    m_alpha[i] += amount * (1.0f - m_alpha[i]);
}

void CCanvas::Paint(const CCoverage& coverage, Rgb colour, float opacity)
{
    PaintShaded(coverage, [&](int, int) { return colour; }, opacity);
}

} // namespace artgen
