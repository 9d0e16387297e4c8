// CScene: loading scene files, filing nodes, the per-frame update and the render passes.
#include "engine/scene/Scene.h"

#include "engine/markup/TagClasses.h"
#include "engine/render/Direct3D.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/NameSpace.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SkyBoxNode.h"
#include "engine/scene/TimeController.h"

#include <algorithm>

using namespace sceneimport;

namespace {

// Loads scene files into one node tree and drives it every frame. Nodes call AddNode at the end of
// their import, which files them by class in lists of plain pointers; Update and Render walk these
// lists and not the tree. A node's last Release calls RemoveNode, which keeps the lists free of
// dead pointers without counting. The order of a list is therefore the order of filing, except
// where a removal has moved the last entry forward.
template <class T>
void FileOnce(std::vector<T*>& list, T* node)
{
    if (std::find(list.begin(), list.end(), node) == list.end())
        list.push_back(node);
}

// Removing an entry moves the last entry into its place.
template <class T>
void Unfile(std::vector<T*>& list, T* node)
{
    auto it = std::find(list.begin(), list.end(), node);
    if (it == list.end())
        return;
    *it = list.back();
    // If the entry found is the last one, the assignment before this changes nothing and the pop
    // alone removes it.
    list.pop_back();
}

// The tick a node animates to at a time: 0 without a time controller or with an empty
// range ending at tick 0.
std::int32_t TickFor(const CSceneNode& node, std::uint32_t ms)
{
    CTimeController* controller = node.GetTimeController();
    if (!controller || controller->m_iLastTick == 0)
        return 0;
    return controller->GetTick(ms);
}

} // namespace

CScene::CScene() : m_spRoot(qex::CRefPtr<CSceneNode>::Adopt(new CSceneNode))
{
}

CScene::~CScene()
{
    // From here on no node sees this scene, so none asks it to unfile anything.
    m_lifeline.Cut();
    m_spDirect3D.Reset();
    m_pDevice = nullptr;
    // The lists hold plain pointers, so they are emptied before the root's release can destroy the
    // nodes they point at.
    m_skyBoxes.clear();
    m_meshes.clear();
    m_lights.clear();
    m_camera.Reset();
    m_spRoot.Reset();
}

void CScene::SetDirect3D(CDirect3D* pDirect3D)
{
    m_spDirect3D = pDirect3D;
    // The device pointer is a copy taken now. If the CDirect3D came to hold another device, this
    // scene would see it only after another SetDirect3D.
    m_pDevice = pDirect3D ? pDirect3D->GetDevice() : nullptr;
}

void CScene::SetCamera(CCameraNode* pCamera)
{
    m_camera = pCamera ? qex::CWeakLink<CSceneNode>(pCamera->GetLifeline()) : qex::CWeakLink<CSceneNode>();
}

CCameraNode* CScene::GetCamera() const
{
    // The cast holds because SetCamera is the one place that fills this link, and it accepts
    // nothing but a CCameraNode.
    return static_cast<CCameraNode*>(m_camera.Get());
}

bool CScene::Load(const char* path)
{
    // This drops the markup of the previous file, not m_spRoot: nodes from earlier Loads stay in
    // the tree.
    ReleaseRoot();
    SetUnregisteredPrototype(tkml::GetTKMLTagPrototype());
    if (!CTKMLDocument::Load(path, nullptr))
        return false;
    tkml::CTag* root = GetRoot();
    if (!root)
        return false;

    auto nameSpace = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace(CNameSpace::NameFromPath(path).c_str()));

    // Stays null when the file has no top-level "animation" tag. The nodes then get no controller,
    // and TickFor keeps them at tick 0.
    qex::CRefPtr<CTimeController> timeController;
    for (tkml::CTag* tag : root->GetChildren()) {
        if (!IsTag(*tag, "animation"))
            continue;
        timeController = qex::CRefPtr<CTimeController>::Adopt(new CTimeController);
        timeController->m_iFirstFrame = ReadInt(*tag, "first-frame");
        timeController->m_iLastFrame = ReadInt(*tag, "last-frame");
        timeController->m_fFrameRate = ReadFloat(*tag, "frame-rate");
        timeController->m_iTickRate = ReadInt(*tag, "tick-rate");
        timeController->Recompute();
        break;
    }

    // The root stays ours while it loads, whatever its loading does to the tree.
    qex::CRefPtr<CSceneNode> rootNode = m_spRoot;
    // The root is shared by all Loads, so its name, time controller and name space become those of
    // the newest file, while children loaded earlier keep their own.
    for (tkml::CTag* tag : root->GetChildren()) {
        if (!IsTag(*tag, "scene"))
            continue;
        rootNode->SetTimeController(timeController.Get());
        rootNode->SetNameSpace(nameSpace.Get());
        rootNode->Load(this, tag);
    }
    rootNode->Prepare();
    return true;
}

void CScene::AddNode(CSceneNode* pNode)
{
    if (auto* mesh = dynamic_cast<CMeshNode*>(pNode))
        FileOnce(m_meshes, mesh);
    else if (auto* skyBox = dynamic_cast<CSkyBoxNode*>(pNode))
        FileOnce(m_skyBoxes, skyBox);
    else if (auto* light = dynamic_cast<CLightNode*>(pNode))
        FileOnce(m_lights, light);
}

void CScene::RemoveNode(CSceneNode* pNode)
{
    if (auto* mesh = dynamic_cast<CMeshNode*>(pNode))
        Unfile(m_meshes, mesh);
    else if (auto* skyBox = dynamic_cast<CSkyBoxNode*>(pNode))
        Unfile(m_skyBoxes, skyBox);
    else if (auto* light = dynamic_cast<CLightNode*>(pNode))
        Unfile(m_lights, light);
    else if (pNode && m_camera.Get() == pNode)
        m_camera.Reset();
}

// Groups are not filed and get no turn of their own here. CSceneNode::Update brings a parent to
// the tick when a node below it is updated.
void CScene::Update(std::uint32_t ms)
{
    // By index: a list may only shrink if a node goes, and none does while updating.
    for (std::size_t i = 0; i < m_lights.size(); ++i) {
        CLightNode* light = m_lights[i];
        light->Update(TickFor(*light, ms));
    }
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        CMeshNode* mesh = m_meshes[i];
        mesh->Update(TickFor(*mesh, ms));
    }
}

void CScene::Render(std::uint32_t pass)
{
    if (!m_spDirect3D)
        return;
    CDirect3D& d3d = *m_spDirect3D;
    if (pass & 1) {
        D3DRenderStateStack& states = d3d.m_renderStates;
        // Push and Pop bracket the pass, so that blending and the alpha test do not stay set for
        // later drawing.
        states.Push();
        states.Set(D3DRS_ALPHABLENDENABLE, 1);
        states.Set(D3DRS_ZWRITEENABLE, 1);
        states.Set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        states.Set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // With the greater-or-equal test below, a pixel of alpha 111 out of 255 is drawn and one
        // of 110 is dropped.
        states.Set(D3DRS_ALPHAREF, 111);
        states.Set(D3DRS_ALPHATESTENABLE, 1);
        states.Set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        states.Flush();
        RenderMeshes(pass);
        states.Pop();
        return;
    }
    d3d.m_samplers[0].Flush();
    RenderMeshes(pass);
    if (!m_skyBoxes.empty())
        RenderSkyBoxes();
}

void CScene::RenderMeshes(std::uint32_t pass)
{
    // Holds the name of the event now open, or null. Names are compared as pointers, not as text.
    // For meshes named A, A, null, B, one event spans the first two, the null closes it, and B
    // opens a second one that is closed after the loop.
    LPCWSTR open = nullptr;
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        LPCWSTR name = m_meshes[i]->GetEventName();
        if (name != open) {
            if (open)
                D3DPERF_EndEvent();
            if (name)
                D3DPERF_BeginEvent(0, name);
            open = name;
        }
        m_meshes[i]->Render(pass);
    }
    if (open)
        D3DPERF_EndEvent();
}

void CScene::RenderSkyBoxes()
{
    CCameraNode* camera = GetCamera();
    // The faces' size and the view come from the camera; without one there is no sky.
    if (!camera)
        return;
    D3DPERF_BeginEvent(0, u"sky box");
    D3DSamplerStateStack& sampler = m_spDirect3D->m_samplers[0];
    sampler.Push();
    sampler.Set(D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    sampler.Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    sampler.Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    sampler.Flush();

    const D3DXVECTOR3 eye = camera->GetEye();
    const D3DXVECTOR3 target = camera->m_vTarget;
    // The direction is read while the eye is still in place and then serves as the target for an
    // eye at the origin. The view keeps its rotation but loses its position, so the sky does not
    // shift as the camera moves.
    camera->m_vTarget = camera->Direction();
    camera->SetEye(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    camera->UpdateView();
    for (std::size_t i = 0; i < m_skyBoxes.size(); ++i)
        m_skyBoxes[i]->Draw();
    // Eye and target go back together, and UpdateView must follow, or later drawing would still
    // use the view from the origin.
    camera->SetEye(eye);
    camera->m_vTarget = target;
    camera->UpdateView();
    sampler.Pop();
    D3DPERF_EndEvent();
}
