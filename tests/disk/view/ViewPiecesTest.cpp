// The 3D view's pieces without a device: the looping wing-beat clock, the camera path, the
// pulse queue and the shake, the colour fade, the iris's length and the viewport matrix.
#include "disk/view/CameraPath.h"
#include "disk/view/ColorGrading.h"
#include "disk/view/IntroIris.h"
#include "disk/view/LoopTimeController.h"
#include "disk/notes/PulseQueue.h"
#include "disk/view/ViewportMatrix.h"

#include "crt/Rand.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A clock of the butterfly file's settings: frames 60 to 78, 30 frames a second, 160
// ticks a frame (4.8 ticks a millisecond).
CLoopTimeController* ButterflyClock()
{
    auto* clock = new CLoopTimeController;
    auto* file = new CTimeController;
    file->m_iFirstFrame = 60;
    file->m_iLastFrame = 78;
    file->Recompute();
    clock->CopyTimeSettings(*file);
    file->Release();
    clock->AddSegment(60, 78);
    return clock;
}

TEST(LoopTimeControllerTest, LoopsOverTheSegmentFromItsDelayedStart)
{
    CLoopTimeController* clock = ButterflyClock();
    const DWORD before = timeGetTime();
    clock->SelectSegment(0, 250);
    const DWORD start = clock->GetSegmentStart();
    EXPECT_GE(start, before + 250);
    EXPECT_LE(start, timeGetTime() + 250);
    EXPECT_EQ(clock->GetSelectedSegment(), 0);

    // tick = 160 x 60 + trunc(elapsed x 4.8) mod (18 x 160).
    const struct {
        std::uint32_t elapsed;
        std::int32_t tick;
    } cases[] = {
        {0, 9600},
        {1, 9604},                 // trunc(4.8)
        {100, 9600 + 480},
        {600, 9600 + 2880 - 2880}, // 2880 ticks: the loop's length, back at frame 60
        {601, 9604},
        {1000, 9600 + 4800 - 2880},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock->GetTick(start + c.elapsed), c.tick) << c.elapsed;
    // Before its start the difference wraps as an unsigned number, and the tick stays in
    // the segment all the same.
    for (std::uint32_t early : {1u, 100u, 249u}) {
        const std::int32_t tick = clock->GetTick(start - early);
        EXPECT_GE(tick, 9600) << early;
        EXPECT_LT(tick, 9600 + 2880) << early;
    }
    clock->Release();
}

TEST(LoopTimeControllerTest, FasterClocksAndSegmentsThatCannotLoop)
{
    CLoopTimeController* clock = ButterflyClock();
    clock->m_fTicksPerMs += 0.25f;
    clock->SelectSegment(0, 0);
    const DWORD start = clock->GetSegmentStart();
    EXPECT_EQ(clock->GetTick(start + 100), 9600 + 505); // trunc(100 x 5.05)

    // A second segment of no frames stands at its first frame; an index past the list
    // selects none, and the clock loops over its whole length instead.
    clock->AddSegment(70, 70);
    clock->SelectSegment(1, 0);
    EXPECT_EQ(clock->GetTick(clock->GetSegmentStart() + 123), 70 * 160);
    clock->SelectSegment(5, 0);
    EXPECT_EQ(clock->GetTick(clock->GetSegmentStart() + 1000), static_cast<std::int32_t>(5050 % 2880));
    // Without any length there is nowhere to go.
    auto* empty = new CLoopTimeController;
    EXPECT_EQ(empty->GetTick(12345), 0);
    empty->Release();
    clock->Release();
}

TEST(CameraPathTest, EyeAndTargetAtGivenFramesAndSpinAngles)
{
    const struct {
        unsigned frame;
        float spin;
    } cases[] = {{0, 0.0f}, {1, 0.25f}, {377, 1005.3f}, {754, -640.0f}, {100000, 2000.0f}};
    for (const auto& c : cases) {
        const double s = 753.98224 + 240.0 * std::cos(c.frame / 120.0);
        const double a = c.spin;
        const CameraPose pose = CameraOnPath(c.frame, c.spin);
        const double tolerance = 2e-3;
        EXPECT_NEAR(pose.eye.x, std::sin(s / 480) * std::cos(a / 320) * 250, tolerance) << c.frame;
        EXPECT_NEAR(pose.eye.y, std::sin(a / 320) * std::sin(s / 480) * 220, tolerance) << c.frame;
        EXPECT_EQ(pose.eye.z, 40.0f);
        EXPECT_NEAR(pose.target.x, std::cos(s / 520) * 60, tolerance) << c.frame;
        EXPECT_NEAR(pose.target.y, std::sin(s / 360) * 60, tolerance) << c.frame;
        EXPECT_NEAR(pose.target.z, std::cos(s * 0.002) * 150 + 130, tolerance) << c.frame;
    }
    // The first frame: S = 993.98224, the eye straight out along +x.
    const CameraPose first = CameraOnPath(0, 0.0f);
    EXPECT_NEAR(first.eye.x, 250.0 * std::sin(993.98224 / 480), 1e-3);
    EXPECT_NEAR(first.eye.y, 0.0, 1e-6);
}

TEST(PulseQueueTest, TwoPulsesDueAtOnceShakeFiveThenEight)
{
    CPulseQueue queue;
    CCameraShake shake;
    queue.Push(1000, 5.0f);
    queue.Push(1000, 5.0f);
    crt::srand(1);
    const float expected[] = {5.0f, 8.0f};
    for (float value : expected) {
        CameraPulse pulse{};
        ASSERT_TRUE(queue.TakeDue(1000, pulse));
        shake.AddPulse(pulse.fAmount);
        EXPECT_FLOAT_EQ(shake.GetShake(), value);
        D3DXVECTOR3 eye(0, 0, 0), target(10, 10, 10);
        shake.Apply(eye, target);
        // Eye and target move alike, by the shake along each axis.
        EXPECT_FLOAT_EQ(std::fabs(eye.x), value);
        EXPECT_FLOAT_EQ(std::fabs(eye.y), value);
        EXPECT_FLOAT_EQ(std::fabs(eye.z), value);
        EXPECT_FLOAT_EQ(target.x - eye.x, 10.0f);
        EXPECT_FLOAT_EQ(target.z - eye.z, 10.0f);
        EXPECT_FLOAT_EQ(shake.GetShake(), value - 0.8f);
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Then it falls by 0.8 a frame to rest, with no draws once it is 0.
    D3DXVECTOR3 eye(0, 0, 0), target(0, 0, 0);
    for (int i = 0; i < 9; ++i)
        shake.Apply(eye, target);
    EXPECT_EQ(shake.GetShake(), 0.0f);
    crt::srand(5);
    const int next = crt::rand();
    crt::srand(5);
    shake.Apply(eye, target);
    EXPECT_EQ(crt::rand(), next);
}

TEST(PulseQueueTest, SignsComeFromRandZThenYThenX)
{
    // rand() from seed 1: 41, 18467, 6334: odd, odd, even: z = +, y = +, x = -.
    crt::srand(1);
    CCameraShake shake;
    shake.AddPulse(2.0f);
    D3DXVECTOR3 eye(0, 0, 0), target(0, 0, 0);
    shake.Apply(eye, target);
    EXPECT_EQ(eye.z, 2.0f);
    EXPECT_EQ(eye.y, 2.0f);
    EXPECT_EQ(eye.x, -2.0f);
}

TEST(PulseQueueTest, AFuturePulseBlocksTheQueue)
{
    CPulseQueue queue;
    queue.Push(2000, 3.0f, 7);
    queue.Push(1000, 4.0f, 8);
    CameraPulse pulse{};
    EXPECT_FALSE(queue.TakeDue(1500, pulse));
    EXPECT_EQ(queue.GetCount(), 2u);
    EXPECT_TRUE(queue.TakeDue(2000, pulse));
    EXPECT_EQ(pulse.fAmount, 3.0f);
    EXPECT_EQ(pulse.dwOrderRow, 7u);
    // At most one a frame: the second is due, and waits for the next take.
    EXPECT_TRUE(queue.TakeDue(2000, pulse));
    EXPECT_EQ(pulse.fAmount, 4.0f);
    EXPECT_FALSE(queue.TakeDue(2000, pulse));

    // Due times across the clock's wrap.
    queue.Push(0x00000010u, 1.0f);
    EXPECT_FALSE(queue.TakeDue(0xFFFFFFF0u, pulse));
    EXPECT_TRUE(queue.TakeDue(0x00000010u, pulse));
}

TEST(PulseQueueTest, PulsesDueBeforeATimeAreDroppedFromTheFront)
{
    const struct {
        std::uint32_t before;
        std::size_t dropped;
    } cases[] = {
        {1000, 0},        // the first is due at 1000: not before it
        {1001, 1},
        {1500, 2},        // the third is due later, and the one after it earlier: it waits
        {0xFFFFFFF0u, 0}, // "before" across the clock's wrap: far in the past
    };
    for (const auto& c : cases) {
        CPulseQueue queue;
        queue.Push(1000, 1.0f);
        queue.Push(1200, 1.0f);
        queue.Push(1600, 1.0f);
        queue.Push(1100, 1.0f);
        EXPECT_EQ(queue.DropDueBefore(c.before), c.dropped) << c.before;
        EXPECT_EQ(queue.GetCount(), 4u - c.dropped) << c.before;
    }
}

TEST(PulseQueueTest, AFullQueueDropsNewPulses)
{
    CPulseQueue queue;
    for (std::size_t i = 0; i < CPulseQueue::CAPACITY; ++i)
        ASSERT_TRUE(queue.Push(static_cast<std::uint32_t>(i), 1.0f));
    EXPECT_FALSE(queue.Push(0, 2.0f));
    EXPECT_EQ(queue.GetCount(), CPulseQueue::CAPACITY);
}

TEST(ColorFadeTest, BytesMoveTowardTheTargetAndAlphaStays)
{
    const struct {
        std::uint32_t current, from, target;
        float t;
        std::uint32_t expected;
    } cases[] = {
        {0xFF000000, 0xFF000000, 0xFF804020, 0.0f, 0xFF000000},
        {0xFF000000, 0xFF000000, 0xFF804020, 1.0f, 0xFF804020},
        // Halfway: 750 ms into the 1.5-second fade.
        {0xFF000000, 0xFF000000, 0xFF804020, 750 * FADE_RATE, 0xFF402010},
        // Downward, truncated toward the start.
        {0xFF000000, 0xFFFF8001, 0xFF000000, 0.5f, 0xFF804001},
        {0xFF000000, 0xFF0000FF, 0xFF000000, 0.999f, 0xFF000001},
        // The alpha of the current colour, whatever the others'.
        {0x12000000, 0x34000000, 0x56FFFFFF, 1.0f, 0x12FFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FadeColor(c.current, c.from, c.target, c.t), c.expected) << std::hex << c.target << " " << c.t;
    EXPECT_NEAR(750 * FADE_RATE, 0.5f, 1e-6f);
}

TEST(IntroIrisTest, TheLastFrameIsThe179th)
{
    CIntroIris iris;
    int frames = 0;
    float s = 0.0f;
    float previous = -1e9f;
    while (iris.IsActive() && frames < 1000) {
        s = iris.Advance();
        EXPECT_GT(s, previous);
        previous = s;
        ++frames;
    }
    EXPECT_EQ(frames, 179);
    EXPECT_GT(s, 0.45f);
    EXPECT_GT(iris.GetProgress(), std::sqrt(20.0f));
    // Early on the square shown lies far outside the texture: a dot in the middle.
    CIntroIris fresh;
    EXPECT_LT(fresh.Advance(), -1000.0f);
}

TEST(ViewportMatrixTest, MapsClipSpaceToPixelsAndDepth)
{
    D3DVIEWPORT9 viewport{10, 20, 318, 214, 0.25f, 0.75f};
    const D3DXMATRIX m = ViewportMatrix(viewport);
    const struct {
        D3DXVECTOR3 clip;
        D3DXVECTOR3 screen;
    } cases[] = {
        {{-1, 1, 0}, {10, 20, 0.25f}},
        {{1, -1, 1}, {328, 234, 0.75f}},
        {{0, 0, 0.5f}, {169, 127, 0.5f}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR4 out;
        D3DXVec3Transform(&out, &c.clip, &m);
        EXPECT_FLOAT_EQ(out.x, c.screen.x);
        EXPECT_FLOAT_EQ(out.y, c.screen.y);
        EXPECT_FLOAT_EQ(out.z, c.screen.z);
        EXPECT_FLOAT_EQ(out.w, 1.0f);
    }
}

} // namespace
