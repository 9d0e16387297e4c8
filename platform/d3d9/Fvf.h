// Direct3D 9 stand-in: the byte layout of a flexible vertex format (FVF).
#pragma once

#include "d3d9/D3D9Types.h"

namespace d3d9 {

struct CFvfLayout {
    bool bValid = false;
    bool bRhw = false;         // XYZRHW: already in screen space
    UINT positionSize = 0;     // floats of the position: 3, or 4 for RHW and XYZW
    UINT weightCount = 0;      // float blend weights after the position
    bool bIndices = false;     // last beta holds four bone-index bytes
    bool bColorIndices = false; // ... as a D3DCOLOR (bytes in B, G, R, A order)
    UINT weightsOffset = 0;
    UINT indicesOffset = 0;
    bool bNormal = false;
    UINT normalOffset = 0;
    bool bPointSize = false;
    bool bDiffuse = false;
    UINT diffuseOffset = 0;
    bool bSpecular = false;
    UINT specularOffset = 0;
    UINT texCount = 0;
    UINT texSize[8] = {};      // floats per texture coordinate set
    UINT texOffset[8] = {};
    UINT size = 0;             // bytes per vertex
};

// Decodes an FVF code; bValid is false for codes without a position or with reserved bits.
CFvfLayout DecodeFvf(DWORD fvf);

// Bytes per vertex of an FVF, 0 for an invalid one (D3DXGetFVFVertexSize's answer).
UINT FvfVertexSize(DWORD fvf);

}  // namespace d3d9
