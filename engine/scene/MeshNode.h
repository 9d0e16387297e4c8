// CMeshNode: a scene node that draws a Direct3D mesh: the mesh id it loads, the shared mesh
// its build makes or finds in the mesh cache, and the bones of a skinned mesh.
//
// Load remembers the mesh id (the id of the first "mesh" tag in the node's tag). Prepare
// finds the mesh in the cache or builds it from the scene document's mesh data, then
// computes the bind pose and resolves the bones. Render draws one subset per material
// entry of the pass.
#pragma once

#include "engine/core/String.h"
#include "engine/render/ComPtr.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/WeakLink.h"

#include "d3dx9/D3DX9.h"

#include <vector>

class CMeshNode : public CSceneNode {
public:
    CMeshNode() = default;
    ~CMeshNode() override;

    // A CMeshNode copy (as CSceneNode::Clone) that also shares the mesh and the bones.
    CSceneNode* Clone() override;
    // The node load, then the mesh id from the first child tag named "mesh".
    void Load(CScene* pScene, tkml::CTag* pTag) override;
    // The base Prepare, then the mesh: from the cache (same name space and mesh id), or
    // built from the "mesh" data tag of that id among the scene document's "children"
    // and added to the cache; then the bind pose and the bones. Without mesh data, or
    // when the build makes no mesh, the node draws nothing.
    void Prepare() override;
    // With a mesh: the world matrix on the device's world-matrix stack, texture slot 1 on
    // stage 0, counter-clockwise culling when mirrored, then one subset per material entry
    // of the pass (entries with the channel-6 flag in pass 1, the others in pass 0):
    // two-sided entries with culling off; skinned meshes with software vertex processing,
    // three blend weights and indexed bone matrices.
    void Render(std::uint32_t pass) override;

    ID3DXMesh* GetMesh() const { return m_spMesh; }
    // Keeps the mesh (counted), releasing the previous one; null clears.
    void SetMesh(ID3DXMesh* pMesh) { m_spMesh = pMesh; }

    // Bone i: its name and the mesh node it resolved to (null until resolved, or when
    // no mesh node has that name, or once that node is gone).
    std::size_t GetBoneCount() const { return m_boneNames.size(); }
    CSceneNode* GetBone(std::size_t index) const;
    // Appends a bone by name (unresolved); for meshes made without the mesh build.
    void AddBone(const char* name);
    // Points every bone at the first mesh node of the scene whose name equals the
    // bone's name exactly.
    void ResolveBones();

    // The id of the mesh data this node shows ("mesh id").
    CString m_strMeshName;

private:
    // The product of the node transforms of this node and its ancestors, and its inverse.
    void ComputeBindPose();
    void RenderSkinned(std::uint32_t pass);
    void RenderPlain(std::uint32_t pass);

    qex::CComPtr<ID3DXMesh> m_spMesh;
    // Bone names, as the mesh build writes them (the vertices' bone indices index them).
    std::vector<CString> m_boneNames;
    // The node each bone name resolved to, one per name.
    std::vector<qex::CWeakLink<CSceneNode>> m_bones;
};
