// Text on the real device: glyph pages (each glyph once, rows, one upload per DrawText,
// what a full page does), DrawText's pixels, origin and spacing rules, the glyph slots,
// the device quirk's narrower source rectangles, and the same picture from A8 and
// A8R8G8B8 pages.
#include "API2DFixture.h"
#include "ErrorOf.h"

#include "engine/render/GlyphPage.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace rendertest {
namespace {

constexpr std::uint32_t kBlack = 0x000000;

class TextTest : public API2DTest {
protected:
    void SetUp() override
    {
        API2DTest::SetUp();
        if (!std::filesystem::exists(kFontPath))
            GTEST_SKIP() << "no DejaVu Sans (fonts-dejavu-core)";
    }
    FT_UInt Index(CFont& font, char c) { return font.GetGlyphIndex(static_cast<unsigned char>(c)); }
    // Columns with a pixel other than black, in rows [y0, y1).
    static std::set<int> LitColumns(const CPicture& picture, int y0, int y1)
    {
        std::set<int> columns;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.At(x, y) != kBlack)
                    columns.insert(x);
        return columns;
    }
    // Pixels exactly of the colour (glyph texels fully covered).
    static int CountOf(const CPicture& picture, std::uint32_t rgb)
    {
        int count = 0;
        for (std::uint32_t pixel : picture.pixels)
            count += pixel == rgb;
        return count;
    }
    static std::set<int> Shifted(const std::set<int>& columns, int by)
    {
        std::set<int> shifted;
        for (int c : columns)
            shifted.insert(c + by);
        return shifted;
    }
};

TEST_F(TextTest, EachGlyphGoesOntoThePageOnceAndEachDrawTextUploadsAtMostOnce)
{
    ASSERT_TRUE(CreateAPI());
    CFont font;
    OpenFont(font, 16);
    BeginFrame();
    m_pAPI->DrawText(5, 20, "ABABAB", &font, 0xFFFFFFFF, 0, 0);
    CGlyphPage* page = m_pAPI->GetGlyphPage(&font);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(font.m_pAPI, m_pAPI);
    EXPECT_EQ(page->GetGlyphCount(), 2u);
    EXPECT_EQ(page->GetUploadCount(), 1);
    const CGlyphMetrics& a = font.GetGlyphMetrics(Index(font, 'A'));
    const CGlyphMetrics& b = font.GetGlyphMetrics(Index(font, 'B'));
    ASSERT_NE(page->Find(Index(font, 'A')), nullptr);
    ASSERT_NE(page->Find(Index(font, 'B')), nullptr);
    EXPECT_EQ(page->Find(Index(font, 'A'))->x, 0);
    EXPECT_EQ(page->Find(Index(font, 'B'))->x, a.width);
    EXPECT_EQ(page->Find(Index(font, 'B'))->y, 0);
    EXPECT_EQ(page->GetCursorX(), a.width + b.width);
    EXPECT_EQ(page->GetRowHeight(), std::max(a.height, b.height));
    // Nothing new: no upload. One new glyph among old ones: one upload.
    m_pAPI->DrawText(5, 40, "BABA", &font, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(page->GetUploadCount(), 1);
    m_pAPI->DrawText(5, 40, "ABCCC", &font, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(page->GetGlyphCount(), 3u);
    EXPECT_EQ(page->GetUploadCount(), 2);
    // An empty text draws nothing and measures nothing.
    EXPECT_TRUE(m_pAPI->DrawText(7, 9, "", &font, 0xFFFFFFFF, 0, 0) == CRect(7, 9, 7, 9));
    EXPECT_TRUE(m_pAPI->DrawText(7, 9, nullptr, &font, 0xFFFFFFFF, 0, 0) == CRect(7, 9, 7, 9));
    EXPECT_EQ(page->GetUploadCount(), 2);
    EndFrame();
    // No font, or a font never opened, is the caller's mistake, reported.
    CFont closed;
    EXPECT_EQ(ErrorOf([&] { m_pAPI->DrawText(0, 0, "a", nullptr, 0, 0, 0); }),
              "VERIFY(pFont != nullptr && pFont->IsOpen()) failed.");
    EXPECT_EQ(ErrorOf([&] { m_pAPI->DrawText(0, 0, "a", &closed, 0, 0, 0); }),
              "VERIFY(pFont != nullptr && pFont->IsOpen()) failed.");
    EXPECT_EQ(ErrorOf([&] { m_pAPI->BeginGlyphs(&closed); }), "VERIFY(pFont != nullptr && pFont->IsOpen()) failed.");
}

TEST_F(TextTest, AGlyphThatDoesNotFitItsRowStartsOneBelowTheRowsTallestGlyph)
{
    ASSERT_TRUE(CreateAPI());
    CFont font;
    OpenFont(font, 200);
    const std::string text = "MWOQHN";
    BeginFrame();
    m_pAPI->DrawText(0, 200, text.c_str(), &font, 0xFFFFFFFF, 0, 0);
    EndFrame();
    CGlyphPage* page = m_pAPI->GetGlyphPage(&font);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetGlyphCount(), text.size());
    // Glyphs in text order: x grows along a row; the first glyph of the next row sits at
    // x 0 under the tallest glyph of the row before.
    int rowTop = 0, tallest = 0, x = 0, rows = 1;
    for (char c : text) {
        const POINT* corner = page->Find(Index(font, c));
        const CGlyphMetrics& m = font.GetGlyphMetrics(Index(font, c));
        ASSERT_NE(corner, nullptr) << c;
        if (corner->y != rowTop) {
            EXPECT_EQ(corner->x, 0) << c;
            EXPECT_EQ(corner->y, rowTop + tallest) << c;
            EXPECT_GT(x + m.width, CGlyphPage::SIZE) << c << " would have fitted";
            rowTop = corner->y;
            tallest = 0;
            x = 0;
            ++rows;
        }
        EXPECT_EQ(corner->x, x) << c;
        x += m.width;
        tallest = std::max(tallest, m.height);
    }
    EXPECT_EQ(rows, 2) << "the text was chosen to fill one row and start another";
    EXPECT_EQ(page->GetRowY(), rowTop);
}

TEST_F(TextTest, AFullPageStartsOverWithTheTextAtHandAndNothingIsWrittenPastIt)
{
    ASSERT_TRUE(CreateAPI());
    CFont font;
    OpenFont(font, 200);
    BeginFrame();
    m_pAPI->DrawText(0, 200, "MWOQHN", &font, 0xFFFFFFFF, 0, 0);
    CGlyphPage* page = m_pAPI->GetGlyphPage(&font);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetGlyphCount(), 6u);
    const int uploads = page->GetUploadCount();
    // Eight more do not fit beside those six, but do alone: the page starts over once,
    // with one upload.
    const std::string second = "UDGBCEKP";
    m_pAPI->DrawText(0, 200, second.c_str(), &font, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(page->GetGlyphCount(), second.size());
    EXPECT_EQ(page->Find(Index(font, 'M')), nullptr);
    for (char c : second)
        EXPECT_NE(page->Find(Index(font, c)), nullptr) << c;
    EXPECT_EQ(page->GetUploadCount(), uploads + 1);

    // A text whose own glyphs overflow the page: what fits is placed, the rest is left out.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    m_pAPI->DrawText(0, 200, alphabet.c_str(), &font, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(page->GetUploadCount(), uploads + 2);
    ASSERT_GT(page->GetGlyphCount(), 0u);
    ASSERT_LT(page->GetGlyphCount(), alphabet.size());
    std::vector<RECT> placed;
    char missing = 0;
    for (char c : alphabet) {
        const POINT* corner = page->Find(Index(font, c));
        if (!corner) {
            missing = missing ? missing : c;
            continue;
        }
        const CGlyphMetrics& m = font.GetGlyphMetrics(Index(font, c));
        const RECT r{corner->x, corner->y, corner->x + m.width, corner->y + m.height};
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, CGlyphPage::SIZE) << c;
        EXPECT_LE(r.bottom, CGlyphPage::SIZE) << c;
        for (const RECT& other : placed)
            EXPECT_TRUE(r.right <= other.left || other.right <= r.left || r.bottom <= other.top ||
                        other.bottom <= r.top)
                << c << " overlaps";
        placed.push_back(r);
    }
    // A glyph that did not fit then does not fit now either: DrawGlyph starts the page over.
    ASSERT_NE(missing, 0);
    m_pAPI->BeginGlyphs(&font);
    const CGlyphMetrics drawn = m_pAPI->DrawGlyph(&font, 10, 10, Index(font, missing), 0xFFFFFFFF);
    m_pAPI->EndGlyphs(&font);
    EXPECT_EQ(drawn.width, font.GetGlyphMetrics(Index(font, missing)).width);
    EXPECT_EQ(page->GetGlyphCount(), 1u);
    ASSERT_NE(page->Find(Index(font, missing)), nullptr);
    EXPECT_EQ(page->Find(Index(font, missing))->x, 0);
    EXPECT_EQ(page->Find(Index(font, missing))->y, 0);
    EndFrame();

    // A glyph larger than a page never goes onto it: its metrics come back, nothing drawn.
    CFont huge;
    OpenFont(huge, CFont::MAX_PIXEL_SIZE);
    BeginFrame();
    m_pAPI->BeginGlyphs(&huge);
    const CGlyphMetrics w = m_pAPI->DrawGlyph(&huge, 0, 0, Index(huge, 'W'), 0xFFFFFFFF);
    m_pAPI->EndGlyphs(&huge);
    m_pAPI->DrawText(0, 40, "W", &huge, 0xFFFFFFFF, 0, 0);
    const CPicture picture = EndFrame();
    EXPECT_GT(w.width, CGlyphPage::SIZE);
    EXPECT_EQ(m_pAPI->GetGlyphPage(&huge)->GetGlyphCount(), 0u);
    EXPECT_EQ(picture.CountNot(kBlack), 0);
}

TEST_F(TextTest, DrawTextDrawsInItsBoxInItsColourAndMovesWithTheOrigin)
{
    ASSERT_TRUE(CreateAPI());
    CFont font;
    OpenFont(font, 16);
    BeginFrame();
    const CRect box = m_pAPI->DrawText(10, 30, "Hi", &font, 0xFFFFFF00, 0, 0);
    CPicture picture = EndFrame();
    EXPECT_TRUE(box == font.MeasureText("Hi").Offsetted(10, 30));
    const int lit = picture.CountNot(kBlack);
    EXPECT_GT(lit, 20);
    EXPECT_EQ(picture.CountNot(kBlack, box.left, box.top, box.right, box.bottom), lit);
    // Fully covered texels show the colour itself; the rest are shades of it.
    EXPECT_GT(CountOf(picture, 0xFFFF00), 10);
    for (std::uint32_t pixel : picture.pixels)
        EXPECT_EQ(pixel & 0xFF, 0u);

    // The origin moves the picture; the box returned does not include it.
    m_pAPI->SetOrigin(CPoint(20, 5));
    BeginFrame();
    EXPECT_TRUE(m_pAPI->DrawText(10, 30, "Hi", &font, 0xFFFFFF00, 0, 0) == box);
    const CPicture moved = EndFrame();
    m_pAPI->SetOrigin(CPoint(0, 0));
    for (int y = 0; y + 5 < kHeight; ++y)
        for (int x = 0; x + 20 < kWidth; ++x)
            ASSERT_EQ(moved.At(x + 20, y + 5), picture.At(x, y)) << x << "," << y;

    // Measuring only draws nothing.
    BeginFrame();
    const CRect measured = m_pAPI->DrawTextEx(CRect(0, 0, 90, 60), "Hi there", &font, 0xFFFFFFFF,
                                              C2DAPI::TEXT_WRAP | C2DAPI::TEXT_MEASURE);
    EXPECT_EQ(EndFrame().CountNot(kBlack), 0);
    EXPECT_GT(measured.Width(), 0);
}

TEST_F(TextTest, WordSpacingWidensSpacesAndCharacterSpacingFollowsEveryGlyph)
{
    ASSERT_TRUE(CreateAPI());
    CFont font;
    OpenFont(font, 16);
    const int advL = font.GetGlyphMetrics(Index(font, 'l')).advance;
    const int advSpace = font.GetGlyphMetrics(Index(font, ' ')).advance;
    auto draw = [&](const char* text, float charSpacing, float wordSpacing) {
        BeginFrame();
        const CRect box = m_pAPI->DrawText(10, 30, text, &font, 0xFFFFFFFF, charSpacing, wordSpacing);
        EXPECT_TRUE(box == font.MeasureText(text).Offsetted(10, 30)) << "spacing is not in the box";
        return LitColumns(EndFrame(), 0, kHeight);
    };
    const std::set<int> one = draw("l", 0, 0);
    ASSERT_FALSE(one.empty());
    auto unite = [](std::initializer_list<std::set<int>> sets) {
        std::set<int> all;
        for (const auto& s : sets)
            all.insert(s.begin(), s.end());
        return all;
    };
    EXPECT_EQ(draw("l l", 0, 5), unite({one, Shifted(one, advL + advSpace + 5)}));
    EXPECT_EQ(draw("lll", 3, 0), unite({one, Shifted(one, advL + 3), Shifted(one, 2 * (advL + 3))}));
    // Character spacing after the space as well, word spacing on top of it.
    EXPECT_EQ(draw("l l", 3, 5), unite({one, Shifted(one, advL + 3 + advSpace + 3 + 5)}));
    // The pen keeps fractions; each glyph is placed at its whole part.
    EXPECT_EQ(draw("llll", 0.5f, 0),
              unite({one, Shifted(one, advL), Shifted(one, 2 * advL + 1), Shifted(one, 3 * advL + 1)}));
}

TEST_F(TextTest, GlyphSlotsDrawAGlyphByItsIndexAtItsCorner)
{
    ASSERT_TRUE(CreateAPI());
    CFont font;
    OpenFont(font, 16);
    BeginFrame();
    m_pAPI->BeginGlyphs(&font);
    EXPECT_EQ(m_pD3D->m_tss[0].GetLevelCount(), 3u);
    // A second BeginGlyphs of the same font opens nothing more.
    m_pAPI->BeginGlyphs(&font);
    EXPECT_EQ(m_pD3D->m_tss[0].GetLevelCount(), 3u);
    const CGlyphMetrics m = m_pAPI->DrawGlyph(&font, 20, 10, Index(font, 'H'), 0xFF00FFFF);
    m_pAPI->EndGlyphs(&font);
    m_pAPI->EndGlyphs(&font);
    EXPECT_EQ(m_pD3D->m_tss[0].GetLevelCount(), 2u);
    const CPicture picture = EndFrame();
    const CGlyphMetrics& expected = font.GetGlyphMetrics(Index(font, 'H'));
    EXPECT_EQ(m.width, expected.width);
    EXPECT_EQ(m.advance, expected.advance);
    EXPECT_EQ(m_pAPI->GetGlyphPage(&font)->GetUploadCount(), 1);
    // The bitmap's corner lands at (x, y): its first and last columns are lit, nothing
    // lies outside it.
    EXPECT_EQ(picture.CountNot(kBlack), picture.CountNot(kBlack, 20, 10, 20 + m.width, 10 + m.height));
    EXPECT_GT(picture.CountNot(kBlack, 20, 10, 21, 10 + m.height), 0);
    EXPECT_GT(picture.CountNot(kBlack, 20 + m.width - 1, 10, 20 + m.width, 10 + m.height), 0);
    EXPECT_GT(CountOf(picture, 0x00FFFF), 10);
    // Detaching the font destroys its page.
    m_pAPI->DetachFont(&font);
    EXPECT_EQ(m_pAPI->GetGlyphPage(&font), nullptr);
    EXPECT_EQ(font.m_pAPI, nullptr);
}

TEST_F(TextTest, TheQuirkyAdapterGetsSourceRectanglesOneTexelNarrower)
{
    std::set<int> columns[2];
    for (int quirk = 0; quirk < 2; ++quirk) {
        D3D9TestFaults faults{};
        faults.overrideDeviceIdentifier = quirk == 1;
        faults.deviceIdentifier = CDirect3D::API2D::QUIRK_DEVICE;
        ASSERT_TRUE(CreateAPI(&faults));
        ASSERT_EQ(m_pAPI->HasDeviceQuirk(), quirk == 1);
        CFont font;
        OpenFont(font, 16);
        BeginFrame();
        m_pAPI->DrawText(10, 30, "H", &font, 0xFFFFFFFF, 0, 0);
        columns[quirk] = LitColumns(EndFrame(), 0, kHeight);
        EXPECT_EQ(m_pAPI->Release(), 0);
        m_pAPI = nullptr;
        EXPECT_EQ(m_pD3D->Release(), 0);
        m_pD3D = nullptr;
    }
    ASSERT_FALSE(columns[0].empty());
    std::set<int> narrower = columns[0];
    narrower.erase(*columns[0].rbegin());
    EXPECT_EQ(columns[1], narrower);
}

// A bitmap font's glyphs come from FreeType as one bit a pixel: on the page, a set bit is
// full coverage and a clear one none, so the text shows the font's bitmap exactly.
TEST_F(TextTest, OneBitGlyphsOfABitmapFontLandOnThePageAsFullCoverage)
{
    ASSERT_TRUE(CreateAPI());
    const std::uint8_t rows[6] = {0x20, 0x50, 0x88, 0xF8, 0x88, 0x88};
    std::string bdf = "STARTFONT 2.1\nFONT -test-fixed-medium-r-normal--8-80-75-75-c-50-iso10646-1\n"
                      "SIZE 8 75 75\nFONTBOUNDINGBOX 5 8 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT 6\n"
                      "FONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\n"
                      "DWIDTH 6 0\nBBX 5 6 0 0\nBITMAP\n";
    for (std::uint8_t row : rows) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X\n", row);
        bdf += hex;
    }
    bdf += "ENDCHAR\nENDFONT\n";
    CFont font;
    ASSERT_NO_THROW(font.LoadMemory(bdf.data(), bdf.size(), 8));
    const CGlyphMetrics& a = font.GetGlyphMetrics(Index(font, 'A'));
    ASSERT_EQ(a.width, 5);
    ASSERT_EQ(a.height, 6);
    ASSERT_EQ(a.top, -6);
    BeginFrame();
    m_pAPI->DrawText(10, 20, "AA", &font, 0xFFFFFFFF, 0, 0);
    const CPicture picture = EndFrame();
    for (int copy = 0; copy < 2; ++copy)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(picture.At(10 + 6 * copy + x, 14 + y), (rows[y] & (0x80 >> x)) ? 0xFFFFFFu : kBlack)
                    << copy << ": " << x << "," << y;
    EXPECT_EQ(picture.CountNot(kBlack), 2 * 14);
}

// Every anti-aliased primitive and both ways of drawing text, once on A8 textures and
// once on A8R8G8B8 ones: the pictures are the same.
TEST_F(TextTest, A8AndA8R8G8B8PagesAndRampsGiveTheSamePicture)
{
    CPicture pictures[2];
    for (int f = 0; f < 2; ++f) {
        D3D9TestFaults faults{};
        faults.unavailableFormat = f == 0 ? D3DFMT_UNKNOWN : D3DFMT_A8;
        ASSERT_TRUE(CreateAPI(&faults));
        ASSERT_EQ(m_pAPI->GetFontFormat(), f == 0 ? D3DFMT_A8 : D3DFMT_A8R8G8B8);
        CFont font;
        OpenFont(font, 14);
        BeginFrame(0xFF203040);
        m_pAPI->FillRectHGradient(0, 40, 95, 63, 0xFF000000, 0xFFFFFFFF);
        const D3DXVECTOR2 zigzag[4] = {D3DXVECTOR2(5, 5), D3DXVECTOR2(30, 20), D3DXVECTOR2(55, 6), D3DXVECTOR2(90, 18)};
        m_pAPI->DrawPolyline(zigzag, 4, 0xC0FF8000, false, 1.0f);
        m_pAPI->DrawPolyline(zigzag, 4, 0x80FFFFFF, true, 5.0f);
        m_pAPI->DrawTriangle(D3DXVECTOR2(60.3f, 25.2f), true, D3DXVECTOR2(90.7f, 30.1f), true, D3DXVECTOR2(65.4f, 38.8f),
                             true, 0xFF00C0FF);
        m_pAPI->DrawText(3, 36, "Ag\x80 ok", &font, 0xFFFFE000, 0, 0);
        m_pAPI->DrawTextEx(CRect(2, 40, 94, 63), "two lines of text", &font, 0xC000FF80, C2DAPI::TEXT_WRAP);
        m_pAPI->BeginGlyphs(&font);
        m_pAPI->DrawGlyph(&font, 80, 45, Index(font, 'Q'), 0xFFFF4080);
        m_pAPI->EndGlyphs(&font);
        pictures[f] = EndFrame();
        EXPECT_EQ(m_pAPI->Release(), 0);
        m_pAPI = nullptr;
        EXPECT_EQ(m_pD3D->Release(), 0);
        m_pD3D = nullptr;
    }
    int different = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pictures[0].At(x, y) != pictures[1].At(x, y) && ++different <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): 0x" << std::hex << pictures[0].At(x, y) << " and 0x"
                              << pictures[1].At(x, y);
    EXPECT_EQ(different, 0);
    // Something of everything was drawn.
    EXPECT_GT(pictures[0].CountNot(0x203040, 0, 0, kWidth, 40), 400);
}

} // namespace
} // namespace rendertest
