// The mesh build's Direct3D mesh: vertex format, D3DXCreateMeshFVF, the index,
// attribute and vertex buffers, and the in-place optimisation.
#include "engine/scene/MeshBuilder.h"

#include <cstdio>
#include <cstring>

namespace qex {

namespace {

// Releases the mesh unless handed on.
class CMeshHolder {
public:
    CMeshHolder() = default;
    // Two holders of one pointer would release the same reference twice.
    CMeshHolder(const CMeshHolder&) = delete;
    CMeshHolder& operator=(const CMeshHolder&) = delete;
    // Covers the early returns of CreateMesh that come after the mesh exists.
    ~CMeshHolder()
    {
        if (m_pMesh)
            m_pMesh->Release();
    }
    // For an empty holder: the pointer is overwritten without a Release.
    ID3DXMesh** Out() { return &m_pMesh; }
    ID3DXMesh* operator->() const { return m_pMesh; }
    // Clearing the member keeps the destructor from releasing the reference that now belongs to
    // the caller.
    ID3DXMesh* Detach()
    {
        ID3DXMesh* mesh = m_pMesh;
        m_pMesh = nullptr;
        return mesh;
    }

private:
    ID3DXMesh* m_pMesh = nullptr;
};

template <class T>
std::uint8_t* Put(std::uint8_t* out, const T& value)
{
    // Copies the raw bytes and returns the next write position, so the order of the calls is the
    // vertex layout.
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

} // namespace

CMeshBuildResult CMeshBuilder::CreateMesh(IDirect3DDevice9* pDevice)
{
    CMeshBuildResult result;
    // Set before the early returns, so a result without a mesh still tells whether the data had a
    // skin.
    result.bSkinned = m_bSkinned;

    // Counts up to the first gap, as the format stores a number of channels and not which ones:
    // with channels 0, 1 and 3 present, texCount is 2 and channel 3 is left out.
    int texCount = 0;
    while (texCount < kMeshChannels && HasChannel(texCount))
        ++texCount;
    const bool colors = HasColors();
    DWORD fvf = D3DFVF_NORMAL;
    if (colors)
        fvf |= D3DFVF_DIFFUSE;
    // XYZB4 puts four blend values after the position; LASTBETA_UBYTE4 makes the last one four
    // packed bone index bytes, leaving three float weights.
    fvf |= m_bSkinned ? (D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4) : D3DFVF_XYZ;
    fvf |= static_cast<DWORD>(texCount) << D3DFVF_TEXCOUNT_SHIFT;
    // Must agree with fvf and with the bytes written per vertex below. Skinned, with colours and
    // two channels: 28 + 12 + 4 + 16 = 60.
    const UINT vertexSize = (m_bSkinned ? 28 : 12) + 12 + (colors ? 4 : 0) + 8 * texCount;

    // Faces that name a vertex outside the positions have no vertices: the mesh holds
    // the others, and the adjacency follows them to their places.
    std::vector<std::uint32_t> meshFace(m_faces.size(), kNoFace);
    DWORD faceCount = 0;
    for (std::size_t f = 0; f < m_faces.size(); ++f) {
        // For faces valid, invalid, valid, meshFace becomes 0, kNoFace, 1 and faceCount 2.
        if (m_faces[f].IsValid())
            meshFace[f] = faceCount++;
    }
    const DWORD vertexCount = static_cast<DWORD>(m_vertices.size());
    MeshProgress("Size of vertice %d bytes (fvf format 0x%08x).\nOptimizing %d vertices and %d faces...\n",
                 static_cast<int>(vertexSize), static_cast<unsigned>(fvf), static_cast<int>(vertexCount),
                 static_cast<int>(faceCount));

    CMeshHolder mesh;
    if (FAILED(D3DXCreateMeshFVF(faceCount, vertexCount, D3DXMESH_SYSTEMMEM, fvf, pDevice, mesh.Out()))) {
        MeshProgress("D3DXCreateMeshFVF failed...\n");
        return result;
    }

    // A buffer that will not lock leaves no mesh to draw.
    WORD* indices = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_NOSYSLOCK, reinterpret_cast<void**>(&indices))))
        return result;
    // This loop, the attribute loop and the adjacency loop skip the same faces in the same order
    // as the meshFace numbering, so entry n of each belongs to the same triangle.
    for (const CBuildFace& face : m_faces) {
        if (face.IsValid()) {
            for (std::uint32_t v : face.v)
                *indices++ = static_cast<WORD>(v & 0xFFFFu);
        }
    }
    mesh->UnlockIndexBuffer();

    DWORD* attributes = nullptr;
    if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_NOSYSLOCK, &attributes)))
        return result;
    for (const CBuildFace& face : m_faces) {
        if (face.IsValid())
            *attributes++ = face.wMaterial;
    }
    mesh->UnlockAttributeBuffer();

    std::uint8_t* out = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_NOSYSLOCK, reinterpret_cast<void**>(&out))))
        return result;
    for (const CBuildVertex& vertex : m_vertices) {
        // The vertex format fixes this order: position, blend data, normal, diffuse, texture
        // coordinates. Moving one write shifts the fields after it.
        out = Put(out, vertex.position);
        if (m_bSkinned) {
            out = Put(out, vertex.weights);
            out = Put(out, vertex.bones);
        }
        out = Put(out, vertex.normal);
        if (colors)
            out = Put(out, vertex.diffuse);
        for (int channel = 0; channel < texCount; ++channel) {
            out = Put(out, vertex.tex[channel][0]);
            out = Put(out, vertex.tex[channel][1]);
        }
    }
    mesh->UnlockVertexBuffer();

    // Only smooth edges count as neighbours for the optimisation.
    std::vector<DWORD> adjacency;
    adjacency.reserve(static_cast<std::size_t>(faceCount) * 3);
    for (const CBuildFace& face : m_faces) {
        if (!face.IsValid())
            continue;
        for (std::uint32_t a : face.adj) {
            // Two faces are smooth neighbours when their group masks share a bit: 3 and 6 share 2,
            // while 1 and 2 share none. kNoFace is ruled out before a is used as an index.
            const bool smooth = a != kNoFace && m_faces[a].IsValid() && (face.dwGroups & m_faces[a].dwGroups) != 0;
            // adj counts in m_faces, the mesh in its own faces, so the index is translated;
            // 0xFFFFFFFF is D3DX's mark for an edge without a neighbour.
            adjacency.push_back(smooth ? meshFace[a] : 0xFFFFFFFFu);
        }
    }
    // Sorting by attribute may reorder the faces, so meshFace no longer describes the mesh after
    // this call.
    mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency.data(), nullptr, nullptr, nullptr);
    MeshProgress("Optimized mesh: %d vertices (%d bytes), %d faces...\n", static_cast<int>(mesh->GetNumVertices()),
                 static_cast<int>(mesh->GetNumVertices() * vertexSize), static_cast<int>(mesh->GetNumFaces()));

    result.pMesh = mesh.Detach();
    return result;
}

} // namespace qex
