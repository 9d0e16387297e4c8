// CMainWindow: the 3D view's set-up: viewport matrix, base states, 2D interface, gradient,
// and the scene of sky box, camera, tree and butterflies.
#include "disk/MainWindow.h"

#include "disk/GradientTexture.h"
#include "disk/ViewportMatrix.h"
#include "engine/error/Error.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SkyBoxNode.h"

#include <cstdio>

namespace {

// The sky box's faces, in the order they are loaded.
const struct {
    int face;
    const char* path;
} kSkyFaces[] = {
    {CSkyBoxNode::FACE_TOP, "/gfx/blissish/top.jpg"},     {CSkyBoxNode::FACE_BOTTOM, "/gfx/blissish/bottom.jpg"},
    {CSkyBoxNode::FACE_FRONT, "/gfx/blissish/front.jpg"}, {CSkyBoxNode::FACE_RIGHT, "/gfx/blissish/right.jpg"},
    {CSkyBoxNode::FACE_BACK, "/gfx/blissish/back.jpg"},   {CSkyBoxNode::FACE_LEFT, "/gfx/blissish/left.jpg"},
};

} // namespace

void CMainWindow::BuildView()
{
    CD3DView& view = *m_spView;
    m_spDevice->GetViewport(&m_viewport);
    m_mViewport = ViewportMatrix(m_viewport);

    view.m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_CW);
    view.m_renderStates.Set(D3DRS_NORMALIZENORMALS, TRUE);
    view.m_samplers[0].Set(D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    view.m_samplers[0].Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    view.m_samplers[0].Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    g_textureCache.SetDirect3D(&view);
    m_spAPI2D = qex::CRefPtr<CDirect3D::API2D>::Adopt(new CDirect3D::API2D);
    m_spAPI2D->SetDirect3D(&view);

    m_spGradient = qex::CRefPtr<CTexture>::Adopt(g_textureCache.Register("radial_gradient", new CGradientTexture));

    BuildScene();

    m_particles.AddParticleAffector(new CSwirlAffector);
    m_particles.AddParticleAffector(new CDragAffector(512.0f));
    m_particles.AddSystemAffector(new CLifetimeAffector(3400));
    // Rows are mixed before the first frame: their spawns and pulses take the clock of
    // the view's creation.
    m_dwNoteClock = view.m_dwFrameTime;
}

void CMainWindow::BuildScene()
{
    m_spScene = std::make_unique<CScene>();
    CScene& scene = *m_spScene;
    scene.SetDirect3D(m_spView.Get());

    // A face whose image is missing or damaged stays empty.
    auto* sky = new CSkyBoxNode;
    for (const auto& face : kSkyFaces) {
        CTexture* texture = g_textureCache.Load(face.path);
        sky->SetFace(face.face, texture);
        if (texture)
            texture->Release();
    }
    sky->Load(&scene, nullptr);
    scene.GetRootNode()->AddChild(sky);
    sky->Release();

    auto* camera = new CCameraNode;
    camera->Load(&scene, nullptr);
    scene.GetRootNode()->AddChild(camera);
    scene.SetCamera(camera);
    camera->Release();

    LoadSceneFile("gfx/tree6.tkml");
    LoadSceneFile("gfx/butterfly.tkml");

    m_flights = ReleaseButterflies(scene.GetRootNode());
    // The flock's meshes, all filed after the tree's, draw as one marked section of each pass.
    for (ButterflyFlight& flight : m_flights)
        flight.spNode->ForEach([](CSceneNode* node, void*) { node->SetEventName(u"butterflies"); }, nullptr);
}

void CMainWindow::LoadSceneFile(const char* pszPath)
{
    // A missing file adds nothing (Load says so by its result). A damaged one raises
    // while it is read; the error is in the log, and the disk goes on without the file
    // rather than ending: a listener would rather hear the music over an empty sky.
    try {
        m_spScene->Load(pszPath);
    } catch (const qex::CCommonError& error) {
        std::fprintf(stderr, "musicdisk: %s could not be loaded, the scene goes on without it: %s\n", pszPath,
                     error.m_strMessage.c_str());
    }
}

void CMainWindow::ReleaseView()
{
    m_flights.clear();
    m_spScene.reset();
    m_spGradient.Reset();
    m_spAPI2D.Reset();
    // The cache lends our view to every texture it makes; a view that is going away is
    // no longer lent.
    if (m_spView && g_textureCache.GetDirect3D() == m_spView.Get())
        g_textureCache.SetDirect3D(nullptr);
}

CCameraNode* CMainWindow::GetCamera() const
{
    return m_spScene ? m_spScene->GetCamera() : nullptr;
}
