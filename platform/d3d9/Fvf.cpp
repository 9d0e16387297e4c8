// Direct3D 9 stand-in: decoding flexible vertex format codes into offsets.
#include "d3d9/Fvf.h"

namespace d3d9 {

// Walks the vertex components in their fixed memory order (position, betas, normal, point size,
// colours, texture sets) with one running offset that each part present moves on. An early return
// leaves bValid false although some fields may already be filled, so a caller must test bValid
// before using the rest, as FvfVertexSize does.
CFvfLayout DecodeFvf(DWORD fvf)
{
    CFvfLayout l;
    UINT offset = 0;
    UINT betas = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: l.positionSize = 3; break;
    case D3DFVF_XYZRHW: l.positionSize = 4; l.bRhw = true; break;
    case D3DFVF_XYZW: l.positionSize = 4; break;
    case D3DFVF_XYZB1: l.positionSize = 3; betas = 1; break;
    case D3DFVF_XYZB2: l.positionSize = 3; betas = 2; break;
    case D3DFVF_XYZB3: l.positionSize = 3; betas = 3; break;
    case D3DFVF_XYZB4: l.positionSize = 3; betas = 4; break;
    case D3DFVF_XYZB5: l.positionSize = 3; betas = 5; break;
    default: return l;
    }
    if (fvf & D3DFVF_RESERVED0)
        return l;
    offset = l.positionSize * 4;
    l.weightsOffset = offset;
    l.bIndices = betas > 0 && (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
    l.bColorIndices = l.bIndices && (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
    // With indices, the last beta is no longer a weight: XYZB4 with LASTBETA_UBYTE4 gives 3
    // weights at byte 12, indices at 24 and the next component at 28.
    l.weightCount = l.bIndices ? betas - 1 : betas;
    l.indicesOffset = offset + l.weightCount * 4;
    offset += betas * 4;
    if (fvf & D3DFVF_NORMAL) {
        l.bNormal = true;
        l.normalOffset = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        l.bPointSize = true;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.bDiffuse = true;
        l.diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.bSpecular = true;
        l.specularOffset = offset;
        offset += 4;
    }
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can exceed the eight entries of texSize and texOffset.
    if (l.texCount > 8)
        return l;
    for (UINT i = 0; i < l.texCount; ++i) {
        static constexpr UINT kSizes[4] = {2, 3, 4, 1};
        // Two bits per set pick the float count, and code 0 means 2 floats, so the table is not in
        // ascending order.
        l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = offset;
        offset += l.texSize[i] * 4;
    }
    l.size = offset;
    l.bValid = true;
    return l;
}

UINT FvfVertexSize(DWORD fvf)
{
    const CFvfLayout l = DecodeFvf(fvf);
    return l.bValid ? l.size : 0;
}

}  // namespace d3d9
