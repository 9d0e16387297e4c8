// CNoteParticles: the note handler on the sound library's mixing thread, and the frame's
// particles with their trails.
#include "disk/view/NoteParticles.h"

#include "disk/notes/NoteHandler.h"
#include "disk/view/DiskView.h"
#include "disk/view/ParticleAffectors.h"
#include "disk/view/ParticleTrails.h"
#include "engine/scene/CameraNode.h"

// Turns notes into moving particles across two threads. OnPatternRow runs on the mixing thread and
// writes into m_feed, while Render takes the spawns out of it, steps the particle system and
// draws. The two sides meet in the feed and the atomic m_dwNoteClock. Begin has to come first and
// once, as each call would add another set of affectors.
void CNoteParticles::Begin(DWORD dwClock)
{
    // The order counts: the drag brakes along the velocity the swirl has already turned.
    m_particles.AddParticleAffector(new CSwirlAffector);
    m_particles.AddParticleAffector(new CDragAffector(512.0f));
    m_particles.AddSystemAffector(new CLifetimeAffector(3400));
    m_dwNoteClock = dwClock;
}

void CNoteParticles::OnPatternRow(DWORD dwOrderRow, const std::vector<NoteCell>& cells, const std::int8_t* abInstruments)
{
    ReadRowNotes(cells, abInstruments, m_dwNoteClock, dwOrderRow, m_feed);
}

void CNoteParticles::Render(CDiskView& diskView)
{
    CD3DView& view = *diskView.GetView();
    const DWORD now = view.m_dwFrameTime;
    SpawnRequest spawns[CNoteFeed::MAX_PARTICLES];
    const int count = m_feed.TakeSpawns(spawns);
    for (int i = 0; i < count; ++i)
        m_particles.Add(new CParticle(spawns[i].iNote, spawns[i].dwTime, spawns[i].dwOrderRow));
    m_particles.Update(now);
    // Reported after Update, so that particles the lifetime affector has just removed no longer
    // count.
    m_feed.SetLiveCount(m_particles.GetCount());

    CCameraNode* camera = diskView.GetCamera();
    CDirect3D::API2D* api2D = diskView.GetAPI2D();
    // Without a camera or 2D interface just the drawing is skipped: the spawns are already taken
    // and the particles moved.
    if (!camera || !api2D)
        return;
    const D3DVIEWPORT9& viewport = diskView.GetViewport();
    // D3DX transforms row vectors, so the matrices apply from left to right.
    const D3DXMATRIX transform =
        *view.GetMatrixStack()->GetTop() * camera->m_mView * camera->m_mProjection * diskView.GetViewportMatrix();
    CTrailDrawer drawer(transform, viewport.MinZ, viewport.MaxZ);
    D3DPERF_BeginEvent(0, u"trails");
    drawer.DrawAll(*api2D, m_particles.GetParticles(), now);
    D3DPERF_EndEvent();
}
