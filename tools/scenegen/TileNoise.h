// Value noise that wraps around a whole number of lattice cells, for textures that
// tile and for the sky's hills, which must meet themselves all the way round.
#pragma once

#include <cstdint>

namespace scenegen {

// Smooth value noise in [0, 1]; x wraps every periodX cells and y every periodY
// (a period of 0 does not wrap).
float TileNoise(float x, float y, int periodX, int periodY, std::uint32_t seed);
// Octaves of TileNoise, each twice the frequency (and period) of the last, in [0, 1].
float TileFbm(float x, float y, int periodX, int periodY, std::uint32_t seed, int octaves);

} // namespace scenegen
