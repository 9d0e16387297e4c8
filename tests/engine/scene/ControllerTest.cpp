// Keyframe tracks and the time controller: interpolation, key order, slerp, the tick of a
// time and its wrap.
#include "engine/error/ErrorLog.h"
#include "engine/scene/Controller.h"
#include "engine/scene/TimeController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

CVectorKey VKey(float x, float y, float z, std::uint32_t tick)
{
    return CVectorKey{D3DXVECTOR3(x, y, z), tick};
}

struct VectorCase {
    const char* what;
    std::vector<CVectorKey> keys;
    std::uint32_t tick;
    D3DXVECTOR3 expected;
};

TEST(VectorTrack, EvaluatesBetweenBeforeAndAfterKeys)
{
    const std::vector<CVectorKey> ramp = {VKey(0, 0, 0, 0), VKey(10, 0, 0, 100)};
    const std::vector<CVectorKey> late = {VKey(0, 0, 0, 50), VKey(10, 0, 0, 100)};
    const std::vector<CVectorKey> three = {VKey(0, 0, 0, 0), VKey(10, 20, 0, 100), VKey(10, 20, 40, 200)};
    const VectorCase cases[] = {
        {"a quarter of the way", ramp, 25, {2.5f, 0, 0}},
        {"on the first key", ramp, 0, {0, 0, 0}},
        {"on the last key", ramp, 100, {10, 0, 0}},
        {"beyond the last key", ramp, 5000, {10, 0, 0}},
        {"the largest tick", ramp, 0xFFFFFFFFu, {10, 0, 0}},
        {"before a late first key", late, 10, {0, 0, 0}},
        {"halfway from a late first key", late, 75, {5, 0, 0}},
        {"in the second span", three, 150, {10, 20, 20}},
        {"a single key", {VKey(3, 4, 5, 70)}, 0, {3, 4, 5}},
        {"a single key later", {VKey(3, 4, 5, 70)}, 900, {3, 4, 5}},
        // Equal ticks leave nothing to interpolate over: the later key holds.
        {"two keys on one tick", {VKey(1, 1, 1, 40), VKey(2, 2, 2, 40)}, 40, {2, 2, 2}},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVectorCtrl track;
        for (const CVectorKey& key : c.keys)
            track.AddKey(key);
        EXPECT_TRUE(track.IsAnimated());
        const D3DXVECTOR3 value = track.Evaluate(c.tick);
        EXPECT_FLOAT_EQ(value.x, c.expected.x);
        EXPECT_FLOAT_EQ(value.y, c.expected.y);
        EXPECT_FLOAT_EQ(value.z, c.expected.z);
        // The result stays as the current value.
        EXPECT_FLOAT_EQ(track.GetValue().x, c.expected.x);
    }
}

TEST(VectorTrack, KeysStayInTheOrderWritten)
{
    CVectorCtrl track;
    track.AddKey(VKey(5, 0, 0, 100));
    track.AddKey(VKey(1, 0, 0, 0));
    ASSERT_EQ(track.GetKeyCount(), 2u);
    EXPECT_EQ(track.GetKeys()[0].dwTick, 100u);
    EXPECT_EQ(track.GetKeys()[1].dwTick, 0u);
    // Below the first key's tick the first key holds; no key after it has a tick >= 150.
    EXPECT_FLOAT_EQ(track.Evaluate(50).x, 5.0f);
    EXPECT_FLOAT_EQ(track.Evaluate(150).x, 1.0f);
}

TEST(VectorTrack, WithoutKeysKeepsItsValue)
{
    CVectorCtrl track;
    EXPECT_FALSE(track.IsAnimated());
    track.SetValue(D3DXVECTOR3(7, 8, 9));
    EXPECT_FLOAT_EQ(track.Evaluate(1234).y, 8.0f);
}

TEST(FloatTrack, InterpolatesLinearly)
{
    CFloatCtrl track;
    track.SetValue(0.25f);
    EXPECT_FLOAT_EQ(track.Evaluate(10), 0.25f);
    track.AddKey(CFloatKey{1.0f, 10});
    track.AddKey(CFloatKey{3.0f, 30});
    EXPECT_FLOAT_EQ(track.Evaluate(0), 1.0f);
    EXPECT_FLOAT_EQ(track.Evaluate(15), 1.5f);
    EXPECT_FLOAT_EQ(track.Evaluate(30), 3.0f);
    EXPECT_FLOAT_EQ(track.Evaluate(31), 3.0f);
}

TEST(QuaternionTrack, SlerpsHalfwayToA45DegreeTurn)
{
    CQuaternionCtrl track;
    EXPECT_EQ(track.GetValue(), D3DXQUATERNION(0, 0, 0, 1));
    D3DXQUATERNION quarter;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&quarter, &z, static_cast<float>(M_PI / 2));
    track.AddKey(CQuaternionKey{D3DXQUATERNION(0, 0, 0, 1), 0});
    track.AddKey(CQuaternionKey{quarter, 100});
    const D3DXQUATERNION half = track.Evaluate(50);
    // A 45-degree turn about z: (0, 0, sin 22.5°, cos 22.5°), unit length.
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
    EXPECT_NEAR(half.y, 0.0f, 1e-6f);
    EXPECT_NEAR(half.z, std::sin(M_PI / 8), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(M_PI / 8), 1e-6f);
    EXPECT_EQ(track.Evaluate(200), quarter);
}

TEST(ScaleTrack, EvaluatesOnlyTheInnerTracksWithKeys)
{
    CScaleCtrl track;
    EXPECT_FALSE(track.IsAnimated());
    EXPECT_EQ(track.GetValue().qAxis, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(track.GetValue().vFactors, D3DXVECTOR3(1, 1, 1));

    track.m_factors.AddKey(VKey(2, 2, 2, 0));
    track.m_factors.AddKey(VKey(4, 4, 4, 10));
    EXPECT_TRUE(track.IsAnimated());
    const CScaleValue& value = track.Evaluate(5);
    EXPECT_FLOAT_EQ(value.vFactors.x, 3.0f);
    // No axis keys: the axis stays as it was.
    EXPECT_EQ(value.qAxis, D3DXQUATERNION(0, 0, 0, 1));

    CScaleCtrl axisOnly;
    axisOnly.m_axis.AddKey(CQuaternionKey{D3DXQUATERNION(0, 1, 0, 0), 0});
    EXPECT_TRUE(axisOnly.IsAnimated());
    EXPECT_EQ(axisOnly.Evaluate(9).qAxis, D3DXQUATERNION(0, 1, 0, 0));
    EXPECT_EQ(axisOnly.GetValue().vFactors, D3DXVECTOR3(1, 1, 1));
}

// ---- Time controller ---------------------------------------------------------------

class TimeControllerTest : public ::testing::Test {
protected:
    // The controller's reference goes at the end of each test.
    CTimeController* Make(std::int32_t first, std::int32_t last, float frameRate = 30.0f, std::int32_t tickRate = 160)
    {
        m_tc = qex::CRefPtr<CTimeController>::Adopt(new CTimeController);
        m_tc->m_iFirstFrame = first;
        m_tc->m_iLastFrame = last;
        m_tc->m_fFrameRate = frameRate;
        m_tc->m_iTickRate = tickRate;
        m_tc->Recompute();
        return m_tc.Get();
    }

    CErrorLog m_log;
    qex::CRefPtr<CTimeController> m_tc;
};

TEST_F(TimeControllerTest, DefaultsAreThirtyFramesOf160Ticks)
{
    auto tc = qex::CRefPtr<CTimeController>::Adopt(new CTimeController);
    EXPECT_EQ(tc->GetRefCount(), 1);
    EXPECT_EQ(tc->m_iFirstFrame, 0);
    EXPECT_EQ(tc->m_iLastFrame, 0);
    EXPECT_EQ(tc->m_iLength, 0);
    EXPECT_FLOAT_EQ(tc->m_fFrameRate, 30.0f);
    EXPECT_EQ(tc->m_iTickRate, 160);
    EXPECT_FLOAT_EQ(tc->m_fTicksPerMs, 4.8f);
}

TEST_F(TimeControllerTest, RecomputeDerivesTicksAndRate)
{
    CTimeController* tc = Make(10, 100);
    EXPECT_EQ(tc->m_iFirstTick, 1600);
    EXPECT_EQ(tc->m_iLastTick, 16000);
    EXPECT_EQ(tc->m_iLength, 14400);
    tc->m_fFrameRate = 25.0f;
    tc->Recompute();
    EXPECT_EQ(tc->m_fTicksPerMs, 4.0f);
}

TEST_F(TimeControllerTest, TicksLoopOverTheRange)
{
    struct Case {
        std::int32_t first;
        std::uint32_t ms;
        std::int32_t tick;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 1000, 30 * 160},  // one second: the first tick of frame 30
        {0, 3333, 15998},     // just before 100 frames' worth (10/3 s)
        {0, 3334, 3},         // 16003.2 ticks wrap to 3
        {0, 10000, 0},        // 48000 = 3 × 16000
        {10, 0, 1600},        // the range starts at frame 10...
        {10, 1000, 6400},
        {10, 3000, 1600 + 14400 - 14400},  // ...and wraps back to it: 14400 ticks = 3 s
        {10, 3001, 1604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first frame " << c.first << ", " << c.ms << " ms");
        EXPECT_EQ(Make(c.first, 100)->GetTick(c.ms), c.tick);
    }
}

TEST_F(TimeControllerTest, LargeTimesUseTheLow32BitsOfTheTickCount)
{
    CTimeController* tc = Make(0, 100);
    // 4294967295 ms × 4.8 (as stored: 4.80000019...) = 2.06e10 ticks, beyond 32 bits.
    const double x = static_cast<double>(0xFFFFFFFFu) * static_cast<double>(tc->m_fTicksPerMs);
    const auto low = static_cast<std::uint32_t>(static_cast<std::int64_t>(x));
    EXPECT_EQ(tc->GetTick(0xFFFFFFFFu), static_cast<std::int32_t>(low % 16000u));
}

// The milliseconds count from the machine's start: days later, 16 ms frames still move
// the animation by 16 ms worth of ticks (76 or 77 at 4.8 a millisecond), up to the
// count's wrap after 49.7 days.
TEST_F(TimeControllerTest, TicksMoveSmoothlyOnAMachineUpForWeeks)
{
    CTimeController* tc = Make(0, 100);
    constexpr std::uint32_t kDay = 24u * 60 * 60 * 1000;
    for (std::uint32_t uptime : {5 * kDay, 20 * kDay, 49 * kDay, 0xFFFFFFFFu - 2000u}) {
        SCOPED_TRACE(testing::Message() << uptime << " ms up");
        std::int32_t previous = tc->GetTick(uptime);
        for (std::uint32_t frame = 1; frame <= 100; ++frame) {
            const std::int32_t tick = tc->GetTick(uptime + frame * 16);
            const std::int32_t step = (tick - previous + 16000) % 16000;
            EXPECT_TRUE(step == 76 || step == 77) << "frame " << frame << ": " << previous << " -> " << tick;
            previous = tick;
        }
    }
}

TEST_F(TimeControllerTest, EmptyAndHostileRangesStayInBounds)
{
    // Last frame equal to a non-zero first frame: no length to loop over.
    EXPECT_EQ(Make(20, 20)->GetTick(5000), 20 * 160);
    // A range running backwards wraps by its length taken unsigned.
    CTimeController* backwards = Make(100, 0);
    const std::int32_t tick = backwards->GetTick(1000);
    EXPECT_EQ(tick, 16000 + static_cast<std::int32_t>(4800u % static_cast<std::uint32_t>(-16000)));
    // Settings no real file has: the tick count is not a number, or overflows.
    EXPECT_EQ(Make(0, 100, std::numeric_limits<float>::quiet_NaN())->GetTick(1000), 0);
    EXPECT_EQ(Make(0, 100, std::numeric_limits<float>::infinity())->GetTick(1000), 0);
    EXPECT_EQ(Make(0, 100, 1e30f)->GetTick(1000), 0);
    CTimeController* wrapped = Make(0x7FFFFFFF, 0x7FFFFFFF, 30.0f, 0x7FFFFFFF);
    EXPECT_EQ(wrapped->m_iLength, 0);
    EXPECT_EQ(wrapped->GetTick(77), wrapped->m_iFirstTick);
}

TEST(TruncateLow32, MatchesA64BitConversion)
{
    EXPECT_EQ(TruncateLow32(0.0f), 0u);
    EXPECT_EQ(TruncateLow32(4800.9f), 4800u);
    EXPECT_EQ(TruncateLow32(-3.7f), static_cast<std::uint32_t>(-3));
    EXPECT_EQ(TruncateLow32(4294967296.0f * 3.0f + 2048.0f), 2048u);
    EXPECT_EQ(TruncateLow32(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(TruncateLow32(-std::numeric_limits<float>::infinity()), 0u);
}

} // namespace
