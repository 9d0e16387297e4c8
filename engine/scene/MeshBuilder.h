// CMeshBuilder: the working records of one mesh build and its steps, from the data
// tags to the optimised Direct3D mesh (used by BuildMesh; split over MeshBuild*.cpp).
//
// Bad data is kept inside the arrays: a face that names a vertex outside the position
// array is kept in the numbering (so material ids and texture faces still line up) but
// gets no adjacency, no vertices and no place in the mesh, and is reported after the
// normals; every other index (texture vertices, texture faces, colours, skin vertices)
// that falls outside its array reads as zero data.
#pragma once

#include "d3dx9/D3DX9.h"
#include "engine/core/String.h"
#include "engine/scene/MeshBuild.h"
#include "engine/scene/MeshText.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tkml {
class CTag;
}

namespace qex {

constexpr int kMeshChannels = 8;

// printf to standard output, unless the progress lines are turned off.
void MeshProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
constexpr std::uint32_t kNoFace = 0xFFFFFFFFu;

// One face. The corners hold the file's vertices with the winding reversed (v0 = c,
// v1 = b, v2 = a), after the split the face's own vertices, after the normals the
// final ones. Edge k runs from corner k to corner k + 1 (modulo 3).
struct CBuildFace {
    std::uint32_t v[3] = {0, 0, 0};
    std::uint32_t adj[3] = {kNoFace, kNoFace, kNoFace};
    std::uint32_t dwGroups = 0;
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
    std::uint16_t wMaterial = 0;
    // Cleared for a face that names a vertex outside the position array; the first
    // such index is kept for the report.
    bool bValid = true;
    std::uint32_t dwBadIndex = 0;

    bool IsValid() const { return bValid; }
    void Invalidate(std::uint32_t badIndex)
    {
        bValid = false;
        dwBadIndex = badIndex;
    }
};

// One vertex: a face corner before welding, a final vertex after.
struct CBuildVertex {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float weights[3] = {0.0f, 0.0f, 0.0f};
    std::uint8_t bones[4] = {0, 0, 0, 0};
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
    float tex[kMeshChannels][3] = {};
    D3DCOLOR diffuse = 0;
};

// Up to three bone influences of one file vertex.
struct CSkinRecord {
    std::uint8_t bones[3] = {0, 0, 0};
    float weights[3] = {0.0f, 0.0f, 0.0f};
};

class CMeshBuilder {
public:
    explicit CMeshBuilder(std::vector<CString>& boneNames) : m_boneNames(boneNames) {}

    // The data tags in document order, then the counts line.
    void ReadData(const tkml::CTag& meshData);
    // One vertex per face corner ("pre-data").
    void Split();
    // Welding across smooth edges ("smooth-data").
    void Weld();
    // Vertex normals and compaction ("normal-data").
    void Compact();
    // Vertex format, D3DXCreateMeshFVF, the three buffers and the optimisation.
    CMeshBuildResult CreateMesh(IDirect3DDevice9* pDevice);

private:
    void ReadVertices(const tkml::CTag& tag);
    void ReadFaces(const tkml::CTag& tag);
    void ReadUVFaces(const tkml::CTag& tag);
    void ReadUVVertices(const tkml::CTag& tag);
    void ReadColors(const tkml::CTag& tag);
    void ReadMaterialIds(const tkml::CTag& tag);
    void ReadSkin(const tkml::CTag& tag);
    void SolveAdjacency();

    bool HasChannel(int channel) const { return !m_uvVertices[channel].empty(); }
    bool HasColors() const { return m_colors.size() >= 12; }
    CBuildVertex MakeCornerVertex(std::uint32_t face, int corner) const;

    std::vector<CString>& m_boneNames;
    std::vector<CMeshFloat3> m_positions;
    std::vector<CBuildFace> m_faces;
    std::array<std::vector<CMeshUVFace>, kMeshChannels> m_uvFaces;
    std::array<std::vector<CMeshFloat3>, kMeshChannels> m_uvVertices;
    std::vector<std::uint8_t> m_colors;
    std::vector<CSkinRecord> m_skin;
    bool m_bSkinned = false;
    // Split vertices, then the final ones.
    std::vector<CBuildVertex> m_vertices;
};

// The text of a data tag decoded; a tag without "text" decodes to nothing.
std::vector<std::uint8_t> DecodeDataTag(const tkml::CTag& tag);

} // namespace qex
