// CScene: the scene object: a markup document that loads scene files under one root node,
// files every mesh, sky-box and light node it knows, holds the camera and the CDirect3D,
// and drives the per-frame update and the two render passes.
//
// Use: SetDirect3D before the first Load (nodes take the device from the scene while
// they load); any number of Loads add to the tree; Update and Render once per frame.
// The lists do not own their nodes: a node unfiles itself when its last reference goes
// (removing an entry moves the last one into its place). The camera is not counted
// either; it reads null once the camera node is gone.
#pragma once

#include "engine/markup/Document.h"
#include "engine/app/RefCount.h"
#include "engine/scene/WeakLink.h"

#include "d3d9/D3D9.h"

#include <cstdint>
#include <vector>

class CCameraNode;
class CDirect3D;
class CLightNode;
class CMeshNode;
class CSceneNode;
class CSkyBoxNode;

class CScene : public tkml::CTKMLDocument {
public:
    // Empty lists, no camera or CDirect3D, and a new root node.
    CScene();
    // Releases the CDirect3D, forgets the lists, releases the root. Nodes that live on
    // elsewhere no longer see the scene.
    ~CScene() override;

    // Keeps d3d (counted) and its device, releasing the previous one.
    void SetDirect3D(CDirect3D* pDirect3D);
    // Keeps the camera (not counted; null clears).
    void SetCamera(CCameraNode* pCamera);

    // Loads a scene file (text or compiled markup) and adds its nodes under the root:
    // the file's name space, its time controller from the first top-level "animation"
    // tag, the root loading each top-level "scene" tag, then the root's Prepare. False
    // (nothing added) when the file cannot be read or holds no tag; engine errors of the
    // markup reader propagate.
    bool Load(const char* path);

    // Files a node by its class: meshes, sky boxes and lights each in their list (a node
    // already listed is not listed twice); other nodes are not filed.
    void AddNode(CSceneNode* pNode);
    // Unfiles a node: takes it out of its list, or clears the camera when it is the
    // camera.
    void RemoveNode(CSceneNode* pNode);

    // Animates to the frame time: every light, then every mesh, in list order, with the
    // tick of its time controller (0 without one, or when its last tick is 0).
    void Update(std::uint32_t ms);
    // Pass 0: opaque meshes, then the sky boxes seen from a camera at the origin; pass 1
    // (bit 0 set): transparent meshes with alpha blending and alpha test.
    void Render(std::uint32_t pass);

    CSceneNode* GetRootNode() const { return m_spRoot.Get(); }
    CCameraNode* GetCamera() const;
    CDirect3D* GetDirect3D() const { return m_spDirect3D.Get(); }
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }

    const std::vector<CSkyBoxNode*>& GetSkyBoxes() const { return m_skyBoxes; }
    const std::vector<CMeshNode*>& GetMeshes() const { return m_meshes; }
    const std::vector<CLightNode*>& GetLights() const { return m_lights; }

    // What nodes keep their weak link to this scene from.
    const qex::CLifeline<CScene>& GetLifeline() const { return m_lifeline; }

private:
    // The filed meshes in order, each run of one event name marked as one event.
    void RenderMeshes(std::uint32_t pass);
    void RenderSkyBoxes();

    qex::CWeakLink<CSceneNode> m_camera;
    qex::CRefPtr<CSceneNode> m_spRoot;
    std::vector<CSkyBoxNode*> m_skyBoxes;
    std::vector<CMeshNode*> m_meshes;
    std::vector<CLightNode*> m_lights;
    qex::CRefPtr<CDirect3D> m_spDirect3D;
    IDirect3DDevice9* m_pDevice = nullptr;
    qex::CLifeline<CScene> m_lifeline{this};
};
