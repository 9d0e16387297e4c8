// CMeshNode::Prepare: the mesh from the cache or the mesh build, the bind pose and the bones.
#include "engine/scene/MeshNode.h"

#include "engine/markup/NameMatch.h"
#include "engine/markup/Tag.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/MeshBuild.h"
#include "engine/scene/MeshCache.h"
#include "engine/scene/Scene.h"

#include <cstring>

using namespace sceneimport;

namespace {

// The "mesh" tag of that id (ignoring ASCII case) among the direct children of the first
// "children" below the first "scene" of the document; null when there is none.
tkml::CTag* FindMeshData(const CScene& scene, const CString& meshId)
{
    tkml::CTag* root = scene.GetRoot();
    tkml::CTag* sceneTag = root ? root->FindChild("scene") : nullptr;
    tkml::CTag* children = sceneTag ? sceneTag->FindChild("children") : nullptr;
    if (!children)
        return nullptr;
    for (tkml::CTag* tag : children->GetChildren()) {
        if (IsTag(*tag, "mesh") && tkml::NamesEqual(ReadId(*tag).c_str(), meshId.c_str()))
            return tag;
    }
    return nullptr;
}

} // namespace

void CMeshNode::Prepare()
{
    CSceneNode::Prepare();

    if (ID3DXMesh* cached = FindCachedMesh(GetNameSpace(), m_strMeshName))
        m_spMesh = cached;

    if (!m_spMesh && !m_strMeshName.IsEmpty()) {
        CScene* scene = GetScene();
        tkml::CTag* meshData = scene ? FindMeshData(*scene, m_strMeshName) : nullptr;
        if (!meshData)
            return;
        const qex::CMeshBuildResult result = qex::BuildMesh(*meshData, GetDevice(), m_boneNames);
        m_bones.resize(m_boneNames.size());
        if (!result.pMesh)
            return;
        m_spMesh.Attach(result.pMesh);
        AddCachedMesh(m_spMesh, GetNameSpace(), m_strMeshName);
    }

    ComputeBindPose();
    ResolveBones();
}

void CMeshNode::ComputeBindPose()
{
    D3DXMATRIX pose = m_nodeTransform.m_matrix;
    for (const CSceneNode* node = GetParent(); node; node = node->GetParent())
        D3DXMatrixMultiply(&pose, &pose, &node->m_nodeTransform.m_matrix);
    m_mBindPoseWorld = pose;
    // A singular pose has no inverse; skinning then starts from the identity.
    if (!D3DXMatrixInverse(&m_mInvBindPose, nullptr, &pose))
        D3DXMatrixIdentity(&m_mInvBindPose);
}

void CMeshNode::ResolveBones()
{
    m_bones.resize(m_boneNames.size());
    CScene* scene = GetScene();
    for (std::size_t i = 0; i < m_boneNames.size(); ++i) {
        m_bones[i].Reset();
        if (!scene)
            continue;
        for (CMeshNode* mesh : scene->GetMeshes()) {
            if (std::strcmp(mesh->m_strName.c_str(), m_boneNames[i].c_str()) == 0) {
                m_bones[i] = qex::CWeakLink<CSceneNode>(mesh->GetLifeline());
                break;
            }
        }
    }
}
