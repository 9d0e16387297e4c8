// CBitmapFont: glyph tables from strips, measuring, and drawing checked pixel by pixel.
#include "disk/skin/BitmapFont.h"

#include "tests/platform/win32/GdiTestSupport.h"
#include "win32/Resources.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Strip rows: '.' key (entry 0), '|' separator (entry 1), '#' ink (entry 2).
void RegisterStrip(int id, const std::vector<std::string>& rows)
{
    // When the outer vector grows it moves the inner ones, and a moved vector keeps its buffer, so
    // the pointers registered earlier stay valid.
    static std::vector<std::vector<std::uint8_t>> files; // resources keep pointing here
    // RGBQUAD lists blue, green, red: the key is magenta, the separator pure blue and the ink
    // black.
    const std::vector<RGBQUAD> palette = {{255, 0, 255, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}};
    // The width comes from the first row, so there must be at least one row and no later row may
    // be shorter.
    files.push_back(MakeBmp(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 8, false, palette,
                            [&](int x, int y) -> std::uint32_t {
                                char c = rows[y][x];
                                return c == '#' ? 2 : c == '|' ? 1 : 0;
                            }));
    Win32Resource resource{id, files.back().data(), files.back().size()};
    Win32RegisterResources(&resource, 1);
}

// Glyphs a (3 wide), b (2 wide), c (4 wide), 3 rows high.
const std::vector<std::string> kStrip = {
    "#.#|##|#..#",
    ".#...#..##.",
    "###.#..#..#",
};
constexpr int kStripId = 31001;
constexpr int kDiskFontId = 117;
// 26 letters, 10 digits and 12 signs make 48 characters. A character's position here is the index
// of its glyph in the strip, so the order matters.
const char* const kDiskCharset = "abcdefghijklmnopqrstuvwxyz1234567890!?/-+:,.\"'()";

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Each test gets a fresh font with the three-glyph strip and the charset "abc", so spacing, flags
// and ink colour set by one test do not reach the next.
class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStrip(kStripId, kStrip);
        ASSERT_TRUE(m_font.LoadStrip(kStripId));
        m_font.SetCharset("abc");
    }
    CBitmapFont m_font;
};

// The canvas as text: '.' for white, '#' for `ink`, '?' for anything else.
std::vector<std::string> Picture(const TestCanvas& canvas, COLORREF ink)
{
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.height; ++y) {
        std::string row;
        for (int x = 0; x < canvas.width; ++x) {
            COLORREF c = GetPixel(canvas.dc, x, y);
            // White is tested first. A '?' gives away a stray key or separator pixel, or a blended
            // colour, that a plain ink test would miss.
            row += c == kWhite ? '.' : c == ink ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A white picture with the strip's glyphs (by index) set with their left column at x
// and their bottom on line y.
std::vector<std::string> Expected(int width, int height, const std::vector<std::pair<int, int>>& glyphs, int y)
{
    // Read off kStrip: a fills columns 0 to 2, its separator is column 3, b starts at 4, the next
    // separator is column 6 and c starts at 7.
    const int offsets[] = {0, 4, 7};
    const int widths[] = {3, 2, 4};
    std::vector<std::string> rows(height, std::string(width, '.'));
    for (auto [glyph, x] : glyphs) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < widths[glyph]; ++column) {
                // The line y itself stays free of ink: with y = 8 the three rows land on 5, 6 and
                // 7.
                int px = x + column, py = y - 3 + row;
                if (kStrip[row][offsets[glyph] + column] == '#' && px >= 0 && px < width && py >= 0 && py < height)
                    rows[py][px] = '#';
            }
        }
    }
    return rows;
}

TEST_F(BitmapFontTest, SeparatorsOfTheFirstRowCutTheGlyphs)
{
    // A strip has one glyph more than its first row has separators, so a separator at either edge
    // gives a glyph of width 0. In "##|" the second glyph starts at column 3, just past the end of
    // the strip.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> widths;
        std::vector<int> offsets;
    } strips[] = {
        {"three glyphs", kStrip, {3, 2, 4}, {0, 4, 7}},
        {"no separator", {"#.#.#", ".#.#."}, {5}, {0}},
        {"separator last", {"##|", "#.."}, {2, 0}, {0, 3}},
        {"separator first", {"|##", ".#."}, {0, 2}, {0, 1}},
        {"blue below the first row is ink", {"#.#", "|||"}, {3}, {0}},
    };
    int id = 31100;
    for (const auto& s : strips) {
        SCOPED_TRACE(s.name);
        // The ids run from 31101 upwards, so each strip has its own and none replaces the
        // fixture's.
        RegisterStrip(++id, s.rows);
        CBitmapFont font;
        ASSERT_TRUE(font.LoadStrip(id));
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // widths by the font's own glyph count.
        ASSERT_EQ(font.GlyphCount(), static_cast<int>(s.widths.size()));
        for (int i = 0; i < font.GlyphCount(); ++i) {
            EXPECT_EQ(font.GlyphWidth(i), s.widths[i]) << i;
            EXPECT_EQ(font.GlyphOffset(i), s.offsets[i]) << i;
        }
        EXPECT_EQ(font.GlyphHeight(), static_cast<int>(s.rows.size()));
    }
}

TEST_F(BitmapFontTest, TheDisksStripHasFortyEightGlyphsForItsCharset)
{
    CBitmapFont font;
    ASSERT_TRUE(font.LoadStrip(kDiskFontId));
    font.SetCharset(kDiskCharset);
    font.SetLowerCase(true);
    EXPECT_EQ(font.Strip().Width(), 336);
    EXPECT_EQ(font.GlyphHeight(), 7);
    EXPECT_EQ(font.Strip().Info().bmBitsPixel, 8);
    ASSERT_EQ(font.GlyphCount(), 48);
    EXPECT_EQ(font.Charset().GetLength(), 48);
    int total = 0;
    for (int i = 0; i < font.GlyphCount(); ++i) {
        EXPECT_GT(font.GlyphWidth(i), 0) << i;
        // The next glyph starts one column after the separator; in the small strip, a at 0 with
        // width 3 puts b at 0 + 3 + 1 = 4.
        if (i > 0) {
            EXPECT_EQ(font.GlyphOffset(i), font.GlyphOffset(i - 1) + font.GlyphWidth(i - 1) + 1) << i;
        }
        total += font.GlyphWidth(i);
    }
    EXPECT_EQ(total + 47, 336) << "the glyphs and 47 separators fill the strip";
    EXPECT_EQ(font.GlyphIndex('a'), 0);
    // The capital is found only because the lower-case flag is set; z is the 26th character.
    EXPECT_EQ(font.GlyphIndex('Z'), 25);
    EXPECT_EQ(font.GlyphIndex('('), 46);
    EXPECT_EQ(font.GlyphIndex(')'), 47);
    EXPECT_EQ(font.GlyphIndex('#'), -1);
    EXPECT_EQ(font.GlyphIndex('_'), -1);
    EXPECT_EQ(font.TextWidth("ab"), font.GlyphWidth(0) + font.GlyphWidth(1));
}

TEST_F(BitmapFontTest, MeasuringCountsGlyphsBlanksAndSpacing)
{
    // The width is the sum of glyphs and blanks plus the spacing times one less than their number.
    // "a b" with spacing 1 gives 3 + 5 + 2 + 2 = 12. The empty text is not special: with spacing 2
    // it gives 2 * (0 - 1) = -2.
    const struct {
        const char* text;
        int spacing;
        int spaceWidth;
        bool lowerCase;
        int width;
    } cases[] = {
        {"", 0, 5, false, 0},
        {"", 2, 5, false, -2},
        {"a", 0, 5, false, 3},
        {"ab", 0, 5, false, 5},
        {"a b", 0, 5, false, 10},
        {"a b", 1, 5, false, 12},
        {"a b", 0, 8, false, 13},
        {" ", 0, 5, false, 5},
        {"a#b_", 0, 5, false, 5},      // characters outside the charset are not measured
        {"AB", 0, 5, false, 0},        // nor are capitals without the lower-case flag
        {"AB", 0, 5, true, 5},
        {"abc", 3, 5, false, 3 + 2 + 4 + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" spacing " + std::to_string(c.spacing));
        m_font.SetSpacing(c.spacing);
        m_font.SetSpaceWidth(c.spaceWidth);
        m_font.SetLowerCase(c.lowerCase);
        EXPECT_EQ(m_font.TextWidth(c.text), c.width);
    }
    // The spacing of 3 from the last row is still set, so a text without characters measures 3 *
    // (0 - 1) = -3.
    EXPECT_EQ(m_font.TextWidth(static_cast<const char*>(nullptr)), -3) << "null is the empty text";
}

TEST_F(BitmapFontTest, CharsetIsAppendedAndLookedUpByFirstOccurrence)
{
    // A font of its own, because the fixture's already has a charset and further calls would only
    // add to it.
    CBitmapFont font;
    ASSERT_TRUE(font.LoadStrip(kStripId));
    EXPECT_EQ(font.GlyphIndex('a'), -1) << "no charset yet";
    font.SetCharset("ab");
    font.SetCharset("a");
    font.SetCharset("cd");
    EXPECT_STREQ(font.Charset().c_str(), "abacd");
    EXPECT_EQ(font.GlyphIndex('a'), 0);
    EXPECT_EQ(font.GlyphIndex('b'), 1);
    EXPECT_EQ(font.GlyphIndex('c'), -1) << "position 3: beyond the strip's three glyphs";
    EXPECT_EQ(font.GlyphIndex('A'), -1);
    font.SetLowerCase(true);
    EXPECT_EQ(font.GlyphIndex('A'), 0);
    // The terminator that ends the charset must not count as one of its characters.
    EXPECT_EQ(font.GlyphIndex('\0'), -1);
}

TEST_F(BitmapFontTest, DrawStringPlacesGlyphBottomsOnTheLineAndHonoursItsFlags)
{
    // "ab" is 5 wide (7 with spacing 2), glyphs 3 high.
    const struct {
        // Bit 0 centres the text across x and bit 2 centres it on y; the halves are rounded down,
        // so 5 / 2 moves it left by 2 and 3 / 2 moves it down by 1.
        DWORD flags;
        int spacing;
        int left;   // where the first glyph lands
        int bottom; // the line the bottoms stand on
    } cases[] = {
        {0, 0, 10, 8},
        {1, 0, 8, 8},  // centred: 10 - 5 / 2
        {4, 0, 10, 9}, // vertically centred: 8 + 3 / 2
        {5, 0, 8, 9},
        {2, 0, 10, 8}, // bit 1 means nothing
        {1, 2, 7, 8},  // 10 - 7 / 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " spacing " + std::to_string(c.spacing));
        TestCanvas canvas(24, 12);
        canvas.Fill(kWhite);
        m_font.SetSpacing(c.spacing);
        // The colour is given as 0xRRGGBB, while a COLORREF has red in its low byte, hence
        // RGB(255, 0, 0) in the comparison.
        m_font.DrawString(canvas.dc, 10, 8, "ab", 0xFF0000, c.flags);
        // b follows a's three columns and the spacing: in the last row, 7 + 3 + 2 = 12.
        EXPECT_EQ(Picture(canvas, RGB(255, 0, 0)),
                  Expected(24, 12, {{0, c.left}, {1, c.left + 3 + c.spacing}}, c.bottom));
    }
}

TEST_F(BitmapFontTest, DrawStringSkipsUnknownCharactersAndAdvancesOverBlanks)
{
    TestCanvas canvas(32, 6);
    canvas.Fill(kWhite);
    m_font.SetLowerCase(true);
    m_font.DrawString(canvas.dc, 1, 5, "A b#c_", 0x123456, 0);
    // a at 1; blank +5 -> 9; b at 9; '#' skipped; c at 11; '_' skipped.
    EXPECT_EQ(Picture(canvas, RGB(0x12, 0x34, 0x56)), Expected(32, 6, {{0, 1}, {1, 9}, {2, 11}}, 5));

    // Recolouring touches the ink entry only.
    RGBQUAD entries[3];
    // Drawing sets the ink by rewriting the strip's own colour table, and the last colour stays
    // there afterwards. The key and separator entries must survive, or later draws would lose
    // their transparency.
    ASSERT_EQ(GetDIBColorTable(m_font.Strip().GetDC(), 0, 3, entries), 3u);
    EXPECT_EQ(entries[0].rgbRed, 255);
    EXPECT_EQ(entries[0].rgbGreen, 0);
    EXPECT_EQ(entries[0].rgbBlue, 255);
    EXPECT_EQ(entries[1].rgbBlue, 255);
    EXPECT_EQ(entries[1].rgbRed, 0);
    EXPECT_EQ(entries[2].rgbRed, 0x12);
    EXPECT_EQ(entries[2].rgbGreen, 0x34);
    EXPECT_EQ(entries[2].rgbBlue, 0x56);
}

TEST_F(BitmapFontTest, DrawGlyphBlitsOneCharacterTransparently)
{
    TestCanvas canvas(10, 6);
    canvas.Fill(kWhite);
    m_font.DrawGlyph(canvas.dc, 2, 4, 'c', 0xFF000000 | 0x00FF00); // the top byte is ignored
    // Neither the blank nor a letter outside the charset may leave a pixel.
    m_font.DrawGlyph(canvas.dc, 0, 4, ' ', 0x00FF00);
    m_font.DrawGlyph(canvas.dc, 0, 4, 'z', 0x00FF00);
    EXPECT_EQ(Picture(canvas, RGB(0, 255, 0)), Expected(10, 6, {{2, 2}}, 4));
}

TEST_F(BitmapFontTest, DrawClippedStaysInsideItsRangeAndMatchesTheUnclippedText)
{
    const CRect range(12, 0, 20, 6); // columns 12..19, bottoms on line 6
    m_font.SetSpacing(1);
    // The offset is how far the text has scrolled left. "abc a" is 21 wide with spacing 1: at -9
    // it starts at column 21, right of the range, and at 30 it covers -18 to 2, left of it. Both
    // ends must therefore draw nothing, and the values between cut glyphs at either edge.
    for (int offset : {-9, -5, -1, 0, 1, 2, 3, 5, 7, 12, 30}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        TestCanvas clipped(32, 8);
        clipped.Fill(kWhite);
        m_font.DrawClipped(clipped.dc, range, offset, "abc a", 0xFF0000);
        TestCanvas reference(32, 8);
        reference.Fill(kWhite);
        // The reference is the same text drawn whole from the matching start and then wiped
        // outside the range, so a glyph that is cut correctly but placed wrongly fails too.
        m_font.DrawString(reference.dc, range.left - offset, range.bottom, "abc a", 0xFF0000, 0);
        std::vector<std::string> expected = Picture(reference, RGB(255, 0, 0));
        for (std::string& row : expected)
            for (int x = 0; x < 32; ++x)
                if (x < range.left || x >= range.right)
                    row[x] = '.';
        EXPECT_EQ(Picture(clipped, RGB(255, 0, 0)), expected);
    }

    // A glyph wider than the range is cut on both sides.
    TestCanvas narrow(12, 4);
    narrow.Fill(kWhite);
    // c starts at 5 - 1 = 4 and covers columns 4 to 7, of which only column 5 may show. Its second
    // column has ink in the middle row alone, so a single pixel is left.
    m_font.DrawClipped(narrow.dc, CRect(5, 0, 6, 3), 1, "c", 0xFF0000);
    std::vector<std::string> expected = Expected(12, 4, {{2, 4}}, 3);
    for (std::string& row : expected)
        for (int x = 0; x < 12; ++x)
            if (x != 5)
                row[x] = '.';
    EXPECT_EQ(Picture(narrow, RGB(255, 0, 0)), expected);
}

TEST_F(BitmapFontTest, TheDisksFontDrawsInsideItsMeasuredBox)
{
    CBitmapFont font;
    ASSERT_TRUE(font.LoadStrip(kDiskFontId));
    font.SetCharset(kDiskCharset);
    font.SetLowerCase(true);
    TestCanvas canvas(200, 20);
    canvas.Fill(kWhite);
    const char* title = "thornwick - velmor";
    const int width = font.TextWidth(title);
    font.DrawString(canvas.dc, 100, 10, title, 0x1B4934, CBitmapFont::DRAW_CENTERED | CBitmapFont::DRAW_VCENTERED);
    // The box uses the same integer halves as the drawing: the bottom is 10 + 3 = 13, so ink may
    // stand on rows 6 to 12.
    const int left = 100 - width / 2;
    const int bottom = 10 + 7 / 2;
    int inked = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 200; ++x) {
            COLORREF c = GetPixel(canvas.dc, x, y);
            if (c == kWhite)
                continue;
            // The exact colour is expected, so smoothed edges would fail.
            EXPECT_EQ(c, RGB(0x1B, 0x49, 0x34)) << x << "," << y;
            EXPECT_TRUE(x >= left && x < left + width && y >= bottom - 7 && y < bottom) << x << "," << y;
            ++inked;
        }
    }
    // Without this count a font that draws nothing would pass the loop above.
    EXPECT_GT(inked, 50) << "every letter has ink";
}

TEST_F(BitmapFontTest, AMissingStripMeansNoGlyphsAndNoDrawing)
{
    CBitmapFont font;
    EXPECT_FALSE(font.LoadStrip(4242));
    font.SetCharset("abc");
    EXPECT_EQ(font.GlyphCount(), 0);
    EXPECT_EQ(font.GlyphIndex('a'), -1);
    // The letters have no glyphs and add nothing; what remains is the blank at its default width
    // of 5, with no spacing.
    EXPECT_EQ(font.TextWidth("a b"), 5);
    TestCanvas canvas(8, 8);
    canvas.Fill(kWhite);
    // Both centring bits are set, so the measuring also runs on a font without glyphs.
    font.DrawString(canvas.dc, 4, 4, "abc", 0, 5);
    font.DrawGlyph(canvas.dc, 0, 4, 'a', 0);
    font.DrawClipped(canvas.dc, CRect(0, 0, 8, 8), 0, "abc", 0);
    for (const std::string& row : Picture(canvas, 0))
        EXPECT_EQ(row, "........");

    // Loading a real strip after a failed one works, and loading again starts afresh.
    ASSERT_TRUE(font.LoadStrip(kStripId));
    // If the second load added to the tables instead of replacing them, the count would be 6.
    ASSERT_TRUE(font.LoadStrip(kStripId));
    EXPECT_EQ(font.GlyphCount(), 3);
}

} // namespace
