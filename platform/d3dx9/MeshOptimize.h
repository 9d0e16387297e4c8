// D3DX 9 stand-in: the plan of a mesh's in-place optimisation (new face order, new
// vertex order, new indices and the attribute table), made before anything changes.
//
// What it does, following D3DX's documented flags:
// - D3DXMESHOPT_ATTRSORT, VERTEXCACHE or STRIPREORDER sort the faces by attribute
//   (stable) and build the attribute table; VERTEXCACHE and STRIPREORDER then order
//   each subset's faces for the vertex cache with meshoptimizer.
// - Unless D3DXMESHOPT_IGNOREVERTS, the vertices follow: they are renumbered in the
//   order the new index buffer first uses them, and vertices no face uses are dropped
//   (COMPACT alone keeps their order and only drops the unused ones).
// - After an attribute sort, a vertex that faces of several attributes share is split
//   (D3DX's behaviour unless D3DXMESHOPT_DONOTSPLIT): each subset gets its own copy, so
//   every entry of the attribute table owns one contiguous vertex range. The vertex
//   count can therefore grow; a 16-bit mesh refuses to grow past 65,535 vertices.
#pragma once

#include "d3dx9/D3DX9Mesh.h"

#include <cstdint>
#include <vector>

namespace d3dx9 {

struct CMeshOptimizePlan {
    std::vector<DWORD> faceOrder;     // new face → old face
    std::vector<DWORD> vertexOrder;   // new vertex → old vertex
    std::vector<std::uint32_t> indices;  // three per new face, in new vertex numbers
    std::vector<DWORD> attributes;    // one per new face
    std::vector<D3DXATTRIBUTERANGE> table;  // filled when the faces were sorted
    bool bSorted = false;
};

// `indices` must lie below `vertexCount`. Fails with D3DERR_INVALIDCALL for
// VERTEXCACHE with STRIPREORDER, and with D3DXERR_CANNOTATTRSORT when splitting shared
// vertices would need more than `maxVertices`.
HRESULT PlanMeshOptimize(DWORD flags, const std::vector<std::uint32_t>& indices, const std::vector<DWORD>& attributes,
                         DWORD vertexCount, DWORD maxVertices, CMeshOptimizePlan& plan);

} // namespace d3dx9
