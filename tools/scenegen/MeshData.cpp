// A mesh as the scene files carry it, and its "mesh" tag.
#include "tools/scenegen/MeshData.h"

#include "tools/scenegen/MeshText.h"

#include <bit>
#include <cstring>

namespace scenegen {

namespace {

// Mesh arrays grow side by side here and are then flattened into little-endian byte blocks, which
// EncodeMeshText turns into the text between each pair of tags. AddVertex and AddFace keep one
// texture coordinate and one colour per vertex and one material id per face. ToMarkup depends on
// that pairing, because it writes a face's vertex indices again as its texture-vertex indices.
template <typename T>
void PutLE(std::vector<std::uint8_t>& out, T value)
{
    // The files are little-endian, the machine's own order.
    static_assert(std::endian::native == std::endian::little);
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

std::string DataTag(const std::string& name, const std::string& attributes, const std::vector<std::uint8_t>& bytes)
{
    // A line of 96 characters carries 72 bytes, so six positions of twelve bytes fill it exactly.
    // The attributes go straight after the name and must bring their own leading space.
    return "<" + name + attributes + ">\n" + EncodeMeshText(bytes, 96) + "\n</" + name + ">\n";
}

} // namespace

// The returned index is valid for positions, texture coordinates and colours alike, so the three
// pushes have to stay together.
std::uint32_t CMeshData::AddVertex(Vec3 position, float u, float v, MeshColor color)
{
    m_positions.push_back(position);
    m_uvs.push_back({u, v, 0});
    m_colors.push_back(color);
    return static_cast<std::uint32_t>(m_positions.size() - 1);
}

void CMeshData::AddFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t smoothing, std::uint16_t material)
{
    m_faces.push_back({a, b, c, smoothing});
    m_materials.push_back(material);
}

void CMeshData::Append(const CMeshData& other)
{
    // Taken before the insertions, since it is the index the other mesh's vertex 0 receives: after
    // 10 existing vertices, a face 0, 1, 2 becomes 10, 11, 12.
    const auto base = static_cast<std::uint32_t>(m_positions.size());
    m_positions.insert(m_positions.end(), other.m_positions.begin(), other.m_positions.end());
    m_uvs.insert(m_uvs.end(), other.m_uvs.begin(), other.m_uvs.end());
    m_colors.insert(m_colors.end(), other.m_colors.begin(), other.m_colors.end());
    for (const MeshFace& f : other.m_faces)
        m_faces.push_back({f.a + base, f.b + base, f.c + base, f.smoothing});
    // Material ids and smoothing bits are copied unshifted, so both meshes must mean the same
    // thing by the same number.
    m_materials.insert(m_materials.end(), other.m_materials.begin(), other.m_materials.end());
}

std::string CMeshData::ToMarkup(const std::string& id, bool withColors) const
{
    std::vector<std::uint8_t> vertices, uvVertices, uvFaces, colors, faces, materials;
    for (const Vec3& p : m_positions) {
        PutLE(vertices, p.x);
        PutLE(vertices, p.y);
        PutLE(vertices, p.z);
    }
    for (const Vec3& t : m_uvs) {
        PutLE(uvVertices, t.x);
        PutLE(uvVertices, t.y);
        PutLE(uvVertices, t.z);
    }
    for (const MeshColor& c : m_colors) {
        PutLE(colors, c.r);
        PutLE(colors, c.g);
        PutLE(colors, c.b);
        PutLE(colors, c.a);
    }
    for (const MeshFace& f : m_faces) {
        PutLE(faces, f.a);
        PutLE(faces, f.b);
        PutLE(faces, f.c);
        PutLE(faces, f.smoothing);
        // Texture vertices share the vertices' numbering; the import pairs them with
        // the stored corners c, b, a in the order written here, reversed like them.
        PutLE(uvFaces, f.c);
        PutLE(uvFaces, f.b);
        PutLE(uvFaces, f.a);
    }
    for (std::uint16_t m : m_materials)
        PutLE(materials, m);

    std::string text = "<mesh id=\"" + id + "\">\n";
    text += DataTag("vertices", "", vertices);
    text += DataTag("uv-vertices", " channel=0", uvVertices);
    text += DataTag("uv-faces", " channel=0", uvFaces);
    if (withColors)
        text += DataTag("vertex-colors", "", colors);
    text += DataTag("faces", "", faces);
    text += DataTag("mat-ids", "", materials);
    text += "</mesh>\n";
    return text;
}

} // namespace scenegen
