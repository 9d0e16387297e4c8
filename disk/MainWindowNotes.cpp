// CMainWindow: the notes made visible: the note handler on the sound library's mixing
// thread, and the frame's particles with their trails.
#include "disk/MainWindow.h"

#include "disk/NoteHandler.h"
#include "disk/ParticleTrails.h"
#include "disk/Playlist.h"
#include "engine/scene/CameraNode.h"

// Carries notes from the mixing thread to the screen through m_feed. OnPatternRow has ReadRowNotes
// queue a row's particle requests and pulses there, and RenderParticles takes the requests once a
// frame, turns them into particles and draws their trails.
void CMainWindow::OnPatternRow(DWORD dwOrderRow)
{
    if (m_bStopped)
        return;
    const std::vector<NoteCell>& cells = m_noteData.GetRow(LOWORD(dwOrderRow), HIWORD(dwOrderRow));
    ReadRowNotes(cells, g_playlist[m_iSong].abInstruments, m_dwNoteClock, dwOrderRow, m_feed);
}

void CMainWindow::RenderParticles()
{
    CD3DView& view = *m_spView;
    const DWORD now = view.m_dwFrameTime;
    SpawnRequest spawns[CNoteFeed::MAX_PARTICLES];
    const int count = m_feed.TakeSpawns(spawns);
    for (int i = 0; i < count; ++i)
        m_particles.Add(new CParticle(spawns[i].iNote, spawns[i].dwTime, spawns[i].dwOrderRow));
    m_particles.Update(now);
    // ReadRowNotes checks this count against its limit of 30, so it's refreshed after each frame's
    // additions.
    m_feed.SetLiveCount(m_particles.GetCount());

    // Without a camera the particles have still been added and updated; only their trails go
    // undrawn.
    CCameraNode* camera = GetCamera();
    if (!camera || !m_spAPI2D)
        return;
    const D3DXMATRIX transform = *view.GetMatrixStack()->GetTop() * camera->m_mView * camera->m_mProjection * m_mViewport;
    CTrailDrawer drawer(transform, m_viewport.MinZ, m_viewport.MaxZ);
    D3DPERF_BeginEvent(0, u"trails");
    drawer.DrawAll(*m_spAPI2D, m_particles.GetParticles(), now);
    D3DPERF_EndEvent();
}
