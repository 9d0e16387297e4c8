// The viewport matrix: from clip space (after the division by w) to the view's pixels and
// depth range, as the device's viewport maps them.
#pragma once

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"

// All zero except m11 = Width / 2, m22 = -Height / 2, m33 = MaxZ - MinZ,
// m41 = X + Width / 2, m42 = Y + Height / 2, m43 = MinZ, m44 = 1.
D3DXMATRIX ViewportMatrix(const D3DVIEWPORT9& viewport);
