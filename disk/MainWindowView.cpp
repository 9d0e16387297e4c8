// CMainWindow: the frame's 3D steps: the camera on its path with the pulses' shake, the
// butterflies, the scene's two passes, the colour grading, and the opening iris.
#include "disk/MainWindow.h"

#include "disk/CameraPath.h"
#include "disk/ColorGrading.h"
#include "disk/Playlist.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/Scene.h"

void CMainWindow::RenderScene()
{
    CD3DView& view = *m_spView;
    const DWORD now = view.m_dwFrameTime;

    D3DPERF_BeginEvent(0, u"scene update");
    CameraPose pose = CameraOnPath(m_nFrame, m_fSpinAngle);
    // The mixing thread queues pulses while no frame runs (the window minimised): when
    // the frames resume, those are past their notes, and taking them one a frame would
    // shake the camera out of time with the music for seconds. Pulses late by more
    // than a slow frame are dropped then.
    constexpr DWORD RESUME_GAP_MS = 250;
    constexpr DWORD PULSE_LATENESS_MS = 100;
    if (m_bSceneTimed && now - m_dwLastSceneTime > RESUME_GAP_MS)
        m_feed.DropPulsesDueBefore(now - PULSE_LATENESS_MS);
    m_dwLastSceneTime = now;
    m_bSceneTimed = true;
    {
        m_bFramePulse = m_feed.TakeDuePulse(now, m_framePulse);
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
    GradeColors();
    D3DPERF_EndEvent();
}

void CMainWindow::GradeColors()
{
    CD3DView& view = *m_spView;
    const DWORD now = view.m_dwFrameTime;
    CLock lock(m_csColor);
    const PlaylistEntry& entry = g_playlist[m_iSong];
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

void CMainWindow::DrawIntro()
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

void CMainWindow::GetGrading(DWORD& dwColorA, DWORD& dwColorB, DWORD& dwFadeStart)
{
    CLock lock(m_csColor);
    dwColorA = m_dwColorA;
    dwColorB = m_dwColorB;
    dwFadeStart = m_dwFadeStart;
}
