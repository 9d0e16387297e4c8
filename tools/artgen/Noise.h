// Deterministic random numbers and smooth value noise for the art generator.
#pragma once

#include <cstdint>

namespace artgen {

// A small seeded generator (splitmix64): the same seed gives the same sequence on
// every machine, so the generated art is byte-identical from build to build.
class CRng {
public:
    explicit CRng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    // Uniform in [0, 1).
    float Unit();
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Int(int lo, int hi); // inclusive bounds

private:
    std::uint64_t m_state;
};

// Smooth value noise in [0, 1] on a unit lattice, seeded.
float ValueNoise2(float x, float y, std::uint32_t seed);
// Sum of octaves of value noise, normalised to [0, 1].
float Fbm2(float x, float y, std::uint32_t seed, int octaves);
// One-dimensional smooth noise in [-1, 1], for wobbling strokes along their length.
float Noise1(float t, std::uint32_t seed);

} // namespace artgen
