// CGradientTexture: the "radial_gradient" texture, a soft grey blob generated in place of
// an image file (the opening iris looks through it).
#pragma once

#include "engine/render/Texture.h"

#include <cstdint>

class CGradientTexture : public CTexture {
public:
    static constexpr int SIZE = 256;

    CGradientTexture() = default;

    // A 256 x 256 R5G6B5 texture of one level in the default pool, filled through a locked
    // system-memory surface and UpdateSurface. False without a device or when the device
    // refuses one of the objects (the texture then draws as none).
    bool CreateDeviceObject(CDirect3D* pDirect3D) override;

    // The texel at row i, column j: v = sin(pi i / 256) x cos(pi (j / 256 - 0.5)),
    // trunc(63 v) x 32 + trunc(31 v) x 2049, so red = blue = trunc(31 v) and
    // green = trunc(63 v): white in the centre, black at the edges.
    static std::uint16_t Texel(int i, int j);
};
