// The mesh build's face adjacency: for each face and edge, the last other face in the
// first corner's face list that also uses the second corner; doubles are reported.
//
// Walking the whole face list of a corner for every edge costs the square of a vertex's
// valence (a fan of thousands of faces around one vertex). The faces that can matter
// for an edge are those that use both its corners or that use only vertices of the
// face (the doubles), and every one of them shares a pair of vertices with it; faces
// are therefore looked up by vertex pair. The face lists hold faces in face order, one
// entry per use, so visiting the candidates in face order, each as often as it uses the
// corner, prints and decides exactly as the walk over the list would.
#include "engine/scene/MeshBuilder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qex {

namespace {

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b)
{
    if (a > b)
        std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

bool Uses(const CBuildFace& face, std::uint32_t vertex)
{
    return face.v[0] == vertex || face.v[1] == vertex || face.v[2] == vertex;
}

int UseCount(const CBuildFace& face, std::uint32_t vertex)
{
    return (face.v[0] == vertex) + (face.v[1] == vertex) + (face.v[2] == vertex);
}

// Every corner of g is one of f's corners.
bool IsDouble(const CBuildFace& g, const CBuildFace& f)
{
    return Uses(f, g.v[0]) && Uses(f, g.v[1]) && Uses(f, g.v[2]);
}

// Faces by the pairs of distinct vertices they use; a face whose three corners are
// one vertex v is filed under (v, v). Sorted by pair, then face.
class CFacePairs {
public:
    explicit CFacePairs(const std::vector<CBuildFace>& faces)
    {
        m_entries.reserve(faces.size() * 3);
        for (std::uint32_t f = 0; f < faces.size(); ++f) {
            const CBuildFace& face = faces[f];
            if (!face.IsValid())
                continue;
            // Each pair once per face (a face with two equal corners has one pair).
            const std::size_t first = m_entries.size();
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = face.v[k], b = face.v[(k + 1) % 3];
                if (a == b)
                    continue;
                const std::uint64_t key = PairKey(a, b);
                bool seen = false;
                for (std::size_t i = first; i < m_entries.size(); ++i)
                    seen = seen || m_entries[i].first == key;
                if (!seen)
                    m_entries.emplace_back(key, f);
            }
            if (m_entries.size() == first)
                m_entries.emplace_back(PairKey(face.v[0], face.v[0]), f);
        }
        std::sort(m_entries.begin(), m_entries.end());
    }

    // Appends the faces filed under (a, b).
    void Collect(std::uint32_t a, std::uint32_t b, std::vector<std::uint32_t>& out) const
    {
        const std::uint64_t key = PairKey(a, b);
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(key, 0u));
        for (; it != m_entries.end() && it->first == key; ++it)
            out.push_back(it->second);
    }

private:
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_entries;
};

// The face list of every vertex (faces in order, one entry per use), packed.
class CFaceLists {
public:
    CFaceLists(const std::vector<CBuildFace>& faces, std::size_t vertexCount) : m_start(vertexCount + 1, 0)
    {
        for (const CBuildFace& face : faces) {
            if (face.IsValid()) {
                for (std::uint32_t v : face.v)
                    ++m_start[v + 1];
            }
        }
        for (std::size_t v = 0; v < vertexCount; ++v)
            m_start[v + 1] += m_start[v];
        m_uses.resize(m_start[vertexCount]);
        std::vector<std::uint32_t> fill(m_start.begin(), m_start.end() - 1);
        for (std::uint32_t f = 0; f < faces.size(); ++f) {
            if (faces[f].IsValid()) {
                for (std::uint32_t v : faces[f].v)
                    m_uses[fill[v]++] = f;
            }
        }
    }

    const std::uint32_t* Begin(std::uint32_t v) const { return m_uses.data() + m_start[v]; }
    const std::uint32_t* End(std::uint32_t v) const { return m_uses.data() + m_start[v + 1]; }

private:
    std::vector<std::uint32_t> m_start;
    std::vector<std::uint32_t> m_uses;
};

} // namespace

void CMeshBuilder::SolveAdjacency()
{
    const CFacePairs pairs(m_faces);
    const CFaceLists lists(m_faces, m_positions.size());
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t f = 0; f < m_faces.size(); ++f) {
        CBuildFace& face = m_faces[f];
        if (!face.IsValid())
            continue;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t u = face.v[k];
            const std::uint32_t w = face.v[(k + 1) % 3];
            // Faces that use u and another vertex of this face, or only u.
            candidates.clear();
            for (std::uint32_t x : face.v) {
                if (x != u)
                    pairs.Collect(u, x, candidates);
            }
            pairs.Collect(u, u, candidates);
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            for (std::uint32_t g : candidates) {
                if (g == f)
                    continue;
                const CBuildFace& other = m_faces[g];
                if (IsDouble(other, face)) {
                    for (int use = UseCount(other, u); use > 0; --use)
                        MeshProgress("Face %d is a double of %d.\n", static_cast<int>(g), static_cast<int>(f));
                } else if (u != w && Uses(other, w)) {
                    face.adj[k] = g;
                }
            }
            if (u == w) {
                // A collapsed edge: every face of u's list qualifies, so the last one that
                // is neither this face nor a double wins.
                for (const std::uint32_t* it = lists.End(u); it != lists.Begin(u);) {
                    const std::uint32_t g = *--it;
                    if (g != f && !IsDouble(m_faces[g], face)) {
                        face.adj[k] = g;
                        break;
                    }
                }
            }
        }
    }
}

} // namespace qex
