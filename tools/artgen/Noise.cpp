// Deterministic random numbers and smooth value noise for the art generator.
#include "tools/artgen/Noise.h"

#include <cmath>

namespace artgen {

// Makes repeatable randomness in two ways: CRng advances 64-bit state with every draw, while the
// noise functions hash lattice corners and blend them without state. Fbm2 and Noise1 build on
// ValueNoise2, so their results depend only on the arguments, whereas a CRng result also depends
// on how many draws came before it.
std::uint64_t CRng::Next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float CRng::Unit()
{
    // A float holds 24 bits exactly, so the largest result is 16777215/16777216 and 1.0 is not
    // reached.
    return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
}

int CRng::Int(int lo, int hi)
{
    // Int(2, 5) takes the draw modulo 4 and adds 2; hi must not be below lo.
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

namespace {

float Hash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

} // namespace

float ValueNoise2(float x, float y, std::uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm2(float x, float y, std::uint32_t seed, int octaves)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * ValueNoise2(x, y, seed + 101u * static_cast<std::uint32_t>(i));
        total += weight;
        weight *= 0.5f;
        // A factor slightly off 2 keeps the octaves' lattices from coinciding throughout.
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / total;
}

float Noise1(float t, std::uint32_t seed)
{
    return ValueNoise2(t, 0.5f, seed) * 2.0f - 1.0f;
}

} // namespace artgen
