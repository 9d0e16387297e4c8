// Reads a written scene file back (text or compiled, through the engine's markup
// document) into plain records: nodes, materials, lights, keys and decoded meshes.
// The preview draws from these, and the tests check them.
#pragma once

#include "tools/scenegen/MeshData.h"
#include "tools/scenegen/SceneMarkup.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

struct FileMaterial {
    Vec3 ambient, diffuse, emissive;
    bool twoSided = false;
    std::string texture;      // channel 1
    bool transparent = false; // has a channel-6 texture
};

struct FileNode {
    std::string kind; // "group", "geomobject" or "light"
    std::string id;
    NodeTransform transform;
    std::vector<FileMaterial> materials;
    std::string meshId;
    std::vector<std::pair<unsigned, Quat>> rotationKeys;
    std::string lightType;
    Vec3 lightColor;
    float intensity = 0;
    std::vector<FileNode> children;
};

struct FileMesh {
    std::string id;
    std::vector<Vec3> positions;
    std::vector<std::array<std::uint32_t, 4>> faces; // a, b, c, smoothing
    std::vector<Vec3> uvs;                            // channel 0
    std::vector<std::array<std::uint32_t, 3>> uvFaces;
    std::vector<MeshColor> colors;
    std::vector<std::uint16_t> materialIds;
    std::size_t skinVertices = 0;
};

struct SceneFile {
    bool hasAnimation = false;
    int firstFrame = 0, lastFrame = 0, tickRate = 0;
    float frameRate = 0;
    std::vector<FileNode> nodes; // the scene's top-level nodes
    std::vector<FileMesh> meshes;

    const FileMesh* FindMesh(const std::string& id) const;
};

// Throws std::runtime_error when the file cannot be read or has no "scene" tag.
SceneFile ReadSceneFile(const std::string& path);

// Depth first, parent before children; null when there is none.
const FileNode* FindNode(const std::vector<FileNode>& nodes, const std::string& id);

} // namespace scenegen
