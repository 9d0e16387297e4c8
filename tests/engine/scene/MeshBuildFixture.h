// The mesh build on a real device: markup in, the printed lines and the built mesh's
// vertices (read back through its format) out.
#pragma once

#include "../../platform/d3d9/DeviceFixture.h"
#include "MeshMarkup.h"

#include "d3d9/Fvf.h"
#include "d3dx9/D3DX9.h"
#include "engine/markup/Document.h"
#include "engine/scene/MeshBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace meshtest {

// A vertex of a built mesh, whatever its format carries (absent parts stay zero).
struct CMeshVertex {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 normal{0, 0, 0};
    // Room for three weights but four bone indices: a fourth influence would have an index here
    // and no weight.
    float weights[3] = {0, 0, 0};
    std::uint8_t bones[4] = {0, 0, 0, 0};
    D3DCOLOR diffuse = 0;
    float uv[8][2] = {};
};

// Copies the vertices out under a read-only lock, stepping by the size decoded from the mesh's
// format, so one reader serves plain, coloured, textured and skinned meshes. A failed lock gives
// an empty list.
inline std::vector<CMeshVertex> ReadVertices(ID3DXMesh* mesh)
{
    std::vector<CMeshVertex> out;
    const d3d9::CFvfLayout layout = d3d9::DecodeFvf(mesh->GetFVF());
    EXPECT_TRUE(layout.bValid);
    void* raw = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &raw)))
        return out;
    const auto* data = static_cast<const std::uint8_t*>(raw);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        const std::uint8_t* v = data + static_cast<std::size_t>(i) * layout.size;
        CMeshVertex vertex;
        // The position opens a vertex in each of these formats, so it needs no offset from the
        // layout.
        std::memcpy(&vertex.position, v, 12);
        // The cap at 3 keeps the copy inside the 12 bytes of weights.
        if (layout.weightCount)
            std::memcpy(vertex.weights, v + layout.weightsOffset, 4 * std::min(layout.weightCount, 3u));
        if (layout.bIndices)
            std::memcpy(vertex.bones, v + layout.indicesOffset, 4);
        if (layout.bNormal)
            std::memcpy(&vertex.normal, v + layout.normalOffset, 12);
        if (layout.bDiffuse)
            std::memcpy(&vertex.diffuse, v + layout.diffuseOffset, 4);
        // Each channel is read as two floats, 8 bytes; the bound of 8 matches the uv array.
        for (UINT t = 0; t < layout.texCount && t < 8; ++t)
            std::memcpy(vertex.uv[t], v + layout.texOffset[t], 8);
        out.push_back(vertex);
    }
    mesh->UnlockVertexBuffer();
    return out;
}

inline D3DXVECTOR3 Normalized(D3DXVECTOR3 v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// Compares each component by itself, the tolerance included; a NaN on either side makes it false.
inline bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// What one build gave.
struct CBuilt {
    // Owned: the destructor releases it, which is why copying is deleted.
    ID3DXMesh* pMesh = nullptr;
    bool bSkinned = false;
    std::string output;
    std::vector<CString> bones;
    std::vector<CMeshVertex> vertices;

    CBuilt() = default;
    CBuilt(const CBuilt&) = delete;
    CBuilt& operator=(const CBuilt&) = delete;
    // pMesh is already null from its initializer, so the swap in the assignment leaves the source
    // with nothing to release.
    CBuilt(CBuilt&& other) noexcept { *this = std::move(other); }
    CBuilt& operator=(CBuilt&& other) noexcept
    {
        // Swapping hands any mesh held here to the other object, whose destructor then releases it
        // once.
        std::swap(pMesh, other.pMesh);
        bSkinned = other.bSkinned;
        output = std::move(other.output);
        bones = std::move(other.bones);
        vertices = std::move(other.vertices);
        return *this;
    }
    ~CBuilt()
    {
        if (pMesh)
            pMesh->Release();
    }
    // A plain substring search: consecutive lines passed as one string, newlines included, also
    // check their order.
    bool Printed(const std::string& line) const { return output.find(line) != std::string::npos; }
    // The vertices at a position (several after a split).
    std::vector<CMeshVertex> At(const D3DXVECTOR3& position) const
    {
        std::vector<CMeshVertex> found;
        for (const CMeshVertex& v : vertices) {
            if (Near(v.position, position))
                found.push_back(v);
        }
        return found;
    }
};

class MeshBuildTest : public d3d9test::DeviceTest {
protected:
    // Builds the first "mesh" tag of the markup, printing captured.
    CBuilt BuildMarkup(const std::string& markup, std::vector<CString> bones = {})
    {
        tkml::CTKMLDocument document;
        document.LoadFromMemory(markup.data(), markup.size(), nullptr);
        CBuilt built;
        const tkml::CTag* mesh = document.GetRoot() ? document.GetRoot()->FindChild("mesh") : nullptr;
        EXPECT_NE(mesh, nullptr);
        // EXPECT_NE records the failure but does not stop, so this return guards the dereference
        // below, and it comes before the capture starts.
        if (!mesh)
            return built;
        ::testing::internal::CaptureStdout();
        // The build appends new bone names to this by-value list; the caller's own list stays as
        // it was, and the grown one is kept in the result.
        const qex::CMeshBuildResult result = qex::BuildMesh(*mesh, m_pDevice, bones);
        built.output = ::testing::internal::GetCapturedStdout();
        built.pMesh = result.pMesh;
        built.bSkinned = result.bSkinned;
        built.bones = bones;
        // Without a mesh the vertices stay empty, so failed builds can be checked for a count of
        // 0.
        if (built.pMesh)
            built.vertices = ReadVertices(built.pMesh);
        return built;
    }

    CBuilt Build(const CMeshSource& source, std::vector<CString> bones = {})
    {
        return BuildMarkup(SceneFile(source.MeshTag("Mesh01")), std::move(bones));
    }
};

} // namespace meshtest
