// CSceneNode: lifetime, tree, cloning, update and transforms of a scene node.
#include "engine/scene/SceneNode.h"

#include "engine/render/Texture.h"
#include "engine/scene/NameSpace.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TimeController.h"

#include <cstring>

// Keeps the node tree, its ownership and its transforms consistent. A parent holds counted
// references to its children and target, while the pointer back to the parent is not counted, so
// the destructor, Detach and SetTarget clear it in a node they let go. On Update, values flow from
// the tracks into m_currentTransform; then the parent is brought to the same tick, and
// UpdateTransform combines the matrices. UpdateTransform itself does not refresh the parent: it
// takes the parent's m_mNodeWorld as it stands.
CSceneNode::CSceneNode()
{
    D3DXMatrixIdentity(&m_mWorld);
    D3DXMatrixIdentity(&m_mNodeWorld);
    D3DXMatrixIdentity(&m_mBindPoseWorld);
    D3DXMatrixIdentity(&m_mInvBindPose);
}

CSceneNode::~CSceneNode()
{
    m_lifeline.Cut();
    // Children that live on elsewhere must not point back at this node.
    std::vector<qex::CRefPtr<CSceneNode>> children;
    // With the list moved out, this node already has no children while they are released one by
    // one.
    children.swap(m_children);
    for (qex::CRefPtr<CSceneNode>& child : children) {
        if (child->m_pParent == this)
            child->m_pParent = nullptr;
        child.Reset();
    }
    if (m_spTarget && m_spTarget->m_pParent == this)
        m_spTarget->m_pParent = nullptr;
    m_spTarget.Reset();
    for (qex::CRefPtr<CTexture>& texture : m_spTextures)
        texture.Reset();
    m_spNameSpace.Reset();
    m_spTimeController.Reset();
}

int CSceneNode::Release()
{
    // At count 1 this call drops the last reference. Unfiling happens here and not in ~CSceneNode,
    // because by then the derived part is gone and the dynamic_casts in RemoveNode would no longer
    // recognise a mesh, sky box or light.
    if (m_nRefCount == 1) {
        if (CScene* scene = GetScene())
            scene->RemoveNode(this);
        // Weak links must read null before destruction starts, so that none leads to a node whose
        // derived part is already gone.
        m_lifeline.Cut();
    }
    return qex::CRefCount::Release();
}

CSceneNode* CSceneNode::Clone()
{
    auto* copy = new CSceneNode;
    CloneInto(copy);
    return copy;
}

// Parent, target and last tick are not copied. The copy's last tick stays -1, so its first Update
// to tick 0 or later does run.
void CSceneNode::CloneInto(CSceneNode* pCopy)
{
    pCopy->m_positionCtrl = m_positionCtrl;
    pCopy->m_rotationCtrl = m_rotationCtrl;
    pCopy->m_scaleCtrl = m_scaleCtrl;
    pCopy->SetTimeController(GetTimeController());
    pCopy->m_strName = m_strName;
    pCopy->SetNameSpace(GetNameSpace());
    pCopy->m_materials = m_materials;
    for (int channel = 0; channel < TEXTURE_SLOTS; ++channel)
        pCopy->m_spTextures[channel] = m_spTextures[channel];
    pCopy->m_objectOffset = m_objectOffset;
    pCopy->m_currentTransform = m_currentTransform;
    pCopy->m_nodeTransform = m_nodeTransform;
    pCopy->m_mWorld = m_mWorld;
    pCopy->m_mNodeWorld = m_mNodeWorld;
    pCopy->m_mBindPoseWorld = m_mBindPoseWorld;
    pCopy->m_mInvBindPose = m_mInvBindPose;
    pCopy->m_bMirrored = m_bMirrored;
    pCopy->m_bPrepared = m_bPrepared;
    pCopy->m_scene = m_scene;
    // The copy is filed before its children are cloned, so clones enter the scene's lists parent
    // first, unlike in Load, where children come first.
    if (CScene* scene = GetScene())
        scene->AddNode(pCopy);
    for (const qex::CRefPtr<CSceneNode>& child : m_children) {
        CSceneNode* childCopy = child->Clone();
        // Clone returns a node with one reference, which the list takes over; adding another would
        // leak the copy.
        pCopy->m_children.push_back(qex::CRefPtr<CSceneNode>::Adopt(childCopy));
        childCopy->m_pParent = pCopy;
    }
}

void CSceneNode::SetTimeController(CTimeController* pTimeController)
{
    m_spTimeController = pTimeController;
}

void CSceneNode::SetNameSpace(CNameSpace* pNameSpace)
{
    m_spNameSpace = pNameSpace;
}

void CSceneNode::Prepare()
{
    m_bPrepared = 1;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        // A reference of our own: a child's Prepare may not change the list, but a
        // node must never be used after its last holder let it go.
        qex::CRefPtr<CSceneNode> child = m_children[i];
        // A child already prepared is skipped along with everything below it.
        if (!child->m_bPrepared)
            child->Prepare();
    }
}

void CSceneNode::Render(std::uint32_t)
{
}

void CSceneNode::Update(std::int32_t tick)
{
    // A transform changed by hand needs its own call of UpdateTransform, since a repeated tick
    // ends here.
    if (tick == m_iLastTick)
        return;
    m_iLastTick = tick;
    const auto at = static_cast<std::uint32_t>(tick);
    if (m_positionCtrl.IsAnimated())
        m_currentTransform.m_vTranslation = m_positionCtrl.Evaluate(at);
    if (m_rotationCtrl.IsAnimated())
        m_currentTransform.m_qRotation = m_rotationCtrl.Evaluate(at);
    if (m_scaleCtrl.IsAnimated()) {
        const CScaleValue& scale = m_scaleCtrl.Evaluate(at);
        m_currentTransform.m_qScaleAxis = scale.qAxis;
        m_currentTransform.m_vScale = scale.vFactors;
    }
    // The parent goes first because UpdateTransform reads its m_mNodeWorld. With two meshes under
    // one group, the first to reach tick 20 updates the group, and the second finds it already
    // there.
    if (m_pParent && m_pParent->m_iLastTick != tick)
        m_pParent->Update(tick);
    UpdateTransform();
}

void CSceneNode::UpdateTransform()
{
    // m_mWorld holds just the object offset until the last multiplication. The offset never enters
    // m_mNodeWorld, so children do not inherit it.
    m_mWorld = m_objectOffset.ComputeMatrix();
    m_mNodeWorld = m_currentTransform.ComputeMatrix();
    if (m_pParent)
        D3DXMatrixMultiply(&m_mNodeWorld, &m_mNodeWorld, &m_pParent->m_mNodeWorld);
    D3DXMatrixMultiply(&m_mWorld, &m_mWorld, &m_mNodeWorld);
    const D3DXMATRIX& w = m_mWorld;
    // Factors of (-1, 1, 1) give determinant -1 and count as mirrored; (-1, -1, 1) gives 1 and
    // does not, being a half turn.
    const float determinant = w._11 * (w._22 * w._33 - w._23 * w._32) - w._12 * (w._21 * w._33 - w._23 * w._31) +
                              w._13 * (w._21 * w._32 - w._22 * w._31);
    m_bMirrored = determinant < 0.0f ? 1 : 0;
}

bool CSceneNode::IsAnimated() const
{
    return m_positionCtrl.IsAnimated() || m_rotationCtrl.IsAnimated() || m_scaleCtrl.IsAnimated();
}

void CSceneNode::ForEach(ForEachFunction fn, void* pData)
{
    fn(this, pData);
    // The count is read again at each step, so children that fn appends are visited too, and the
    // reference held below keeps a child alive if fn removes it.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        qex::CRefPtr<CSceneNode> child = m_children[i];
        child->ForEach(fn, pData);
    }
}

void CSceneNode::SetSubtreeTimeController(CTimeController* pTimeController)
{
    // The lambda captures nothing, as it must to convert to a plain function pointer; the
    // controller travels through the data argument.
    ForEach([](CSceneNode* node, void* data) { node->SetTimeController(static_cast<CTimeController*>(data)); },
            pTimeController);
}

CSceneNode* CSceneNode::FindByName(const char* name, const CNameSpace* pNameSpace)
{
    // A null name is searched as an empty one and finds the first node without a name.
    const char* wanted = name ? name : "";
    if (std::strcmp(m_strName.c_str(), wanted) == 0 && (!pNameSpace || m_spNameSpace.Get() == pNameSpace))
        return this;
    for (const qex::CRefPtr<CSceneNode>& child : m_children) {
        if (CSceneNode* found = child->FindByName(name, pNameSpace))
            return found;
    }
    return nullptr;
}

bool CSceneNode::AddChild(CSceneNode* pChild)
{
    if (!pChild)
        return false;
    for (const CSceneNode* node = this; node; node = node->m_pParent) {
        if (node == pChild)
            return false;
    }
    // Detach drops the old parent's reference, which may be the only one, so the child is held
    // until it is in the new list.
    qex::CRefPtr<CSceneNode> hold(pChild);
    if (CSceneNode* oldParent = pChild->m_pParent) {
        // The old parent may be this node. The child then moves to the end: adding a to (a, b, c)
        // gives (b, c, a).
        for (std::size_t i = 0; i < oldParent->m_children.size(); ++i) {
            if (oldParent->m_children[i].Get() == pChild) {
                oldParent->Detach(i);
                break;
            }
        }
        // A target: its holder keeps it, but it now belongs to this node.
        pChild->m_pParent = nullptr;
    }
    m_children.push_back(hold);
    pChild->m_pParent = this;
    return true;
}

bool CSceneNode::RemoveChild(CSceneNode* pChild)
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].Get() == pChild) {
            Detach(i);
            return true;
        }
    }
    return false;
}

void CSceneNode::Detach(std::size_t index)
{
    // The reference is moved out before the erase, so the child is still alive for the parent
    // check and is released on return.
    qex::CRefPtr<CSceneNode> child = std::move(m_children[index]);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    if (child->m_pParent == this)
        child->m_pParent = nullptr;
}

CSceneNode* CSceneNode::GetChild(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].Get() : nullptr;
}

void CSceneNode::SetTarget(CSceneNode* pTarget)
{
    // A target that AddChild has since given to another node keeps that parent. The new target's
    // parent is not set here; LoadTarget does that with Adopt.
    if (m_spTarget && m_spTarget.Get() != pTarget && m_spTarget->m_pParent == this)
        m_spTarget->m_pParent = nullptr;
    m_spTarget = pTarget;
}

CTexture* CSceneNode::GetTexture(int channel) const
{
    return channel >= 0 && channel < TEXTURE_SLOTS ? m_spTextures[channel].Get() : nullptr;
}

void CSceneNode::SetTexture(int channel, CTexture* pTexture)
{
    if (channel >= 0 && channel < TEXTURE_SLOTS)
        m_spTextures[channel] = pTexture;
}

void CSceneNode::SetScene(CScene* pScene)
{
    // The scene's destructor cuts this lifeline first, so GetScene already reads null while the
    // scene is being taken apart.
    m_scene = pScene ? qex::CWeakLink<CScene>(pScene->GetLifeline()) : qex::CWeakLink<CScene>();
}

CDirect3D* CSceneNode::GetDirect3D() const
{
    CScene* scene = GetScene();
    return scene ? scene->GetDirect3D() : nullptr;
}

IDirect3DDevice9* CSceneNode::GetDevice() const
{
    CScene* scene = GetScene();
    return scene ? scene->GetDevice() : nullptr;
}
