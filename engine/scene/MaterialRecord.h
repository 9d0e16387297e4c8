// CMaterialRecord: one material entry of a scene node: a Direct3D material and two flags.
#pragma once

#include "d3d9/D3D9.h"

#include <cstdint>

struct CMaterialRecord {
    // Colours start (0, 0, 0, 0) and the power 0; import fills what the file gives.
    D3DMATERIAL9 material{};
    // Drawn in the transparent pass (the entry's texture came on channel 6).
    std::uint8_t bChannel6 = 0;
    // Drawn with culling off.
    std::uint8_t bTwoSided = 0;
};
