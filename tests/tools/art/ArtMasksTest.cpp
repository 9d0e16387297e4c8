// The masks against the layout: everything the disk draws or hit-tests lies inside the
// window's shape, and the view's shape is a rounded opening inside it.
#include "tests/tools/art/ArtTestSupport.h"

using namespace artgen;
using arttest::Inside;
using arttest::Resource;

namespace {

struct Area {
    const char* name;
    skin::CBox box; // right and bottom inclusive, as the hit tests count them
};

TEST(ArtMasks, EveryDrawnAndClickedAreaIsInsideTheWindow)
{
    const CArtBitmap mask = Resource(skin::IDB_WINDOWMASK);
    std::vector<Area> areas = {
        {"title", skin::kTitleText},
        {"version", skin::kVersionText},
        {"bubble", skin::kBubble},
        {"time", skin::kTimeText},
        {"eyes", {skin::EYES_LEFT, skin::EYES_TOP, skin::EYES_LEFT + skin::EYES_WIDTH, skin::EYES_TOP + skin::EYES_HEIGHT}},
        {"meter", {skin::METER_LEFT, skin::METER_TOP, skin::METER_LEFT + skin::METER_WIDTH, skin::METER_TOP + skin::METER_HEIGHT}},
        {"scroller", skin::kScroller},
        {"button strip", {skin::STRIP_LEFT, skin::STRIP_TOP, skin::STRIP_LEFT + skin::STRIP_WIDTH, skin::STRIP_TOP + skin::STRIP_HEIGHT}},
        {"volume slider", skin::kVolumeSlider},
        // The knob at full volume reaches 10 pixels past the slider's last position.
        {"knob", {skin::kVolumeSlider.right - 10, skin::kVolumeSlider.top, skin::kVolumeSlider.right, skin::kVolumeSlider.top + skin::KNOB_HEIGHT}},
    };
    for (const skin::CBox& b : skin::kButtons)
        areas.push_back({"button", b});
    for (const Area& area : areas)
        for (int y = area.box.top; y <= area.box.bottom; ++y)
            for (int x = area.box.left; x <= area.box.right; ++x)
                ASSERT_TRUE(Inside(mask, x, y)) << area.name << " pixel " << x << "," << y << " is outside the window";
}

TEST(ArtMasks, TheWindowIsIrregularAndTouchesEverySide)
{
    const CArtBitmap mask = Resource(skin::IDB_WINDOWMASK);
    int inside = 0;
    bool top = false, bottom = false, left = false, right = false;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            const std::uint32_t c = mask.Pixel(x, y);
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << "mask pixel neither black nor white at " << x << "," << y;
            if (c == 0xFFFFFF)
                continue;
            ++inside;
            top |= y < 8;
            bottom |= y == mask.Height() - 1;
            left |= x < 30;
            right |= x > 515;
        }
    EXPECT_TRUE(top && bottom && left && right);
    // Neither a rectangle nor a sliver: corners are cut, most of the area is window.
    EXPECT_FALSE(Inside(mask, 0, 0));
    EXPECT_FALSE(Inside(mask, 529, 0));
    EXPECT_FALSE(Inside(mask, 0, 355) && Inside(mask, 529, 355));
    EXPECT_GT(inside, mask.Width() * mask.Height() / 2);
    EXPECT_LT(inside, mask.Width() * mask.Height() * 9 / 10);
}

TEST(ArtMasks, TheViewOpeningIsRoundedAndInsideTheWindow)
{
    const CArtBitmap view = Resource(skin::IDB_VIEWMASK);
    const CArtBitmap window = Resource(skin::IDB_WINDOWMASK);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{317, 0}, std::pair{0, 197}, std::pair{317, 197}, std::pair{3, 3}, std::pair{314, 194}})
        EXPECT_FALSE(Inside(view, x, y)) << "corner " << x << "," << y;
    EXPECT_TRUE(Inside(view, 159, 99));
    EXPECT_TRUE(Inside(view, 159, 190));
    EXPECT_TRUE(Inside(view, 10, 99));
    EXPECT_TRUE(Inside(view, 307, 99));
    int opening = 0;
    for (int y = 0; y < view.Height(); ++y)
        for (int x = 0; x < view.Width(); ++x)
            if (Inside(view, x, y)) {
                ++opening;
                ASSERT_TRUE(Inside(window, x + skin::VIEW_LEFT, y + skin::VIEW_TOP)) << "view pixel " << x << "," << y << " outside the window";
            }
    EXPECT_GT(opening, view.Width() * view.Height() * 8 / 10);
    // The hedgehog sits on the hole's rim in front of the view: the opening is cut
    // around its body, which would otherwise be hidden under the 3D picture.
    EXPECT_FALSE(Inside(view, skin::EYES_LEFT + 7 - skin::VIEW_LEFT, 1));
    EXPECT_TRUE(Inside(view, skin::EYES_LEFT + 7 - skin::VIEW_LEFT, 8));
}

} // namespace
