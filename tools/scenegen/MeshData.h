// A mesh as the scene files carry it: positions, faces with smoothing groups, texture
// coordinates of channel 0, vertex colours and material ids.
//
// Faces are listed a, b, c clockwise as seen from their front, which is how the import
// wants them (it stores c, b, a and culls clockwise faces; its face normal is
// (c - a) x (b - a)). Channel-0 coordinates that are equal at a shared vertex let the
// import weld the corners across a smooth edge; different ones keep a seam.
#pragma once

#include "tools/scenegen/Vec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

struct MeshFace {
    std::uint32_t a, b, c;
    std::uint32_t smoothing; // bit set; 0 = flat
};

struct MeshColor {
    float r = 1, g = 1, b = 1, a = 1;
};

class CMeshData {
public:
    // Appends a vertex with its texture coordinate (one per vertex) and colour.
    std::uint32_t AddVertex(Vec3 position, float u, float v, MeshColor color = {});
    // Appends a face of three vertex indices, clockwise seen from the front.
    void AddFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t smoothing, std::uint16_t material = 0);
    // Appends another mesh, shifting its indices.
    void Append(const CMeshData& other);

    std::size_t VertexCount() const { return m_positions.size(); }
    std::size_t FaceCount() const { return m_faces.size(); }
    const std::vector<Vec3>& Positions() const { return m_positions; }
    std::vector<Vec3>& Positions() { return m_positions; }
    const std::vector<MeshFace>& Faces() const { return m_faces; }
    const std::vector<std::uint16_t>& MaterialIds() const { return m_materials; }
    const std::vector<MeshColor>& Colors() const { return m_colors; }
    std::vector<MeshColor>& Colors() { return m_colors; }
    const std::vector<Vec3>& TexCoords() const { return m_uvs; }

    // The "mesh" tag with its data tags, arrays encoded as text; `withColors` adds
    // "vertex-colors".
    std::string ToMarkup(const std::string& id, bool withColors) const;

private:
    std::vector<Vec3> m_positions;
    std::vector<Vec3> m_uvs; // u, v, w = 0; texture vertex i belongs to vertex i
    std::vector<MeshColor> m_colors;
    std::vector<MeshFace> m_faces;
    std::vector<std::uint16_t> m_materials;
};

} // namespace scenegen
