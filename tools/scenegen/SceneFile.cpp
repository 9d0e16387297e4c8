// Reads a written scene file back into plain records.
#include "tools/scenegen/SceneFile.h"

#include "engine/markup/Document.h"
#include "engine/markup/Tag.h"
#include "tools/scenegen/MeshText.h"

#include <cstring>
#include <stdexcept>

namespace scenegen {

namespace {

using tkml::CTag;

// Turns a parsed scene document into plain records that hold their own copies, so the result
// outlives the document. ReadSceneFile loads the markup and walks its upper tags; ReadNode and
// ReadMesh convert what it finds there, and small helpers fetch one attribute at a time. A missing
// number reads as 0 and a missing text as empty, so code that must tell absent from zero asks
// FindParameter first. Nodes refer to meshes by id, which FindMesh resolves after loading. Tags
// with unknown names are passed over.
float F(const CTag* tag, const char* name)
{
    tkml::CVariant* v = tag->FindParameter(name);
    return v ? v->AsFloat() : 0.0f;
}

std::string Text(const CTag* tag, const char* name)
{
    tkml::CVariant* v = tag->FindParameter(name);
    return v ? std::string(v->AsText()) : std::string();
}

Vec3 Xyz(const CTag* t) { return {F(t, "x"), F(t, "y"), F(t, "z")}; }
Vec3 Rgb(const CTag* t) { return {F(t, "r"), F(t, "g"), F(t, "b")}; }

// The decoded bytes are copied straight over the elements, so T must be trivially copyable and
// elementSize must equal sizeof(T), with no padding.
template <typename T>
std::vector<T> DecodeArray(const CTag* tag, std::size_t elementSize)
{
    const std::vector<std::uint8_t> bytes = DecodeMeshText(Text(tag, "text"));
    // The division rounds down, so a trailing partial record is dropped: 25 bytes of 12-byte
    // elements give 2 elements. A missing text attribute leads here as an empty string.
    std::vector<T> out(bytes.size() / elementSize);
    static_assert(sizeof(T) > 0);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * elementSize);
    return out;
}

// Fills t from the separate translation, rotation and factor scale tags and ignores the matrix
// rows, which TransformationTag writes from the same values. A part that is absent leaves the
// value t already had, so the defaults of NodeTransform stand.
void ReadTransform(const CTag* transformation, NodeTransform& t)
{
    for (const CTag* matrix : transformation->GetChildren()) {
        if (matrix->GetTypeName() != "matrix" || Text(matrix, "id") != "node-tm")
            continue;
        for (const CTag* part : matrix->GetChildren()) {
            if (part->GetTypeName() == "translation")
                t.translation = Xyz(part);
            else if (part->GetTypeName() == "rotation")
                t.rotation = {F(part, "x"), F(part, "y"), F(part, "z"), F(part, "w")};
            else if (part->GetTypeName() == "scale" && Text(part, "type") == "factor")
                t.scale = Xyz(part);
        }
    }
}

// Tags may come in any order, and a repeated colour tag overwrites the earlier one. Colours that
// are not given keep the record's defaults.
FileMaterial ReadMaterial(const CTag* tag)
{
    FileMaterial m;
    for (const CTag* part : tag->GetChildren()) {
        const std::string& name = part->GetTypeName();
        if (name == "ambient")
            m.ambient = Rgb(part);
        else if (name == "diffuse")
            m.diffuse = Rgb(part);
        else if (name == "self-illumination")
            m.emissive = part->FindParameter("intensity") ? Vec3{F(part, "intensity"), F(part, "intensity"), F(part, "intensity")}
                                                        : Rgb(part);
        else if (name == "two-sided")
            m.twoSided = part->FindParameter("value") && part->FindParameter("value")->AsBool();
        else if (name == "texture") {
            // A texture tag without a channel counts as channel 0 and changes nothing here.
            // Channel 6 only raises the flag; its file name is not kept, since MaterialTag writes
            // the same name on both channels.
            const std::uint32_t channel = part->FindParameter("channel") ? part->FindParameter("channel")->AsUInt() : 0;
            if (channel == 1)
                m.texture = Text(part, "filename");
            if (channel == 6)
                m.transparent = true;
        }
    }
    return m;
}

// Builds a node and its whole subtree by recursion, so the depth of the call stack follows the
// depth of the nesting in the file.
FileNode ReadNode(const CTag* tag)
{
    FileNode node;
    node.kind = tag->GetTypeName();
    node.id = Text(tag, "id");
    if (node.kind == "light") {
        node.lightType = Text(tag, "type");
        node.lightColor = Rgb(tag);
        node.intensity = F(tag, "intensity");
    }
    // Materials are appended in file order, so their positions in the vector can serve as indices.
    // For the mesh, the first tag with a non-empty id wins and later ones are ignored.
    for (const CTag* child : tag->GetChildren()) {
        const std::string& name = child->GetTypeName();
        if (name == "transformation")
            ReadTransform(child, node.transform);
        else if (name == "material")
            node.materials.push_back(ReadMaterial(child));
        else if (name == "mesh" && node.meshId.empty())
            node.meshId = Text(child, "id");
        else if (name == "animation") {
            // Keys are stored in the order of the file and are not sorted by tick. Several
            // animation tags under one node add to the same list, and a key without a tick gets 0.
            for (const CTag* key : child->GetChildren())
                if (key->GetTypeName() == "rotation")
                    node.rotationKeys.push_back(
                        {key->FindParameter("tick") ? key->FindParameter("tick")->AsUInt() : 0u,
                         Quat{F(key, "x"), F(key, "y"), F(key, "z"), F(key, "w")}});
        } else if (name == "children") {
            // The kinds accepted here must match those in ReadSceneFile, or a node would load at
            // one depth and vanish at another.
            for (const CTag* c : child->GetChildren())
                if (c->GetTypeName() == "group" || c->GetTypeName() == "geomobject" || c->GetTypeName() == "light")
                    node.children.push_back(ReadNode(c));
        }
    }
    return node;
}

// Each array tag replaces what an earlier tag of the same kind gave. Array lengths and face
// indices are not checked against each other here, so code that indexes with them has to do that
// itself.
FileMesh ReadMesh(const CTag* tag)
{
    FileMesh mesh;
    mesh.id = Text(tag, "id");
    for (const CTag* data : tag->GetChildren()) {
        const std::string& name = data->GetTypeName();
        // Only the UV tags look at the channel. Without the attribute it is 0, so an unmarked UV
        // set is read as channel 0, while sets on other channels are left out.
        const std::uint32_t channel = data->FindParameter("channel") ? data->FindParameter("channel")->AsUInt() : 0;
        if (name == "vertices")
            mesh.positions = DecodeArray<Vec3>(data, 12);
        else if (name == "faces")
            mesh.faces = DecodeArray<std::array<std::uint32_t, 4>>(data, 16);
        else if (name == "uv-vertices" && channel == 0)
            mesh.uvs = DecodeArray<Vec3>(data, 12);
        else if (name == "uv-faces" && channel == 0)
            mesh.uvFaces = DecodeArray<std::array<std::uint32_t, 3>>(data, 12);
        else if (name == "vertex-colors")
            mesh.colors = DecodeArray<MeshColor>(data, 16);
        else if (name == "mat-ids")
            mesh.materialIds = DecodeArray<std::uint16_t>(data, 2);
        else if (name == "skin")
            mesh.skinVertices = data->GetChildren().size();
    }
    return mesh;
}

} // namespace

// Returns the first match, so a duplicate id hides the later mesh. The pointer refers into the
// meshes vector and dangles once that vector reallocates or the SceneFile is destroyed.
const FileMesh* SceneFile::FindMesh(const std::string& id) const
{
    for (const FileMesh& m : meshes)
        if (m.id == id)
            return &m;
    return nullptr;
}

const FileNode* FindNode(const std::vector<FileNode>& nodes, const std::string& id)
{
    for (const FileNode& n : nodes) {
        if (n.id == id)
            return &n;
        // The whole subtree of a node is searched before its next sibling, so with duplicate ids a
        // deep node in an early branch wins over a shallow one in a later branch.
        if (const FileNode* found = FindNode(n.children, id))
            return found;
    }
    return nullptr;
}

SceneFile ReadSceneFile(const std::string& path)
{
    tkml::CTKMLDocument document;
    // The root is tested as well as the load result, because the walk below dereferences it at
    // once.
    if (!document.Load(path.c_str(), nullptr) || !document.GetRoot())
        throw std::runtime_error("cannot read " + path);
    SceneFile file;
    const CTag* root = document.GetRoot();
    bool sawScene = false;
    for (const CTag* top : root->GetChildren()) {
        // Only the first top-level animation tag sets the timing. Scene tags have no such guard:
        // the nodes and meshes of several scenes are gathered into the same lists.
        if (top->GetTypeName() == "animation" && !file.hasAnimation) {
            file.hasAnimation = true;
            file.firstFrame = top->FindParameter("first-frame") ? top->FindParameter("first-frame")->AsInt() : 0;
            file.lastFrame = top->FindParameter("last-frame") ? top->FindParameter("last-frame")->AsInt() : 0;
            file.tickRate = top->FindParameter("tick-rate") ? top->FindParameter("tick-rate")->AsInt() : 0;
            file.frameRate = F(top, "frame-rate");
        } else if (top->GetTypeName() == "scene") {
            sawScene = true;
            for (const CTag* child : top->GetChildren()) {
                if (child->GetTypeName() != "children")
                    continue;
                for (const CTag* c : child->GetChildren()) {
                    if (c->GetTypeName() == "mesh")
                        file.meshes.push_back(ReadMesh(c));
                    else if (c->GetTypeName() == "group" || c->GetTypeName() == "geomobject" || c->GetTypeName() == "light")
                        file.nodes.push_back(ReadNode(c));
                }
            }
        }
    }
    // A scene tag without contents is accepted and gives empty lists; only its absence is an
    // error.
    if (!sawScene)
        throw std::runtime_error(path + " has no scene");
    return file;
}

} // namespace scenegen
