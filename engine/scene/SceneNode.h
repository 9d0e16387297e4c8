// CSceneNode: a counted node of the scene tree: three transform records, keyframe tracks on
// a shared time controller, a name within a name space, materials, eight texture slots,
// a parent and ordered children.
//
// Virtual slots after the base's destructor, AddRef and Release (which unfiles the node
// from its scene before the last reference goes): Clone, SetTimeController,
// SetNameSpace, Load (node import from markup), Prepare, Render, Update,
// UpdateTransform, IsAnimated. Mesh, light, camera and sky-box nodes derive from it.
//
// Back pointers are not counted: the parent (cleared when the parent dies or lets the
// child go) and the scene (a weak link that reads null once the scene is destroyed).
#pragma once

#include "engine/app/RefCount.h"
#include "engine/core/String.h"
#include "engine/scene/Controller.h"
#include "engine/scene/MaterialRecord.h"
#include "engine/scene/NodeTransform.h"
#include "engine/scene/WeakLink.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CDirect3D;
class CNameSpace;
class CScene;
class CTexture;
class CTimeController;
namespace tkml {
class CTag;
}

class CSceneNode : public qex::CRefCount {
public:
    static constexpr int TEXTURE_SLOTS = 8;
    // Meshes draw with the texture of this channel.
    static constexpr int DRAW_TEXTURE_CHANNEL = 1;

    using ForEachFunction = void (*)(CSceneNode* pNode, void* pData);

    // Count 1; all three transforms identity (translation 0, identity quaternions,
    // factors 1, identity matrix); world, node-world and bind-pose matrices identity; no
    // tracks' keys, time controller, name, name space, materials, textures, scene,
    // parent or children; last tick -1; not prepared.
    CSceneNode();
    // Lets the children go (they forget this parent), then the target, textures, name
    // space and time controller.
    ~CSceneNode() override;

    // Slot 2: at the last reference, the scene the node is filed in unfiles it first.
    int Release() override;
    // Slot 3: a deep copy (a plain CSceneNode; mesh nodes replace it): tracks, time
    // controller, name, name space, materials, texture slots, transforms and matrices,
    // the prepared flag and the scene; the copy is filed with the scene, then every
    // child is cloned in order under it. The caller owns the copy's one reference.
    virtual CSceneNode* Clone();
    // Slot 4: keeps the controller (counted), releasing the previous one; null clears.
    virtual void SetTimeController(CTimeController* pTimeController);
    // Slot 5: keeps the name space (counted), releasing the previous one; null clears.
    virtual void SetNameSpace(CNameSpace* pNameSpace);
    // Slot 6: node import. Remembers the scene; with a tag, reads the name (its id),
    // children, target, keyframe tracks, transforms and materials; then the node
    // transform becomes a copy of the current one, the transform is brought up to date
    // and the scene files the node. The tag may be null.
    virtual void Load(CScene* pScene, tkml::CTag* pTag);
    // Slot 7: marks the node prepared and prepares the children not prepared yet.
    virtual void Prepare();
    // Slot 8: draws the node for a pass (0 opaque, 1 transparent); nothing here.
    virtual void Render(std::uint32_t pass);
    // Slot 9: animates to a tick: nothing when the tick is the last one; otherwise the
    // tracks with keys set the current transform, a parent not yet at this tick is
    // updated first, and the transform is brought up to date.
    virtual void Update(std::int32_t tick);
    // Slot 10: world = object offset × node world, node world = current transform ×
    // parent's node world; mirrored when the world's upper 3 × 3 determinant is negative.
    virtual void UpdateTransform();
    // Slot 11: any of the position, rotation or scale tracks has keys.
    virtual bool IsAnimated() const;

    // fn(node, data) on this node, then on each child's subtree in order.
    void ForEach(ForEachFunction fn, void* pData);
    // SetTimeController on this node and every node below it (children, not targets):
    // how a clone gets a time controller of its own.
    void SetSubtreeTimeController(CTimeController* pTimeController);
    // Depth first, parent before children, children in order: the first node whose name
    // equals `name` byte for byte and, unless pNameSpace is null, whose name space is
    // pNameSpace. Null when there is none.
    CSceneNode* FindByName(const char* name, const CNameSpace* pNameSpace);

    // Appends a child (adding a reference) and becomes its parent; a child that has
    // another parent leaves it first. False (and nothing changes) for null, for this node
    // or for one of its ancestors, which would close a loop.
    bool AddChild(CSceneNode* pChild);
    // Takes a child out of the children (releasing the reference); it has no parent
    // afterwards. False when it is not a child of this node.
    bool RemoveChild(CSceneNode* pChild);
    CSceneNode* GetParent() const { return m_pParent; }
    std::size_t GetChildCount() const { return m_children.size(); }
    // Null past the end.
    CSceneNode* GetChild(std::size_t index) const;

    // The node's target (a camera's look-at node, made from a "target" tag); null if none.
    CSceneNode* GetTarget() const { return m_spTarget.Get(); }
    // Keeps the target (counted), releasing the previous one; null clears.
    void SetTarget(CSceneNode* pTarget);

    // The scene the node belongs to; null when none or when it has been destroyed.
    CScene* GetScene() const { return m_scene.Get(); }
    // Remembers the scene (not counted; does not file the node).
    void SetScene(CScene* pScene);
    // The scene's CDirect3D and device, which every node draws through; null without a
    // scene or device. Read at each use, so that a node never holds on to a device its
    // scene has let go.
    CDirect3D* GetDirect3D() const;
    IDirect3DDevice9* GetDevice() const;

    CTimeController* GetTimeController() const { return m_spTimeController.Get(); }
    CNameSpace* GetNameSpace() const { return m_spNameSpace.Get(); }

    // The texture of a channel (0..7); null for an empty slot or another channel.
    CTexture* GetTexture(int channel) const;
    // Keeps the texture in a slot (counted), releasing the previous one; channels other
    // than 0..7 are ignored.
    void SetTexture(int channel, CTexture* pTexture);

    // The name the scene's passes mark this node's drawing with for a profiler
    // (D3DPERF_BeginEvent); a run of meshes with the same name is one event. The string
    // must outlive the node (a literal); null leaves the node unmarked. Clone does not
    // copy it.
    void SetEventName(LPCWSTR name) { m_pszEventName = name; }
    LPCWSTR GetEventName() const { return m_pszEventName; }

    // What weak links to this node are made from (the scene's camera, a mesh's bones).
    const qex::CLifeline<CSceneNode>& GetLifeline() const { return m_lifeline; }

    // Applied to this node only ("object-offset").
    CNodeTransform m_objectOffset;
    // The animated local transform; tracks write into it.
    CNodeTransform m_currentTransform;
    // The imported rest transform ("node-tm"), taken at the end of the load.
    CNodeTransform m_nodeTransform;
    // Object offset × node world: what the node draws with.
    D3DXMATRIX m_mWorld;
    // Current transform × parent's node world: what children inherit.
    D3DXMATRIX m_mNodeWorld;
    // Filled by the mesh build; used for skinning.
    D3DXMATRIX m_mBindPoseWorld;
    D3DXMATRIX m_mInvBindPose;
    // The world matrix has a negative determinant.
    std::uint8_t m_bMirrored = 0;
    CVectorCtrl m_positionCtrl;
    CQuaternionCtrl m_rotationCtrl;
    CScaleCtrl m_scaleCtrl;
    // Tick of the last Update.
    std::int32_t m_iLastTick = -1;
    CString m_strName;
    // Prepare has run.
    std::uint8_t m_bPrepared = 0;
    // Drawn in order, one mesh subset each.
    std::vector<CMaterialRecord> m_materials;

protected:
    // The second half of Clone: copies this node's state into a new node of the right
    // class, files it with the scene and clones the children under it.
    void CloneInto(CSceneNode* pCopy);
    // Makes this node the parent of a node that is not in the children (a target, or a
    // child being loaded).
    void Adopt(CSceneNode* pChild) { pChild->m_pParent = this; }

private:
    // Node import, one child tag of the node's tag each.
    void LoadChildren(CScene* pScene, tkml::CTag& children);
    void LoadTarget(CScene* pScene, tkml::CTag& target);
    void LoadAnimation(tkml::CTag& animation);
    void LoadTransformation(tkml::CTag& transformation);
    void LoadMaterial(tkml::CTag& material);
    void LoadTexture(tkml::CTag& texture, CMaterialRecord& entry);
    // Takes a child out of the children without checks; the caller holds a reference.
    void Detach(std::size_t index);

    qex::CRefPtr<CTimeController> m_spTimeController;
    qex::CRefPtr<CNameSpace> m_spNameSpace;
    qex::CRefPtr<CTexture> m_spTextures[TEXTURE_SLOTS];
    qex::CRefPtr<CSceneNode> m_spTarget;
    qex::CWeakLink<CScene> m_scene;
    CSceneNode* m_pParent = nullptr;
    std::vector<qex::CRefPtr<CSceneNode>> m_children;
    qex::CLifeline<CSceneNode> m_lifeline{this};
    LPCWSTR m_pszEventName = nullptr;
};
