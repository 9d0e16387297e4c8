// disktool art preview: the PNG shows the window drawn by the disk's own classes: lettering
// where CBitmapFont puts it, the view's area black, the skin showing through elsewhere,
// the background outside the window's mask, every pixel enlarged by the scale.
#include "tests/tools/art/ArtTestSupport.h"

#include "disk/skin/BitmapFont.h"
#include "disk/skin/SkinLayout.h"
#include "tools/artgen/Preview.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Used for the command line, the expected size and the lookups alike. It must stay above 1 for the
// enlargement test to prove anything.
constexpr int kScale = 2;

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes through libpng's simplified API. The size is filled in last, so any failure returns a 0
// by 0 picture, which SetUp rejects.
DecodedPng ReadPng(const fs::path& path)
{
    DecodedPng out;
    png_image image{};
    // libpng refuses the read if the version is not set beforehand.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    // Asking for RGBA makes libpng convert whatever the file stores to four bytes per pixel. It
    // has to be set before PNG_IMAGE_SIZE, which computes the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first, which is the layout At relies
    // on.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba = std::move(pixels);
    return out;
}

class ArtPreview : public ::testing::Test {
protected:
    // The command runs once and the tests share its decoded picture, which they only read. Its
    // results are stored here and asserted in SetUp, so a failed run is reported by each test.
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("art-preview-test-" + std::to_string(::getpid()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir);
        const fs::path png = s_dir / "preview.png";
        const std::string command = std::string(DISKTOOL_PATH) + " art preview " + png.string() + " --scale " +
                                    std::to_string(kScale) + " 2>/dev/null";
        const int status = std::system(command.c_str());
        s_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        s_png = ReadPng(png);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // A failed assertion here skips the test body, so At never indexes an empty or undersized
    // buffer.
    void SetUp() override
    {
        ASSERT_EQ(s_status, 0);
        ASSERT_EQ(s_png.width, 530 * kScale);
        ASSERT_EQ(s_png.height, 356 * kScale);
    }

    // The window pixel (x, y) as 0xRRGGBB; its alpha must be opaque.
    static std::uint32_t At(int x, int y)
    {
        // Reads the top left pixel of the enlarged block. For window pixel (3, 1) at scale 2 the
        // picture is 1060 wide, so the index is (2 * 1060 + 6) * 4 = 8504. The block's other
        // pixels are left to EveryPixelIsEnlargedByTheScale.
        const std::size_t i = (static_cast<std::size_t>(y * kScale) * static_cast<std::size_t>(s_png.width) +
                               static_cast<std::size_t>(x * kScale)) * 4;
        EXPECT_EQ(s_png.rgba[i + 3], 255) << x << ", " << y;
        return static_cast<std::uint32_t>(s_png.rgba[i]) << 16 | static_cast<std::uint32_t>(s_png.rgba[i + 1]) << 8 |
               s_png.rgba[i + 2];
    }

    // The pixels a centred, vertically centred string of the disk's font covers, found
    // with a font of our own loaded as the disk loads it.
    static std::vector<std::pair<int, int>> InkOf(const char* text, int x, int y)
    {
        CBitmapFont font;
        EXPECT_TRUE(font.LoadStrip(skin::IDB_FONT));
        font.SetCharset(skin::FONT_CHARSET);
        font.SetLowerCase(true);
        // Turns the centre into the text's left edge and the row just below its glyphs. With a
        // glyph height of 7, a centre y of 20 becomes 23, and the glyph rows cover 16 to 22.
        x -= font.TextWidth(text) / 2;
        y += font.GlyphHeight() / 2;
        std::vector<std::pair<int, int>> ink;
        for (const char* c = text; *c; ++c) {
            // A space advances the position but adds no ink.
            if (*c == ' ') {
                x += font.GetSpaceWidth() + font.GetSpacing();
                continue;
            }
            const int glyph = font.GlyphIndex(*c);
            // A character outside the charset is skipped without advancing.
            if (glyph < 0)
                continue;
            // Glyphs lie side by side in the strip, so GlyphOffset selects the columns. Whatever
            // is not the magenta key counts as ink.
            for (int row = 0; row < font.GlyphHeight(); ++row)
                for (int column = 0; column < font.GlyphWidth(glyph); ++column)
                    if (GetPixel(font.Strip().GetDC(), font.GlyphOffset(glyph) + column, row) != skin::KEY_MAGENTA)
                        ink.emplace_back(x + column, y - font.GlyphHeight() + row);
            x += font.GlyphWidth(glyph) + font.GetSpacing();
        }
        return ink;
    }

    static fs::path s_dir;
    static int s_status;
    static DecodedPng s_png;
};

fs::path ArtPreview::s_dir;
// Starts as a failure, so SetUp cannot pass unless the command has really run.
int ArtPreview::s_status = -1;
DecodedPng ArtPreview::s_png;

TEST_F(ArtPreview, LettersTitleAndVersionWhereTheFontPutsThem)
{
    struct Case {
        const char* text;
        int x, y;
        std::uint32_t colour;
    };
    const CRect& title = skin::kTitleText;
    const CRect& version = skin::kVersionText;
    // The title is expected one pixel below the middle of its box, the version exactly at the
    // middle.
    const Case cases[] = {
        {"thornwick - velmor", title.left + title.Width() / 2, title.top + title.Height() / 2 + 1, 0xFFFFFF},
        {"v1.3", version.left + version.Width() / 2, version.top + version.Height() / 2, 0x1B4934},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ink = InkOf(c.text, c.x, c.y);
        // With no ink the loop below would pass without checking anything, so more than one pixel
        // per character is required on average.
        EXPECT_GT(ink.size(), std::strlen(c.text));
        for (const auto& [x, y] : ink)
            EXPECT_EQ(At(x, y), c.colour) << x << ", " << y;
    }
}

TEST_F(ArtPreview, ViewIsBlackOutsideIsBackgroundAndTheSkinShowsElsewhere)
{
    const artgen::CArtBitmap skinArt = arttest::Resource(skin::IDB_SKIN);
    const artgen::CArtBitmap windowMask = arttest::Resource(skin::IDB_WINDOWMASK);
    const artgen::CArtBitmap viewMask = arttest::Resource(skin::IDB_VIEWMASK);
    // Everything the preview draws over the skin.
    const CRect drawn[] = {
        skin::kTitleText,
        CRect(skin::kVersionText).Inflated(2),
        CRect(skin::kBubble).Inflated(20),
        skin::kTimeText,
        CRect(skin::kScroller.left - 20, skin::kScroller.top, skin::kScroller.right + 20, skin::kScroller.bottom + 1),
        CRect::BySize(skin::EYES_LEFT, skin::EYES_TOP, 13, 7),
        CRect::BySize(skin::METER_LEFT, skin::METER_TOP, 25, 71),
        CRect::BySize(skin::STRIP_LEFT, skin::STRIP_TOP, 140, 38),
        skin::kVolumeSlider,
    };
    // Counts how many pixels each branch checked, so that a wrong mask cannot empty a branch and
    // let the test pass.
    int outside = 0, view = 0, skinShown = 0;
    // The order of the branches matters: the window mask decides first, then the view, then the
    // bare skin. Pixels inside one of the drawn rectangles fall through unchecked, since their
    // colour depends on more than the skin.
    for (int y = 0; y < 356; ++y)
        for (int x = 0; x < 530; ++x) {
            const std::uint32_t pixel = At(x, y);
            if (!arttest::Inside(windowMask, x, y)) {
                ++outside;
                ASSERT_EQ(pixel, artgen::kPreviewBackground) << x << ", " << y;
            } else if (arttest::Inside(viewMask, x - skin::VIEW_LEFT, y - skin::VIEW_TOP)) {
                // The view mask has its own origin, hence the subtraction in the condition. Window
                // pixels left of or above the view give negative coordinates, which Inside answers
                // with false.
                ++view;
                ASSERT_EQ(pixel, 0x000000u) << x << ", " << y;
            } else if (std::none_of(std::begin(drawn), std::end(drawn), [&](const CRect& r) { return CPoint(x, y).IsInside(r); })) {
                ++skinShown;
                ASSERT_EQ(pixel, skinArt.Pixel(x, y)) << x << ", " << y;
            }
        }
    EXPECT_GT(outside, 1000);
    EXPECT_GT(view, 40000);
    EXPECT_GT(skinShown, 50000);
}

TEST_F(ArtPreview, EveryPixelIsEnlargedByTheScale)
{
    // Both steps are odd, so at scale 2 the samples fall on even and odd rows and columns and
    // reach all four positions within a block.
    for (int y = 0; y < s_png.height; y += 7)
        for (int x = 0; x < s_png.width; x += 5) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(s_png.width) + static_cast<std::size_t>(x)) * 4;
            // Rounds down to the block's top left pixel: for (5, 7) at scale 2 that is (4, 6). All
            // four channels must match it.
            const std::size_t corner = (static_cast<std::size_t>(y - y % kScale) * static_cast<std::size_t>(s_png.width) +
                                        static_cast<std::size_t>(x - x % kScale)) * 4;
            ASSERT_TRUE(std::equal(&s_png.rgba[i], &s_png.rgba[i] + 4, &s_png.rgba[corner])) << x << ", " << y;
        }
}

} // namespace
