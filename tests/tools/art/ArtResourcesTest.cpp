// The compiled-in art: every resource with its size and format, the font strip's layout,
// the pieces that must line up with the skin.
#include "tests/tools/art/ArtTestSupport.h"

#include <cstring>
#include <set>

using namespace artgen;
using arttest::Resource;

namespace {

struct Expected {
    int id;
    int width, height, bitsPerPixel;
};

const Expected kExpected[] = {
    {skin::IDB_SKIN, 530, 356, 24},     {skin::IDB_VIEWMASK, 318, 198, 24},      {skin::IDB_WINDOWMASK, 530, 356, 24}, {skin::IDB_BUTTONS_PRESSED, 140, 38, 24},
    {skin::IDB_BUTTONS_HOVER, 140, 38, 24}, {skin::IDB_METER, 25, 71, 24},      {skin::IDB_EYES_CLOSED, 13, 7, 24},    {skin::IDB_BUBBLE, 13, 19, 24},
    {skin::IDB_FONT, 336, 7, 8},    {skin::IDB_KNOB, 10, 8, 24},
};

TEST(ArtResources, EveryBitmapHasItsSizeAndFormat)
{
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.id);
        const std::vector<std::uint8_t> bytes = arttest::ResourceBytes(e.id);
        ASSERT_GE(bytes.size(), 54u);
        // BITMAPFILEHEADER + 40-byte BITMAPINFOHEADER, bottom-up rows, uncompressed.
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(bytes[14], 40);
        const CArtBitmap bitmap = Resource(e.id);
        EXPECT_EQ(bitmap.Width(), e.width);
        EXPECT_EQ(bitmap.Height(), e.height);
        EXPECT_EQ(bitmap.BitsPerPixel(), e.bitsPerPixel);
    }
}

TEST(ArtResources, FontStripHasFortyEightGlyphsBetweenBlueSeparators)
{
    const CArtBitmap strip = Resource(skin::IDB_FONT);
    ASSERT_EQ(strip.Palette().size(), 3u);
    EXPECT_EQ(strip.Palette()[0], 0xFF00FFu);
    EXPECT_EQ(strip.Palette()[1], 0x0000FFu);
    EXPECT_EQ(strip.Palette()[2], 0x000000u);

    std::vector<int> separators;
    for (int x = 0; x < strip.Width(); ++x)
        if (strip.Pixel(x, 0) == 0x0000FF)
            separators.push_back(x);
    ASSERT_EQ(separators.size(), 47u);
    EXPECT_EQ(std::strlen(skin::FONT_CHARSET), separators.size() + 1);

    // Separators only in row 0; every index one of the three; every glyph inked and
    // no two glyphs identical (a shifted table would draw the wrong letters).
    std::set<std::vector<std::uint8_t>> shapes;
    int start = 0;
    for (std::size_t g = 0; g <= separators.size(); ++g) {
        const int end = g < separators.size() ? separators[g] : strip.Width();
        SCOPED_TRACE(skin::FONT_CHARSET[g]);
        EXPECT_GT(end - start, 1);
        std::vector<std::uint8_t> shape;
        int ink = 0;
        for (int y = 0; y < strip.Height(); ++y)
            for (int x = start; x < end; ++x) {
                const std::uint8_t index = strip.Index(x, y);
                EXPECT_TRUE(index == 0 || index == 2) << "x " << x << " y " << y;
                ink += index == 2;
                shape.push_back(index);
            }
        EXPECT_GT(ink, 0);
        EXPECT_TRUE(shapes.insert(shape).second) << "duplicate glyph";
        start = end + 1;
    }
    for (int x : separators)
        for (int y = 1; y < strip.Height(); ++y)
            EXPECT_EQ(strip.Index(x, y), 0) << "separator column " << x << " row " << y;
}

// Pieces copied over the skin must match it outside what they change, or every blink,
// meter update and button hover would leave a seam.
TEST(ArtResources, PiecesLineUpWithTheSkin)
{
    const CArtBitmap skin = Resource(skin::IDB_SKIN);
    auto differing = [&](const CArtBitmap& piece, int left, int top, auto counts) {
        int n = 0;
        for (int y = 0; y < piece.Height(); ++y)
            for (int x = 0; x < piece.Width(); ++x)
                if (counts(x, y) && piece.Pixel(x, y) != skin.Pixel(left + x, top + y))
                    ++n;
        return n;
    };
    auto inButton = [](int x, int y) {
        for (const skin::CBox& b : skin::kButtons)
            if (x >= b.left && x < b.right && y >= b.top && y < b.bottom)
                return true;
        return false;
    };
    for (int id : {skin::IDB_BUTTONS_HOVER, skin::IDB_BUTTONS_PRESSED}) {
        SCOPED_TRACE(id);
        const CArtBitmap strip = Resource(id);
        EXPECT_EQ(differing(strip, skin::STRIP_LEFT, skin::STRIP_TOP, [&](int x, int y) { return !inButton(x + skin::STRIP_LEFT, y + skin::STRIP_TOP); }), 0);
        for (const skin::CBox& b : skin::kButtons) {
            int changed = 0;
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x)
                    changed += strip.Pixel(x - skin::STRIP_LEFT, y - skin::STRIP_TOP) != skin.Pixel(x, y);
            EXPECT_GT(changed, 30) << "button at " << b.left << "," << b.top << " looks the same as on the skin";
        }
    }

    // The meter's restores cover columns 0..23 only (two halves of 12): column 24 shows
    // the bitmap for good, so it must be the skin's.
    const CArtBitmap meter = Resource(skin::IDB_METER);
    EXPECT_EQ(differing(meter, skin::METER_LEFT, skin::METER_TOP, [](int x, int) { return x == skin::METER_WIDTH - 1; }), 0);
    for (int half = 0; half < 2; ++half)
        EXPECT_GT(differing(meter, skin::METER_LEFT, skin::METER_TOP, [&](int x, int) { return x / 12 == half && x < 24; }), 300) << "bar " << half;

    const CArtBitmap eyes = Resource(skin::IDB_EYES_CLOSED);
    EXPECT_GT(differing(eyes, skin::EYES_LEFT, skin::EYES_TOP, [](int, int) { return true; }), 6);
}

TEST(ArtResources, TransparentKeysFrameThePieces)
{
    const CArtBitmap bubble = Resource(skin::IDB_BUBBLE);
    // Body corners are outside the rounded caps; the body's middle is opaque, and every
    // middle column is the same so that stretching them shows no seam.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{12, 0}, std::pair{0, 12}, std::pair{12, 12}})
        EXPECT_EQ(bubble.Pixel(x, y), 0u) << x << "," << y;
    for (int y = 0; y <= 12; ++y) {
        for (int x = 4; x <= 8; ++x)
            EXPECT_EQ(bubble.Pixel(x, y), bubble.Pixel(4, y)) << x << "," << y;
        EXPECT_NE(bubble.Pixel(6, y), 0u) << "row " << y;
    }
    int tail = 0;
    for (int y = 13; y < 19; ++y)
        for (int x = 0; x < 13; ++x) {
            const bool opaque = bubble.Pixel(x, y) != 0;
            if (x < 3 || x > 9) {
                EXPECT_FALSE(opaque) << "tail pixel outside x 3..9 at " << x << "," << y;
            }
            tail += opaque;
        }
    EXPECT_GT(tail, 8);

    const CArtBitmap knob = Resource(skin::IDB_KNOB);
    EXPECT_EQ(knob.Pixel(0, 0), 0xFF00FFu);
    EXPECT_EQ(knob.Pixel(9, 0), 0xFF00FFu);
    EXPECT_NE(knob.Pixel(5, 3), 0xFF00FFu);
    EXPECT_NE(knob.Pixel(5, 6), 0xFF00FFu);
}

} // namespace
