// The particles: their spawn on the ring, the wait, the integration and the trail; the
// particle system with the swirl, drag and lifetime; the note handler's choices; the
// trails' colours, and their drawing on a real device.
#include "tests/engine/render/API2DFixture.h"

#include "disk/notes/NoteHandler.h"
#include "disk/view/Particle.h"
#include "disk/view/ParticleAffectors.h"
#include "disk/view/ParticleSystem.h"
#include "disk/view/ParticleTrails.h"
#include "disk/view/ViewportMatrix.h"
#include "engine/render/StateStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

float Length(const D3DXVECTOR3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(ParticleTest, SpawnsOnTheRingByNote)
{
    const struct {
        int note;
        float x, y;
    } cases[] = {
        {0, 0.0f, 90.0f},
        {6, 90.0f, 0.0f},
        // pi / 12 a semitone: an octave is half a turn, two octaves the whole.
        {12, 0.0f, -90.0f},
        {24, 0.0f, 90.0f},
        {3, 63.63961f, 63.63961f},
        {255, -63.63961f, -63.63961f}, // 21.25 half turns
    };
    for (const auto& c : cases) {
        const CParticle particle(c.note, 1000);
        const D3DXVECTOR3 p = particle.GetPosition();
        EXPECT_NEAR(p.x, c.x, 2e-3) << c.note;
        EXPECT_NEAR(p.y, c.y, 2e-3) << c.note;
        EXPECT_EQ(p.z, -10.0f);
        // Shot inward and up at 504 units a second, braking at 0.8 of it, lifted by 555.
        D3DXVECTOR3 heading(-p.x * 0.25f, -p.y * 0.25f, 10.0f);
        D3DXVec3Normalize(&heading, &heading);
        EXPECT_NEAR(Length(particle.m_vVelocity), 504.0f, 1e-2);
        EXPECT_NEAR(particle.m_vVelocity.x, heading.x * 504.0f, 1e-3);
        EXPECT_NEAR(particle.m_vVelocity.z, heading.z * 504.0f, 1e-3);
        EXPECT_NEAR(particle.m_vAcceleration.x, particle.m_vVelocity.x * -0.8f, 1e-3);
        EXPECT_NEAR(particle.m_vAcceleration.z, particle.m_vVelocity.z * -0.8f + 555.0f, 1e-3);
        // One trail sample: where it starts, when it starts.
        ASSERT_EQ(particle.GetTrail().GetCount(), 1);
        EXPECT_EQ(particle.GetTrail().Newest(1).dwTime, 1000u);
        EXPECT_TRUE(particle.IsWaiting());
    }
}

TEST(ParticleTest, WaitsThenRecordsThenMovesAndSamplesItsTrail)
{
    CParticle particle(0, 1000);
    const D3DXVECTOR3 start = particle.GetPosition();
    const D3DXVECTOR3 v0 = particle.m_vVelocity;
    // Before 300 ms nothing moves and no sample is taken.
    for (std::uint32_t t : {1000u, 1150u, 1299u}) {
        particle.Integrate(t);
        EXPECT_TRUE(particle.IsWaiting()) << t;
        EXPECT_EQ(particle.GetTrail().GetCount(), 1) << t;
    }
    // The first update after the wait only records the time (and takes a sample).
    particle.Integrate(1300);
    EXPECT_FALSE(particle.IsWaiting());
    EXPECT_FALSE(particle.HasMoved());
    EXPECT_EQ(particle.GetPosition().z, start.z);
    EXPECT_EQ(particle.GetTrail().GetCount(), 2);
    EXPECT_EQ(particle.GetTrail().Newest(1).dwTime, 1300u);
    // Then velocity first, position with the new velocity.
    particle.Integrate(1320);
    EXPECT_TRUE(particle.HasMoved());
    const D3DXVECTOR3 v1 = v0 + particle.m_vAcceleration * 0.02f;
    EXPECT_NEAR(particle.m_vVelocity.z, v1.z, 1e-3);
    EXPECT_NEAR(particle.GetPosition().z, start.z + v1.z * 0.02f, 1e-3);
    // 20 ms after the last sample: none; more than 50: one.
    EXPECT_EQ(particle.GetTrail().GetCount(), 2);
    particle.Integrate(1350);
    EXPECT_EQ(particle.GetTrail().GetCount(), 2);
    particle.Integrate(1351);
    EXPECT_EQ(particle.GetTrail().GetCount(), 3);
    EXPECT_EQ(particle.GetTrail().Newest(1).position.z, particle.GetPosition().z);
}

TEST(ParticleTest, TheTrailKeepsTheTenNewestSamples)
{
    CTrail trail;
    for (std::uint32_t i = 0; i < 13; ++i)
        trail.Push(D3DXVECTOR3(static_cast<float>(i), 0, 0), i);
    EXPECT_EQ(trail.GetCount(), CTrail::CAPACITY);
    EXPECT_EQ(trail.Newest(1).dwTime, 12u);
    EXPECT_EQ(trail.Newest(10).dwTime, 3u);
}

TEST(ParticleSystemTest, UpdatesParticlesThenAffectorsThenTheList)
{
    CParticleSystem system;
    system.AddParticleAffector(new CSwirlAffector);
    system.AddParticleAffector(new CDragAffector(512.0f));
    system.AddSystemAffector(new CLifetimeAffector(3400));
    system.Add(new CParticle(6, 1000));
    const D3DXVECTOR3 start = system.GetParticles().Get(0)->GetPosition();
    // The first update only records the time: nothing turns.
    system.Update(1000);
    EXPECT_EQ(system.GetParticles().Get(0)->GetPosition().x, start.x);

    // A waiting particle still turns with the swirl (1.8 degrees about z) and is dragged.
    system.Update(1100);
    const CParticle& particle = *system.GetParticles().Get(0);
    const D3DXVECTOR3 turned = particle.GetPosition();
    EXPECT_NEAR(std::hypot(turned.x, turned.y), 90.0f, 1e-3);
    EXPECT_EQ(turned.z, -10.0f);
    EXPECT_NEAR(std::fabs(std::atan2(turned.y, turned.x)), 1.8 * M_PI / 180, 1e-5);
    EXPECT_NEAR(Length(particle.m_vVelocity), 504.0f - 0.1f * 512.0f, 1e-2);
}

TEST(ParticleSystemTest, OldParticlesGoAtTheNextUpdateAndTheLastTakesTheirPlace)
{
    CParticleSystem system;
    system.AddSystemAffector(new CLifetimeAffector(3400));
    system.Add(new CParticle(0, 1000)); // old
    system.Add(new CParticle(1, 2000));
    system.Add(new CParticle(2, 1000)); // old
    system.Add(new CParticle(3, 3000));
    system.Update(4000);
    EXPECT_EQ(system.GetCount(), 4);
    system.Update(4400); // exactly 3400 for the first: not older than the lifetime
    EXPECT_EQ(system.GetCount(), 4);
    system.Update(4401);
    ASSERT_EQ(system.GetCount(), 2);
    // The last particle moved into the first one's slot.
    EXPECT_EQ(system.GetParticles().Get(0)->GetSpawnTime(), 3000u);
    EXPECT_EQ(system.GetParticles().Get(1)->GetSpawnTime(), 2000u);
}

TEST(ParticleAffectorTest, DragSlowsAndLeavesARestingParticleAtRest)
{
    CDragAffector drag(512.0f);
    CParticle particle(0, 0);
    particle.m_vVelocity = D3DXVECTOR3(300, 0, 400);
    drag.Apply(0, 0.5f, particle);
    EXPECT_NEAR(particle.m_vVelocity.x, 300 - 0.6f * 256, 1e-3);
    EXPECT_NEAR(particle.m_vVelocity.z, 400 - 0.8f * 256, 1e-3);
    particle.m_vVelocity = D3DXVECTOR3(0, 0, 0);
    drag.Apply(0, 0.5f, particle);
    EXPECT_EQ(particle.m_vVelocity.x, 0.0f);
    EXPECT_FALSE(std::isnan(particle.m_vVelocity.z));
}

// What one row's cells ask for, by the song's instruments.
TEST(NoteHandlerTest, CellsAgainstTheSongsInstruments)
{
    const std::int8_t song[4] = {2, 4, 1, 0};
    const struct {
        const char* what;
        std::int8_t instruments[4];
        std::vector<NoteCell> cells; // note, instrument, volume
        int live;
        int spawns;
        std::vector<float> pulses;
    } cases[] = {
        {"three particle cells with 29 live", {2, 4, 1, 0}, {{0, 2, 64}, {5, 2, 64}, {7, 2, 64}}, 29, 1, {}},
        {"three particle cells with 30 live", {2, 4, 1, 0}, {{0, 2, 64}, {5, 2, 64}, {7, 2, 64}}, 30, 0, {}},
        {"pulses of volume 64 and 0", {2, 4, 1, 0}, {{0, 4, 64}, {0, 1, 0}, {0, 3, 64}}, 0, 0, {4.0f, 0.0f}},
        {"volumes above 64", {2, 4, 1, 0}, {{0, 4, 255}}, 0, 0, {15.9375f}},
        {"an entry of 0 and empty cells", {0, 0, -1, 0}, {{0, 0, 0}, {0, 0, 0}, {12, 3, 9}}, 0, 2, {0.0f, 0.0f}},
        {"one cell, both kinds", {5, 5, -1, 0}, {{1, 5, 32}}, 0, 1, {2.0f}},
        {"all negative", {-1, -1, -1, -1}, {{0, 0, 0}, {0, 255, 64}, {0, 127, 64}}, 0, 0, {}},
        {"instrument 255 is not -1", {-1, -1, -1, 0}, {{0, 255, 64}}, 0, 0, {}},
        {"out of range notes", {2, 4, 1, 0}, {{255, 2, 200}, {254, 2, 255}}, 0, 2, {}},
    };
    (void)song;
    for (const auto& c : cases) {
        CNoteFeed feed;
        feed.SetLiveCount(c.live);
        ReadRowNotes(c.cells, c.instruments, 5000, MAKELONG(3, 12), feed);
        SpawnRequest spawns[CNoteFeed::MAX_PARTICLES];
        const int count = feed.TakeSpawns(spawns);
        EXPECT_EQ(count, c.spawns) << c.what;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(spawns[i].dwTime, 5000u) << c.what;
            EXPECT_EQ(spawns[i].dwOrderRow, static_cast<std::uint32_t>(MAKELONG(3, 12))) << c.what;
            // Any note spawns on the ring.
            const CParticle particle(spawns[i].iNote, spawns[i].dwTime);
            EXPECT_NEAR(std::hypot(particle.GetPosition().x, particle.GetPosition().y), 90.0f, 1e-3) << c.what;
        }
        ASSERT_EQ(feed.GetPulseCount(), c.pulses.size()) << c.what;
        for (float amount : c.pulses) {
            CameraPulse pulse{};
            ASSERT_TRUE(feed.TakeDuePulse(5400, pulse)) << c.what;
            EXPECT_EQ(pulse.dwDue, 5400u) << c.what;
            EXPECT_EQ(pulse.fAmount, amount) << c.what;
        }
    }
}

TEST(NoteFeedTest, SpawnsCountAsLiveUntilTheFrameSaysOtherwise)
{
    CNoteFeed feed;
    for (int i = 0; i < 40; ++i)
        feed.RequestParticle(i, 0);
    EXPECT_EQ(feed.GetSpawnCount(), CNoteFeed::MAX_PARTICLES);
    SpawnRequest spawns[CNoteFeed::MAX_PARTICLES];
    EXPECT_EQ(feed.TakeSpawns(spawns), CNoteFeed::MAX_PARTICLES);
    EXPECT_EQ(spawns[29].iNote, 29);
    EXPECT_FALSE(feed.RequestParticle(0, 0));
    feed.SetLiveCount(28);
    EXPECT_TRUE(feed.RequestParticle(0, 0));
    EXPECT_TRUE(feed.RequestParticle(0, 0));
    EXPECT_FALSE(feed.RequestParticle(0, 0));
}

TEST(TrailColorTest, FadesAlongTheTrailAndWithAge)
{
    EXPECT_EQ(LerpColor(0xFF84FFC0, 0x0000FF00, 0.0f), 0xFF84FFC0u);
    EXPECT_EQ(LerpColor(0xFF84FFC0, 0x0000FF00, 0.5f), 0x8042FF60u);
    EXPECT_EQ(LerpColor(0x00000000, 0xFFFFFFFF, 0.999f), 0xFEFEFEFEu);
    const struct {
        std::uint32_t age;
        int k, count;
        std::uint32_t color;
    } cases[] = {
        {0, 0, 5, 0xFF84FFC0},
        {0, 1, 2, 0x8042FF60},
        {2250, 0, 5, 0x8042FF60},   // half faded with age (t = 0.49999999)
        {4500, 0, 1, 0x0000FF00},   // gone at 4.5 s (never reached: they die at 3.4)
    };
    for (const auto& c : cases) {
        const float t = static_cast<float>(c.age) * 0.00022222222f;
        EXPECT_EQ(TrailColor(c.age, c.k, c.count),
                  LerpColor(LerpColor(0xFF84FFC0, 0x0000FF00, t), 0x0000FF00,
                            static_cast<float>(c.k) / static_cast<float>(c.count)));
        if (c.age == 0) {
            EXPECT_EQ(TrailColor(c.age, c.k, c.count), c.color);
        }
    }
}

// Trails drawn on a real device through the 2D interface.
class TrailDrawingTest : public rendertest::API2DTest {
protected:
    void TearDown() override
    {
        API2DTest::TearDown();
        CSmartStack::s_bTrace = false;
    }
    // Clip space straight onto the view: x, y in [-1, 1], z in [0, 1].
    D3DXMATRIX Transform() const
    {
        D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        return ViewportMatrix(viewport);
    }
    int Lit(const rendertest::CPicture& picture) { return picture.CountNot(0x000000); }
};

TEST_F(TrailDrawingTest, OneSampleDrawsNothingTwoDrawOneSegment)
{
    ASSERT_TRUE(CreateAPI());
    CTrailDrawer drawer(Transform(), 0.0f, 1.0f);
    CParticle particle(0, 1000);
    particle.SetPosition(D3DXVECTOR3(-0.5f, 0.0f, 0.5f));
    // Its only sample lies at the spawn (z = -10: behind the view); its position alone
    // makes no line.
    BeginFrame();
    EXPECT_EQ(drawer.Draw(*m_pAPI, particle, 1000), 1);
    EXPECT_EQ(Lit(EndFrame()), 0);

    // The first update after the wait takes a sample where it stands; moved on, it draws
    // one segment from where it is to that sample, bright at its head.
    particle.Integrate(1300);
    ASSERT_EQ(particle.GetTrail().GetCount(), 2);
    particle.SetPosition(D3DXVECTOR3(0.5f, 0.0f, 0.5f));
    BeginFrame();
    EXPECT_EQ(drawer.Draw(*m_pAPI, particle, 1000), 2);
    const rendertest::CPicture picture = EndFrame();
    EXPECT_GT(Lit(picture), kWidth / 3);
    const int y = kHeight / 2;
    const int head = picture.At(kWidth * 3 / 4 - 2, y) == 0 ? picture.At(kWidth * 3 / 4 - 2, y - 1) : picture.At(kWidth * 3 / 4 - 2, y);
    const int tail = picture.At(kWidth / 4 + 2, y) == 0 ? picture.At(kWidth / 4 + 2, y - 1) : picture.At(kWidth / 4 + 2, y);
    EXPECT_GT((head >> 8) & 0xFF, (tail >> 8) & 0xFF) << std::hex << head << " " << tail;
}

TEST_F(TrailDrawingTest, PointsOutsideTheDepthRangeOrNotANumberAreLeftOut)
{
    ASSERT_TRUE(CreateAPI());
    CParticle particle(0, 1000);
    particle.SetPosition(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    particle.Integrate(1300);
    particle.SetPosition(D3DXVECTOR3(-0.5f, -0.5f, 0.5f));
    const struct {
        const char* what;
        float minZ, maxZ;
        bool nan;
        int kept;
    } cases[] = {
        {"in range", 0.0f, 1.0f, false, 2},
        {"behind the near plane", 0.6f, 1.0f, false, 0},
        {"past the far plane", 0.0f, 0.4f, false, 0},
        {"not a number", 0.0f, 1.0f, true, 0},
    };
    for (const auto& c : cases) {
        D3DXMATRIX transform = Transform();
        if (c.nan)
            transform._44 = std::numeric_limits<float>::quiet_NaN();
        CTrailDrawer drawer(transform, c.minZ, c.maxZ);
        BeginFrame();
        EXPECT_EQ(drawer.Draw(*m_pAPI, particle, 1000), c.kept) << c.what;
        const int lit = Lit(EndFrame());
        if (c.kept < 2)
            EXPECT_EQ(lit, 0) << c.what;
        else
            EXPECT_GT(lit, 0) << c.what;
    }
}

} // namespace
