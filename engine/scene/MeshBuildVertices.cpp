// The mesh build's vertices: one per face corner, welded across smooth edges, then
// given normals and compacted.
#include "engine/scene/MeshBuilder.h"
#include "engine/scene/MeshBuildWeldSets.h"

#include <cstdio>
#include <utility>

namespace qex {

namespace {

// 0 to 1 → 0 to 255, rounded; NaN reads as 0.
std::uint32_t ColorByte(float c)
{
    if (c >= 1.0f)
        return 255;
    // The negated test catches NaN, which fails both comparisons; a plain c <= 0.0f would let it
    // through to the integer cast.
    if (!(c > 0.0f))
        return 0;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}

bool SamePosition(const CBuildVertex& a, const CBuildVertex& b)
{
    // Exact comparison is enough for corners split from one file vertex, since they copy the same
    // floats.
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z;
}

bool SameChannel0(const CBuildVertex& a, const CBuildVertex& b)
{
    return a.tex[0][0] == b.tex[0][0] && a.tex[0][1] == b.tex[0][1] && a.tex[0][2] == b.tex[0][2];
}

bool ShareGroup(const CBuildFace& a, const CBuildFace& b)
{
    // Faces with no group bit in common keep a hard edge; a face whose mask is 0 never welds to a
    // neighbour.
    return (a.dwGroups & b.dwGroups) != 0;
}

} // namespace

// Builds one corner from the file's arrays. It reads v[corner] as a file vertex index, so it must
// run before Split overwrites that corner. The normal stays zero until Compact.
CBuildVertex CMeshBuilder::MakeCornerVertex(std::uint32_t face, int corner) const
{
    const std::uint32_t source = m_faces[face].v[corner];
    CBuildVertex vertex;
    const CMeshFloat3& p = m_positions[source];
    vertex.position = D3DXVECTOR3(p.x, p.y, p.z);
    // A vertex past the end of the skin records keeps zero weights and bone 0.
    if (m_bSkinned && source < m_skin.size()) {
        const CSkinRecord& skin = m_skin[source];
        for (int i = 0; i < 3; ++i) {
            vertex.weights[i] = skin.weights[i];
            vertex.bones[i] = skin.bones[i];
        }
    }
    for (int channel = 0; channel < kMeshChannels; ++channel) {
        if (!HasChannel(channel) || face >= m_uvFaces[channel].size())
            continue;
        // Texture faces run parallel to the faces: the same face number and corner pick the
        // texture vertex, independently of the position index.
        const std::uint32_t t = m_uvFaces[channel][face].t[corner];
        if (t < m_uvVertices[channel].size()) {
            const CMeshFloat3& uvw = m_uvVertices[channel][t];
            vertex.tex[channel][0] = uvw.x;
            vertex.tex[channel][1] = uvw.y;
            vertex.tex[channel][2] = uvw.z;
        }
    }
    if (HasColors()) {
        const CMeshColor c = ReadMeshColor(m_colors, source);
        // Packs as D3DCOLOR, alpha in the top byte: opaque pure red becomes 0xFFFF0000.
        vertex.diffuse = ColorByte(c.a) << 24 | ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b);
    }
    return vertex;
}

void CMeshBuilder::Split()
{
    m_vertices.clear();
    for (std::uint32_t f = 0; f < m_faces.size(); ++f) {
        CBuildFace& face = m_faces[f];
        // Positions read after the faces may have left a face's corners behind.
        for (std::uint32_t v : face.v) {
            // The validity test stops at the first bad corner, so a second one cannot replace the
            // index kept for the report.
            if (face.IsValid() && v >= m_positions.size())
                face.Invalidate(v);
        }
        if (!face.IsValid())
            continue;
        for (int k = 0; k < 3; ++k) {
            m_vertices.push_back(MakeCornerVertex(f, k));
            // From here the corner indexes m_vertices, not m_positions. Vertices are packed
            // without gaps for skipped faces: if face 0 is invalid, face 1 gets 0, 1 and 2.
            face.v[k] = static_cast<std::uint32_t>(m_vertices.size() - 1);
        }
    }
    MeshProgress("Done writing pre-data...\n");
}

void CMeshBuilder::Weld()
{
    // One slot per split vertex. The faces keep their split indices during the loop and go through
    // Current, so earlier welds are seen without rewriting any face.
    CWeldSets sets(static_cast<std::uint32_t>(m_vertices.size()));
    for (std::uint32_t f = 0; f < m_faces.size(); ++f) {
        const CBuildFace& face = m_faces[f];
        if (!face.IsValid())
            continue;
        for (int m = 0; m < 3; ++m) {
            const std::uint32_t a = face.adj[m];
            if (a == kNoFace || !m_faces[a].IsValid() || !ShareGroup(face, m_faces[a]))
                continue;
            const CBuildFace& other = m_faces[a];
            int j = 0;
            // Finds which edge of the neighbour leads back to this face; adjacency in one
            // direction only is reported and not welded.
            while (j < 3 && other.adj[j] != f)
                ++j;
            if (j == 3) {
                MeshProgress("face %d is not mutually adjacent to %d...\n", static_cast<int>(a), static_cast<int>(f));
                continue;
            }
            const std::uint32_t p = sets.Current(other.v[j]);
            const std::uint32_t q = sets.Current(other.v[(j + 1) % 3]);
            std::uint32_t s = sets.Current(face.v[m]);
            std::uint32_t t = sets.Current(face.v[(m + 1) % 3]);
            // Pairs the corners by position. Neighbours with the same winding run along the shared
            // edge in opposite directions, so q normally lies on s; after the swap p faces s and q
            // faces t. With m = 0 and j = 2, other.v[2] pairs with face.v[1] and other.v[0] with
            // face.v[0].
            if (SamePosition(m_vertices[q], m_vertices[s]))
                std::swap(s, t);
            // Each pair welds only where its own texture coordinates agree: a seam that
            // ends at one corner of the edge keeps its other corner split.
            const bool weldP = SameChannel0(m_vertices[p], m_vertices[s]);
            const bool weldQ = SameChannel0(m_vertices[q], m_vertices[t]);
            // This face's vertex survives and keeps its own data. When the neighbour's turn comes
            // for the same edge, a welded pair already has one current vertex and Move does
            // nothing.
            if (weldP)
                sets.Move(p, s);
            if (weldQ)
                sets.Move(q, t);
        }
    }
    for (CBuildFace& face : m_faces) {
        if (face.IsValid()) {
            // Only now do the faces take the surviving indices; vertices welded away stay in the
            // array, unreferenced, until Compact.
            for (std::uint32_t& v : face.v)
                v = sets.Current(v);
        }
    }
    MeshProgress("Done writing smooth-data...\n");
}

void CMeshBuilder::Compact()
{
    // Each vertex's normal sums its faces' normals in face order, once per corner.
    std::vector<D3DXVECTOR3> sums(m_vertices.size(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    std::vector<bool> used(m_vertices.size(), false);
    for (const CBuildFace& face : m_faces) {
        if (!face.IsValid())
            continue;
        for (std::uint32_t v : face.v) {
            // The face normals are added as they are, so a longer one weighs more in the result.
            sums[v] += face.normal;
            used[v] = true;
        }
    }
    std::vector<CBuildVertex> final;
    std::vector<std::uint32_t> newIndex(m_vertices.size(), 0);
    for (std::size_t v = 0; v < m_vertices.size(); ++v) {
        if (!used[v])
            continue;
        // Survivors keep their relative order: if only 0, 2 and 5 are used, they become 0, 1 and
        // 2.
        newIndex[v] = static_cast<std::uint32_t>(final.size());
        final.push_back(m_vertices[v]);
        D3DXVec3Normalize(&final.back().normal, &sums[v]);
    }
    m_vertices = std::move(final);
    for (std::uint32_t f = 0; f < m_faces.size(); ++f) {
        CBuildFace& face = m_faces[f];
        if (!face.IsValid()) {
            MeshProgress("Face %d uses invalid vertices (%d).\n", static_cast<int>(f), static_cast<int>(face.dwBadIndex));
            continue;
        }
        // Valid faces name only used vertices, so the zeros left in newIndex for dropped ones are
        // never read.
        for (std::uint32_t& v : face.v)
            v = newIndex[v];
    }
    MeshProgress("Done writing normal-data...\n");
}

} // namespace qex
