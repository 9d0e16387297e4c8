// D3DX 9 stand-in: the DirectX error texts (name and description) of the result codes the
// Direct3D 9 and D3DX 9 stand-ins return.
#pragma once

#include "d3d9/D3D9Types.h"

// The constant's name, e.g. "D3DERR_DEVICELOST"; "Unknown" for codes not listed.
const char* DXGetErrorString9(HRESULT hr);
// A sentence saying what the code means; "n/a" for codes not listed.
const char* DXGetErrorDescription9(HRESULT hr);
