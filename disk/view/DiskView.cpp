// CDiskView: the 3D view's set-up (viewport matrix, base states, 2D interface, gradient,
// the scene of sky box, camera, tree and butterflies) and the frame's 3D steps (the
// camera on its path with the pulses' shake, the butterflies, the scene's two passes, the
// colour grading and the opening iris).
#include "disk/view/DiskView.h"

#include "disk/notes/NoteFeed.h"
#include "disk/player/Playlist.h"
#include "disk/skin/SkinLayout.h"
#include "disk/view/CameraPath.h"
#include "disk/view/ColorGrading.h"
#include "disk/view/DiskScene.h"
#include "disk/view/GradientTexture.h"
#include "disk/view/ViewportMatrix.h"
#include "engine/error/Error.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/Scene.h"

#include <cstdio>

CDiskView::CDiskView()
{
    m_csColor.Init();
}

CDiskView::~CDiskView()
{
    // Its window is a child of the main window's and goes first.
    Release();
    m_spDevice.Release();
    m_spView.Reset();
}

void CDiskView::CreateViewWindow(CWindow* pParent, const CBitmap& mask)
{
    m_spView = qex::CRefPtr<CD3DView>::Adopt(new CD3DView);
    m_spView->CreateView(pParent, skin::VIEW_LEFT, skin::VIEW_TOP, skin::VIEW_WIDTH, skin::VIEW_HEIGHT, mask);
}

void CDiskView::CreateDevice()
{
    m_spView->CreateDevice();
    m_spDevice = m_spView->GetDevice();
}

void CDiskView::Build()
{
    CD3DView& view = *m_spView;
    m_spDevice->GetViewport(&m_viewport);
    m_mViewport = ViewportMatrix(m_viewport);

    SetDiskViewStates(view);

    g_textureCache.SetDirect3D(&view);
    m_spAPI2D = qex::CRefPtr<CDirect3D::API2D>::Adopt(new CDirect3D::API2D);
    m_spAPI2D->SetDirect3D(&view);

    m_spGradient = qex::CRefPtr<CTexture>::Adopt(g_textureCache.Register("radial_gradient", new CGradientTexture));

    BuildScene();
}

void CDiskView::BuildScene()
{
    m_spScene = std::make_unique<CScene>();
    CScene& scene = *m_spScene;
    scene.SetDirect3D(m_spView.Get());

    AddSkyAndCamera(scene);
    for (const char* file : kDiskSceneFiles)
        LoadSceneFile(file);

    m_flights = ReleaseButterflies(scene.GetRootNode());
    // The flock's meshes, all filed after the tree's, draw as one marked section of each pass.
    for (ButterflyFlight& flight : m_flights)
        flight.spNode->ForEach([](CSceneNode* node, void*) { node->SetEventName(u"butterflies"); }, nullptr);
}

void CDiskView::LoadSceneFile(const char* pszPath)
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

void CDiskView::Release()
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

CCameraNode* CDiskView::GetCamera() const
{
    return m_spScene ? m_spScene->GetCamera() : nullptr;
}

DWORD CDiskView::BeginFrame()
{
    m_spView->UpdateFrameTime();
    m_spDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_spDevice->BeginScene();
    return m_spView->m_dwFrameTime;
}

void CDiskView::EndFrame()
{
    m_spDevice->EndScene();
    D3DPERF_BeginEvent(0, u"present");
    m_spView->Present(nullptr, nullptr, nullptr, nullptr);
    D3DPERF_EndEvent();
}

DWORD CDiskView::GetFrameClock() const
{
    return m_spView ? m_spView->m_dwFrameTime : 0;
}

void CDiskView::BeginSong()
{
    CLock lock(m_csColor);
    m_dwColorAFrom = m_dwColorA;
    m_dwColorBFrom = m_dwColorB;
    m_dwFadeStart = 0xFFFFFFFF;
}

void CDiskView::RenderScene(unsigned nFrame, float fSpinAngle, CNoteFeed& feed, const PlaylistEntry& entry)
{
    CD3DView& view = *m_spView;
    const DWORD now = view.m_dwFrameTime;

    D3DPERF_BeginEvent(0, u"scene update");
    CameraPose pose = CameraOnPath(nFrame, fSpinAngle);
    // The mixing thread queues pulses while no frame runs (the window minimised): when
    // the frames resume, those are past their notes, and taking them one a frame would
    // shake the camera out of time with the music for seconds. Pulses late by more
    // than a slow frame are dropped then.
    constexpr DWORD RESUME_GAP_MS = 250;
    constexpr DWORD PULSE_LATENESS_MS = 100;
    if (m_bSceneTimed && now - m_dwLastSceneTime > RESUME_GAP_MS)
        feed.DropPulsesDueBefore(now - PULSE_LATENESS_MS);
    m_dwLastSceneTime = now;
    m_bSceneTimed = true;
    {
        m_bFramePulse = feed.TakeDuePulse(now, m_framePulse);
        if (m_bFramePulse)
            m_shake.AddPulse(m_framePulse.fAmount);
    }
    m_shake.Apply(pose.eye, pose.target);
    if (CCameraNode* camera = GetCamera()) {
        camera->SetEye(pose.eye);
        camera->m_vTarget = pose.target;
        camera->UpdateView();
    }

    for (ButterflyFlight& flight : m_flights)
        FlyButterfly(flight);

    // Texture stage 0 as well: the 2D interface's trails of the previous frame left its
    // restores queued there, and the opaque pass would otherwise draw with the trails'
    // stage (vertex colour only: a white sky, an untextured tree).
    view.m_renderStates.Flush();
    view.m_samplers[0].Flush();
    view.m_tss[0].Flush();
    m_spScene->Update(now);
    D3DPERF_EndEvent();
    // The sky box (after the opaque meshes) and the butterflies mark sections of their own
    // inside the passes.
    D3DPERF_BeginEvent(0, u"opaque");
    m_spScene->Render(0);
    D3DPERF_EndEvent();
    D3DPERF_BeginEvent(0, u"alpha");
    view.m_samplers[0].Flush();
    view.m_tss[0].Flush();
    m_spScene->Render(1);
    view.m_tss[0].Flush();
    D3DPERF_EndEvent();

    D3DPERF_BeginEvent(0, u"grading");
    GradeColors(entry);
    D3DPERF_EndEvent();
}

void CDiskView::GradeColors(const PlaylistEntry& entry)
{
    CD3DView& view = *m_spView;
    const DWORD now = view.m_dwFrameTime;
    CLock lock(m_csColor);
    if (m_dwColorA != entry.dwColor1 || m_dwColorB != entry.dwColor2) {
        if (m_dwFadeStart == 0xFFFFFFFF)
            m_dwFadeStart = now;
        float t = static_cast<float>(now - m_dwFadeStart) * FADE_RATE;
        if (t > 1.0f)
            t = 1.0f;
        m_dwColorA = FadeColor(m_dwColorA, m_dwColorAFrom, entry.dwColor1, t);
        m_dwColorB = FadeColor(m_dwColorB, m_dwColorBFrom, entry.dwColor2, t);
    }
    const CRect& client = view.GetWindow().ClientRect();
    DrawGrading(view, m_dwColorA, m_dwColorB, client.Width(), client.Height());
}

void CDiskView::DrawIntro()
{
    if (!m_intro.IsActive())
        return;
    CD3DView& view = *m_spView;
    const float s = m_intro.Advance();
    const CRect& client = view.GetWindow().ClientRect();
    D3DPERF_BeginEvent(0, u"iris");
    CIntroIris::Draw(view, m_spGradient.Get(), s, client.Width(), client.Height());
    D3DPERF_EndEvent();
}

void CDiskView::GetGrading(DWORD& dwColorA, DWORD& dwColorB, DWORD& dwFadeStart)
{
    CLock lock(m_csColor);
    dwColorA = m_dwColorA;
    dwColorB = m_dwColorB;
    dwFadeStart = m_dwFadeStart;
}
