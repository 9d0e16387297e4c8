// The mesh build's reading of the data tags: positions, faces, texture channels,
// colours, material ids and skin, in document order.
//
// What the files do not settle is decided here so that nothing is read outside an
// array: a tag of a kind met again replaces the earlier array; a tag without "text"
// decodes to nothing; a channel above 7 is ignored (its line is still printed), and a
// missing "channel" reads as 0. Faces are checked against the positions read so far, so
// "faces" before "vertices" gives faces that cannot be built; "mat-ids" and "skin" apply
// to the faces and vertices read so far.
#include "engine/scene/MeshBuilder.h"

#include "engine/markup/Tag.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace qex {

namespace {

D3DXVECTOR3 ToVector(const CMeshFloat3& p)
{
    return D3DXVECTOR3(p.x, p.y, p.z);
}

std::uint32_t ReadChannel(const tkml::CTag& tag)
{
    tkml::CVariant* channel = tag.FindParameter("channel");
    return channel ? channel->AsUInt() : 0u;
}

} // namespace

std::vector<std::uint8_t> DecodeDataTag(const tkml::CTag& tag)
{
    tkml::CVariant* text = tag.FindParameter("text");
    return DecodeMeshText(text ? text->AsText() : nullptr);
}

void CMeshBuilder::ReadData(const tkml::CTag& meshData)
{
    for (const tkml::CTag* child : meshData.GetChildren()) {
        const std::string& type = child->GetTypeName();
        if (type == "vertices")
            ReadVertices(*child);
        else if (type == "uv-faces")
            ReadUVFaces(*child);
        else if (type == "uv-vertices")
            ReadUVVertices(*child);
        else if (type == "vertex-colors")
            ReadColors(*child);
        else if (type == "faces")
            ReadFaces(*child);
        else if (type == "mat-ids")
            ReadMaterialIds(*child);
        else if (type == "skin")
            ReadSkin(*child);
    }
    MeshProgress("%d vertices, %d faces...\n", static_cast<int>(m_positions.size()), static_cast<int>(m_faces.size()));
}

void CMeshBuilder::ReadVertices(const tkml::CTag& tag)
{
    MeshProgress("Parsing vertices...\n");
    m_positions = ReadMeshFloat3s(DecodeDataTag(tag));
    for (std::size_t i = 0; i < m_positions.size(); ++i) {
        const CMeshFloat3& p = m_positions[i];
        MeshProgress("v[%02d]=(%.2f, %.2f, %.2f);\n", static_cast<int>(i), p.x, p.y, p.z);
    }
}

void CMeshBuilder::ReadUVFaces(const tkml::CTag& tag)
{
    MeshProgress("Parsing uv-faces...\n");
    const std::uint32_t channel = ReadChannel(tag);
    if (channel < kMeshChannels)
        m_uvFaces[channel] = ReadMeshUVFaces(DecodeDataTag(tag));
}

void CMeshBuilder::ReadUVVertices(const tkml::CTag& tag)
{
    MeshProgress("Parsing uv-vertices...\n");
    const std::uint32_t channel = ReadChannel(tag);
    if (channel < kMeshChannels)
        m_uvVertices[channel] = ReadMeshFloat3s(DecodeDataTag(tag));
}

void CMeshBuilder::ReadColors(const tkml::CTag& tag)
{
    MeshProgress("Parsing vertex-colors...\n");
    m_colors = DecodeDataTag(tag);
}

void CMeshBuilder::ReadFaces(const tkml::CTag& tag)
{
    MeshProgress("Parsing faces...\n");
    const std::vector<CMeshFileFace> file = ReadMeshFaces(DecodeDataTag(tag));
    const std::size_t vertexCount = m_positions.size();
    m_faces.assign(file.size(), CBuildFace{});
    for (std::size_t i = 0; i < file.size(); ++i) {
        const CMeshFileFace& in = file[i];
        CBuildFace& face = m_faces[i];
        face.v[0] = in.c;
        face.v[1] = in.b;
        face.v[2] = in.a;
        face.dwGroups = in.dwGroups;
        for (std::uint32_t v : face.v) {
            if (v >= vertexCount) {
                face.Invalidate(v);
                break;
            }
        }
        if (!face.IsValid())
            continue;
        const D3DXVECTOR3 a = ToVector(m_positions[in.a]);
        const D3DXVECTOR3 b = ToVector(m_positions[in.b]);
        const D3DXVECTOR3 c = ToVector(m_positions[in.c]);
        const D3DXVECTOR3 ca = c - a;
        const D3DXVECTOR3 ba = b - a;
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &ca, &ba);
        D3DXVec3Normalize(&face.normal, &cross);
    }
    MeshProgress("Solving face adjacency...\n");
    SolveAdjacency();
}

void CMeshBuilder::ReadMaterialIds(const tkml::CTag& tag)
{
    MeshProgress("Parsing material ids...\n");
    const std::vector<std::uint16_t> ids = ReadMeshMaterialIds(DecodeDataTag(tag));
    for (std::size_t i = 0; i < ids.size() && i < m_faces.size(); ++i)
        m_faces[i].wMaterial = ids[i];
}

// Bone indices are bytes in the vertices (matrices 0 to 255): an influence of a bone
// that lands beyond index 255 in the list is kept as bone 0 with weight 0, though the
// bone still joins the list.
void CMeshBuilder::ReadSkin(const tkml::CTag& tag)
{
    MeshProgress("Parsing skin-data...\n");
    m_skin.assign(m_positions.size(), CSkinRecord{});
    m_bSkinned = true;
    std::unordered_map<std::string, std::size_t> boneIndex;
    for (std::size_t i = 0; i < m_boneNames.size(); ++i)
        boneIndex.emplace(m_boneNames[i].c_str(), i);
    for (const tkml::CTag* vertex : tag.GetChildren()) {
        if (vertex->GetTypeName() != "vertex")
            continue;
        const std::uint32_t index = vertex->GetId()->AsUInt();
        if (index >= m_skin.size())
            continue;
        CSkinRecord record;
        int used = 0;
        for (const tkml::CTag* influence : vertex->GetChildren()) {
            if (used == 3)
                break;
            const char* name = influence->GetId()->AsText();
            tkml::CVariant* weight = influence->FindParameter("weight");
            const auto [it, added] = boneIndex.emplace(name, m_boneNames.size());
            if (added)
                m_boneNames.push_back(CString(name));
            if (it->second <= 0xFF) {
                record.bones[used] = static_cast<std::uint8_t>(it->second);
                record.weights[used] = weight ? weight->AsFloat() : 0.0f;
            }
            ++used;
        }
        m_skin[index] = record;
    }
    MeshProgress("%d skinned vertices, %d bones...\n", static_cast<int>(m_skin.size()),
                 static_cast<int>(m_boneNames.size()));
}

} // namespace qex
