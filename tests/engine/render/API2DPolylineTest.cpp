// Anti-aliased polylines on the real device: the thin line's profile, segment counts, the
// thick line's core, fringes and mitre joints, per-point colours and depths, and input
// that must draw nothing (or only its sound part) without upsetting the device.
#include "API2DFixture.h"

#include <climits>
#include <cmath>
#include <limits>

namespace rendertest {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

using Polyline = API2DTest;

TEST_F(Polyline, TheThinLineIsOpaqueAlongItsCentreAndEmptyOnePixelAway)
{
    ASSERT_TRUE(CreateAPI());
    BeginFrame();
    const D3DXVECTOR2 across[2] = {D3DXVECTOR2(10, 20), D3DXVECTOR2(50, 20)};
    const D3DXVECTOR2 down[2] = {D3DXVECTOR2(70, 5), D3DXVECTOR2(70, 40)};
    m_pAPI->DrawPolyline(across, 2, kWhite, false, 1.0f);
    m_pAPI->DrawPolyline(down, 2, kWhite, false, 1.0f);
    const CPicture picture = EndFrame();
    // The ramp's middle texels carry alpha 248.
    for (int x = 10; x < 50; ++x) {
        EXPECT_NEAR(picture.Channel(x, 20, 0), 248, 1) << x;
        EXPECT_EQ(picture.At(x, 19), kBlack) << x;
        EXPECT_EQ(picture.At(x, 21), kBlack) << x;
    }
    for (int y = 5; y < 40; ++y) {
        EXPECT_NEAR(picture.Channel(70, y, 0), 248, 1) << y;
        EXPECT_EQ(picture.At(69, y), kBlack) << y;
        EXPECT_EQ(picture.At(71, y), kBlack) << y;
    }
    EXPECT_EQ(picture.CountNot(kBlack), 40 + 35);
}

TEST_F(Polyline, OpenLinesDrawOneSegmentFewerThanClosedOnes)
{
    ASSERT_TRUE(CreateAPI());
    const D3DXVECTOR2 square[4] = {D3DXVECTOR2(10, 10), D3DXVECTOR2(40, 10), D3DXVECTOR2(40, 40), D3DXVECTOR2(10, 40)};
    const D3DXVECTOR3 square3[4] = {D3DXVECTOR3(50, 10, 0), D3DXVECTOR3(80, 10, 0), D3DXVECTOR3(80, 40, 0),
                                    D3DXVECTOR3(50, 40, 0)};
    const D3DCOLOR colors[4] = {kWhite, kWhite, kWhite, kWhite};
    for (bool closed : {false, true}) {
        for (float width : {1.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << (closed ? "closed" : "open") << " width " << width);
            BeginFrame();
            m_pAPI->DrawPolyline(square, 4, kWhite, closed, width);
            m_pAPI->DrawColoredPolyline(square3, 4, colors, closed, width);
            const CPicture picture = EndFrame();
            // Top, right and bottom sides always; the left one, from the last point back
            // to the first, only when closed.
            for (int x0 : {0, 40}) {
                EXPECT_NE(picture.At(x0 + 25, 10), kBlack);
                EXPECT_NE(picture.At(x0 + 40, 25), kBlack);
                EXPECT_NE(picture.At(x0 + 25, 40), kBlack);
                EXPECT_EQ(picture.At(x0 + 10, 25) != kBlack, closed);
            }
        }
    }
}

TEST_F(Polyline, AWidthOfExactlyOneIsThinAndAnythingElseThick)
{
    ASSERT_TRUE(CreateAPI());
    const D3DXVECTOR2 thin[2] = {D3DXVECTOR2(10, 10), D3DXVECTOR2(80, 10)};
    const D3DXVECTOR2 thick[2] = {D3DXVECTOR2(10, 30), D3DXVECTOR2(80, 30)};
    BeginFrame();
    m_pAPI->DrawPolyline(thin, 2, kWhite, false, 1.0f);
    m_pAPI->DrawPolyline(thick, 2, kWhite, false, 1.01f);
    const CPicture picture = EndFrame();
    // Thin: the ramp's 248 in the middle, nothing beside it.
    EXPECT_NEAR(picture.Channel(40, 10, 0), 248, 1);
    EXPECT_EQ(picture.At(40, 9), kBlack);
    EXPECT_EQ(picture.At(40, 11), kBlack);
    // Thick: a solid core of 1.01 x 2/3 pixels, and fringes reaching the rows beside it
    // (one pixel beyond a core edge 0.337 from the centre: u 0.168, alpha 80).
    EXPECT_EQ(picture.At(40, 30), 0xFFFFFFu);
    EXPECT_NEAR(picture.Channel(40, 29, 0), 80, 2);
    EXPECT_NEAR(picture.Channel(40, 31, 0), 80, 2);
    EXPECT_EQ(picture.At(40, 28), kBlack);
    EXPECT_EQ(picture.At(40, 32), kBlack);
}

TEST_F(Polyline, ThickJointsAreMitredSoTheirCornersClose)
{
    ASSERT_TRUE(CreateAPI());
    // Width 9: a core 3 pixels to each side. The outer corner of a right angle reaches
    // the point 3 pixels out on both axes, which neither segment covers on its own.
    const D3DXVECTOR2 corner[3] = {D3DXVECTOR2(10, 10), D3DXVECTOR2(40, 10), D3DXVECTOR2(40, 40)};
    const D3DXVECTOR2 square[4] = {D3DXVECTOR2(55, 15), D3DXVECTOR2(85, 15), D3DXVECTOR2(85, 45), D3DXVECTOR2(55, 45)};
    BeginFrame();
    m_pAPI->DrawPolyline(corner, 3, kWhite, false, 9.0f);
    m_pAPI->DrawPolyline(square, 4, kWhite, true, 9.0f);
    CPicture picture = EndFrame();
    for (int d = 0; d <= 2; ++d) {
        EXPECT_EQ(picture.At(40 + d, 10 - d), 0xFFFFFFu) << d;
        EXPECT_EQ(picture.At(40 + d, 8), 0xFFFFFFu) << d;
        EXPECT_EQ(picture.At(42, 10 - d), 0xFFFFFFu) << d;
    }
    // The inner corner is filled too. Across, the core spans 7 to 13: rows 7 to 12 are
    // solid, row 13 on its lower edge gets the fringe's innermost texel, 248.
    EXPECT_EQ(picture.At(38, 12), 0xFFFFFFu);
    for (int y = 7; y <= 12; ++y)
        EXPECT_EQ(picture.At(25, y), 0xFFFFFFu) << y;
    EXPECT_NEAR(picture.Channel(25, 13, 0), 248, 1);
    EXPECT_EQ(picture.At(25, 5), kBlack);
    EXPECT_EQ(picture.At(25, 15), kBlack);
    // A closed line joins its last segment to its first: the corner at the first point is
    // mitred like the others.
    for (const auto& [x, y] : {std::pair{53, 13}, std::pair{87, 13}, std::pair{87, 47}, std::pair{53, 47}})
        EXPECT_EQ(picture.At(x, y), 0xFFFFFFu) << x << "," << y;
    // Open, the first point has no joint.
    BeginFrame();
    m_pAPI->DrawPolyline(square, 4, kWhite, false, 9.0f);
    picture = EndFrame();
    EXPECT_EQ(picture.At(53, 13), kBlack);
    EXPECT_EQ(picture.At(87, 13), 0xFFFFFFu);
}

TEST_F(Polyline, ColouredLinesTakeTheColourAndDepthOfEachPoint)
{
    ASSERT_TRUE(CreateAPI());
    // The depth buffer is cleared to 0.4: a line at z 0.5 is hidden, one at 0.3 is not.
    BeginFrame(0xFF000000, 0.4f);
    const D3DXVECTOR3 shaded[2] = {D3DXVECTOR3(10, 30, 0.2f), D3DXVECTOR3(80, 30, 0.2f)};
    const D3DCOLOR ends[2] = {0xFFFF0000, 0xFF0000FF};
    m_pAPI->DrawColoredPolyline(shaded, 2, ends, false, 1.0f);
    const D3DXVECTOR3 behind[2] = {D3DXVECTOR3(10, 10, 0.5f), D3DXVECTOR3(80, 10, 0.5f)};
    const D3DXVECTOR3 before[2] = {D3DXVECTOR3(10, 20, 0.3f), D3DXVECTOR3(80, 20, 0.3f)};
    const D3DXVECTOR3 across[2] = {D3DXVECTOR3(45, 40, 0.3f), D3DXVECTOR3(45, 60, 0.6f)};
    const D3DCOLOR white[2] = {kWhite, kWhite};
    m_pAPI->DrawColoredPolyline(behind, 2, white, false, 1.0f);
    m_pAPI->DrawColoredPolyline(before, 2, white, false, 1.0f);
    m_pAPI->DrawColoredPolyline(across, 2, white, false, 3.0f);
    const CPicture picture = EndFrame();
    EXPECT_GT(picture.Channel(12, 30, 16), 230);
    EXPECT_LT(picture.Channel(12, 30, 0), 20);
    EXPECT_GT(picture.Channel(78, 30, 0), 230);
    EXPECT_LT(picture.Channel(78, 30, 16), 20);
    EXPECT_NEAR(picture.Channel(45, 30, 16), picture.Channel(45, 30, 0), 8);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 8, kWidth, 13), 0);
    EXPECT_NE(picture.At(40, 20), kBlack);
    // Depth runs along the line from 0.3 to 0.6: it shows until it passes 0.4.
    EXPECT_NE(picture.At(45, 42), kBlack);
    EXPECT_EQ(picture.At(45, 58), kBlack);
}

TEST_F(Polyline, BadInputDrawsNothingOrOnlyItsSoundPartAndLeavesTheDeviceWell)
{
    ASSERT_TRUE(CreateAPI());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const D3DXVECTOR2 one[1] = {D3DXVECTOR2(10, 10)};
    const D3DXVECTOR2 same[3] = {D3DXVECTOR2(20, 20), D3DXVECTOR2(20, 20), D3DXVECTOR2(20, 20)};
    const D3DXVECTOR2 poisoned[4] = {D3DXVECTOR2(nan, 30), D3DXVECTOR2(inf, nan), D3DXVECTOR2(30, 30),
                                     D3DXVECTOR2(-inf, 30)};
    const D3DXVECTOR2 overflowing[2] = {D3DXVECTOR2(10, 35), D3DXVECTOR2(3e38f, 35)};
    const D3DCOLOR colors[4] = {kWhite, kWhite, kWhite, kWhite};
    const D3DXVECTOR3 one3[1] = {D3DXVECTOR3(10, 10, 0)};
    BeginFrame();
    for (float width : {1.0f, 5.0f}) {
        m_pAPI->DrawPolyline(nullptr, 4, kWhite, true, width);
        m_pAPI->DrawPolyline(one, 0, kWhite, true, width);
        m_pAPI->DrawPolyline(one, 1, kWhite, true, width);
        m_pAPI->DrawPolyline(one, -5, kWhite, true, width);
        m_pAPI->DrawColoredPolyline(one3, 1, colors, true, width);
        m_pAPI->DrawColoredPolyline(one3, 1, nullptr, true, width);
        // Segments of no length have no direction: no normal, nothing drawn.
        m_pAPI->DrawPolyline(same, 3, kWhite, true, width);
        // Non-finite ends and lengths beyond float range: those segments go.
        m_pAPI->DrawPolyline(poisoned, 4, kWhite, true, width);
        m_pAPI->DrawPolyline(overflowing, 2, kWhite, false, width);
    }
    for (float width : {nan, inf, -2.0f})
        m_pAPI->DrawPolyline(same, 3, kWhite, false, width);
    // One bad point takes only its own segments with it.
    const D3DXVECTOR2 holed[4] = {D3DXVECTOR2(10, 44), D3DXVECTOR2(30, 44), D3DXVECTOR2(nan, nan), D3DXVECTOR2(50, 44)};
    m_pAPI->DrawPolyline(holed, 4, kWhite, false, 1.0f);
    m_pAPI->DrawTriangle(D3DXVECTOR2(nan, 0), true, D3DXVECTOR2(50, 50), true, D3DXVECTOR2(0, 50), true, kWhite);
    m_pAPI->DrawTriangle(D3DXVECTOR2(5, 5), true, D3DXVECTOR2(5, 5), true, D3DXVECTOR2(5, 5), true, kWhite);
    // Integer extremes stay defined; the device clips what lies outside the view.
    m_pAPI->FillRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX, kWhite);
    m_pAPI->DrawSegment(INT_MIN, INT_MIN, INT_MIN, INT_MAX, kWhite);
    m_pAPI->SetOrigin(CPoint(INT_MAX, INT_MAX));
    m_pAPI->FillRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX, kWhite);
    m_pAPI->FillTriangle(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, kWhite);
    m_pAPI->SetOrigin(CPoint(0, 0));
    // A huge but finite segment still draws the part in view.
    const D3DXVECTOR2 far[2] = {D3DXVECTOR2(10, 50), D3DXVECTOR2(1e18f, 50)};
    m_pAPI->DrawPolyline(far, 2, kWhite, false, 1.0f);
    // And the device draws as before.
    m_pAPI->FillRect(80, 5, 85, 10, 0xFF00FF00);
    EXPECT_EQ(PendingCount(), 0u);
    const CPicture picture = EndFrame();

    // None of the poisoned line's segments has two finite ends: nothing of it. What shows
    // is the rectangle, the holed line's first segment and the far line across the view.
    EXPECT_EQ(picture.CountNot(kBlack, 0, 0, kWidth, 44), 6 * 6);
    EXPECT_EQ(picture.At(82, 7), 0x00FF00u);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 44, kWidth, 45), 20);
    EXPECT_NEAR(picture.Channel(29, 44, 0), 248, 1);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 45, kWidth, 50), 0);
    for (int x = 10; x < kWidth; ++x)
        EXPECT_NEAR(picture.Channel(x, 50, 0), 248, 1) << x;
    EXPECT_EQ(picture.CountNot(kBlack, 0, 51, kWidth, kHeight), 0);
}

} // namespace
} // namespace rendertest
