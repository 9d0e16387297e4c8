// Value noise that wraps around a whole number of lattice cells.
#include "tools/scenegen/TileNoise.h"

#include <cmath>

namespace scenegen {

namespace {

// Hashes lattice corners to repeatable values and blends the four round a point. Corner indices
// are wrapped before hashing, so both ends of a period read the same values and the noise meets
// itself. The octave sum layers this at rising frequencies. No state is kept, so equal arguments
// give equal noise.
int Wrap(int v, int period)
{
    if (period <= 0)
        return v;
    const int m = v % period;
    // A C++ remainder takes the dividend's sign: with period 4, -1 leaves -1 here and becomes 3.
    return m < 0 ? m + period : m;
}

float Hash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^
                      (seed + 0x9E3779B9u) * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float Smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

} // namespace

float TileNoise(float x, float y, int periodX, int periodY, std::uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    const float a = Hash(x0, y0, seed), b = Hash(x1, y0, seed);
    const float c = Hash(x0, y1, seed), d = Hash(x1, y1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float TileFbm(float x, float y, int periodX, int periodY, std::uint32_t seed, int octaves)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += TileNoise(x, y, periodX, periodY, seed + static_cast<std::uint32_t>(o) * 101u) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2;
        y *= 2;
        // The periods must double with the coordinates, or the finer octaves would not close at
        // the same seam.
        periodX *= 2;
        periodY *= 2;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; dividing by that brings the sum back to [0, 1].
    return sum / weight;
}

} // namespace scenegen
