// CMeshNode: the mesh id's load, cloning with the shared mesh, and drawing.
#include "engine/scene/MeshNode.h"

#include "engine/markup/Tag.h"
#include "engine/render/Direct3D.h"
#include "engine/render/Texture.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/Scene.h"

#include <algorithm>

using namespace sceneimport;

namespace {

// Direct3D 9 holds 256 indexed world matrices; bone indices are bytes.
constexpr std::size_t MAX_BONE_MATRICES = 256;

bool InPass(const CMaterialRecord& entry, std::uint32_t pass)
{
    // Only the lowest bit of the pass counts, so pass 2 would select the same entries as pass 0.
    return (entry.bChannel6 != 0) == ((pass & 1) != 0);
}

} // namespace

CMeshNode::~CMeshNode() = default;

CSceneNode* CMeshNode::Clone()
{
    auto* copy = new CMeshNode;
    copy->m_strMeshName = m_strMeshName;
    // The mesh is shared by reference count, and the copied links point at the same bone nodes as
    // the original's until ResolveBones runs on the copy.
    copy->m_spMesh = m_spMesh;
    copy->m_boneNames = m_boneNames;
    copy->m_bones = m_bones;
    CloneInto(copy);
    return copy;
}

void CMeshNode::Load(CScene* pScene, tkml::CTag* pTag)
{
    CSceneNode::Load(pScene, pTag);
    if (!pTag)
        return;
    for (tkml::CTag* tag : pTag->GetChildren()) {
        if (IsTag(*tag, "mesh")) {
            m_strMeshName = ReadId(*tag);
            break;
        }
    }
}

CSceneNode* CMeshNode::GetBone(std::size_t index) const
{
    return index < m_bones.size() ? m_bones[index].Get() : nullptr;
}

void CMeshNode::AddBone(const char* name)
{
    // A null name still takes a slot, so the bone indices of later names stay in step.
    m_boneNames.emplace_back(name ? name : "");
    m_bones.resize(m_boneNames.size());
}

void CMeshNode::Render(std::uint32_t pass)
{
    if (!m_spMesh)
        return;
    CDirect3D* d3d = GetDirect3D();
    // RenderSkinned and RenderPlain use the device without checking it again, so they rely on this
    // test.
    if (!d3d || !d3d->GetDevice() || !d3d->GetMatrixStack())
        return;
    IDirect3DDevice9* device = d3d->GetDevice();
    ID3DXMatrixStack* stack = d3d->GetMatrixStack();

    stack->Push();
    // Push duplicates the top matrix, so the multiplication affects only the copy that Pop
    // discards.
    stack->MultMatrix(&m_mWorld);
    device->SetTransform(D3DTS_WORLD, stack->GetTop());
    if (CTexture* texture = GetTexture(DRAW_TEXTURE_CHANNEL))
        device->SetTexture(0, texture->GetTexture());

    D3DRenderStateStack& states = d3d->m_renderStates;
    states.Push();
    // Set inside the pushed state level, so the cull mode does not carry over to the next node.
    if (m_bMirrored)
        states.Set(D3DRS_CULLMODE, D3DCULL_CCW);
    // The names decide, not the resolved links: a mesh whose bones were not found still takes the
    // skinned path.
    if (!m_boneNames.empty())
        RenderSkinned(pass);
    else
        RenderPlain(pass);
    states.Pop();
    device->SetTexture(0, nullptr);
    stack->Pop();
}

void CMeshNode::RenderSkinned(std::uint32_t pass)
{
    CDirect3D* d3d = GetDirect3D();
    IDirect3DDevice9* device = d3d->GetDevice();
    D3DRenderStateStack& states = d3d->m_renderStates;

    device->SetSoftwareVertexProcessing(TRUE);
    // With three weights Direct3D blends four matrices, the last one taking what the weights leave
    // of 1: 0.5, 0.3 and 0.2 leave it 0.
    states.Set(D3DRS_VERTEXBLEND, D3DVBF_3WEIGHTS);
    states.Set(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    states.Flush();
    const std::size_t count = std::min(m_bones.size(), MAX_BONE_MATRICES);
    for (std::size_t i = 0; i < count; ++i) {
        D3DXMATRIX matrix = m_mWorld;
        // A bone that names no node (or whose node is gone) leaves its vertices with the
        // mesh's own world matrix.
        if (CSceneNode* bone = m_bones[i].Get()) {
            // Row vectors apply left to right: mesh world, then the bone's inverse bind pose, then
            // its present world matrix. While the bone stands in its bind pose the last two cancel
            // out and the vertices stay where the mesh puts them.
            D3DXMatrixMultiply(&matrix, &matrix, &bone->m_mInvBindPose);
            D3DXMatrixMultiply(&matrix, &matrix, &bone->m_mNodeWorld);
        }
        // Index 0 is the same slot as D3DTS_WORLD, so bone 0 replaces the matrix Render set.
        device->SetTransform(D3DTS_WORLDMATRIX(static_cast<unsigned>(i)), &matrix);
    }
    for (std::size_t i = 0; i < m_materials.size(); ++i) {
        const CMaterialRecord& entry = m_materials[i];
        if (!InPass(entry, pass))
            continue;
        device->SetMaterial(&entry.material);
        // The subset number is the entry's place in m_materials, so skipped entries must still
        // advance i.
        m_spMesh->DrawSubset(static_cast<DWORD>(i));
    }
    device->SetSoftwareVertexProcessing(FALSE);
}

void CMeshNode::RenderPlain(std::uint32_t pass)
{
    CDirect3D* d3d = GetDirect3D();
    IDirect3DDevice9* device = d3d->GetDevice();
    D3DRenderStateStack& states = d3d->m_renderStates;

    states.Flush();
    for (std::size_t i = 0; i < m_materials.size(); ++i) {
        const CMaterialRecord& entry = m_materials[i];
        if (!InPass(entry, pass))
            continue;
        device->SetMaterial(&entry.material);
        if (entry.bTwoSided) {
            // A nested level keeps the disabled culling to this entry.
            states.Push();
            states.Set(D3DRS_CULLMODE, D3DCULL_NONE);
            states.Flush();
            m_spMesh->DrawSubset(static_cast<DWORD>(i));
            states.Pop();
        } else {
            // After a two-sided entry this brings the restored cull mode to the device before the
            // draw.
            states.Flush();
            m_spMesh->DrawSubset(static_cast<DWORD>(i));
        }
    }
}
