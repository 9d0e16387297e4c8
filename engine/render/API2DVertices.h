// The pre-transformed vertices of CDirect3D::API2D: untextured (FVF XYZRHW | DIFFUSE) and
// with the edge ramp's coordinates (FVF XYZRHW | DIFFUSE | TEX1). rhw is always 1.
#pragma once

#include "d3d9/D3D9.h"

// x, y, z, rhw, colour: 20 bytes.
struct C2DColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
static_assert(sizeof(C2DColorVertex) == 20);

// x, y, z, rhw, colour, u, v: 28 bytes.
struct C2DEdgeVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(C2DEdgeVertex) == 28);
