// DrawTextEx's layout, seen through the DrawText calls it makes: baselines, vertical and
// horizontal centring, the ellipsis, wrapping at spaces, hyphens and line feeds, justified
// word spacing, and measuring without drawing. Expected values follow from the font's
// metrics.
#include "API2DFixture.h"

#include "engine/error/ErrorLog.h"
#include "engine/render/2DAPI.h"
#include "engine/render/Font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rendertest {
namespace {

// Records every line DrawTextEx hands to DrawText, and answers with its measured box.
class CTextRecorder : public C2DAPI {
public:
    struct CCall {
        int x, y;
        std::string text;
        float charSpacing, wordSpacing;
    };
    CRect DrawText(int x, int y, const char* text, CFont* pFont, D3DCOLOR, float charSpacing, float wordSpacing) override
    {
        calls.push_back({x, y, text, charSpacing, wordSpacing});
        return pFont->MeasureText(text).Offsetted(x, y);
    }
    std::vector<CCall> calls;
};

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kFontPath))
            GTEST_SKIP() << "no DejaVu Sans (fonts-dejavu-core)";
        m_font.LoadFile(kFontPath, 16);
        m_pText = new CTextRecorder;
        m_base = m_font.GetAscender() + m_font.GetDescender();
    }
    void TearDown() override
    {
        if (m_pText) {
            EXPECT_EQ(m_pText->Release(), 0);
        }
    }
    CRect Layout(const CRect& rect, const char* text, unsigned flags)
    {
        m_pText->calls.clear();
        return m_pText->DrawTextEx(rect, text, &m_font, 0xFFFFFFFF, flags);
    }
    // Pen advance of a text.
    int Advance(const std::string& text)
    {
        int sum = 0;
        for (char c : text)
            sum += m_font.GetGlyphMetrics(m_font.GetGlyphIndex(static_cast<unsigned char>(c))).advance;
        return sum;
    }
    int Right(const std::string& text) { return m_font.MeasureText(text.c_str()).right; }

    CErrorLog m_log;
    CFont m_font;
    CTextRecorder* m_pText = nullptr;
    // Baseline below a rectangle's top: ascender + descender.
    int m_base = 0;
};

TEST_F(TextLayout, OneLineSitsOnTheBaselineOrIsOnlyMeasured)
{
    const CRect rect(10, 20, 300, 80);
    const CRect drawn = Layout(rect, "Hello", 0);
    ASSERT_EQ(m_pText->calls.size(), 1u);
    EXPECT_EQ(m_pText->calls[0].x, 10);
    EXPECT_EQ(m_pText->calls[0].y, 20 + m_base);
    EXPECT_EQ(m_pText->calls[0].text, "Hello");
    EXPECT_EQ(m_pText->calls[0].wordSpacing, 0.0f);
    EXPECT_EQ(m_pText->calls[0].charSpacing, 0.0f);
    EXPECT_TRUE(drawn == m_font.MeasureText("Hello").Offsetted(10, 20 + m_base));
    // Measuring gives the same box and draws nothing.
    EXPECT_TRUE(Layout(rect, "Hello", C2DAPI::TEXT_MEASURE) == drawn);
    EXPECT_TRUE(m_pText->calls.empty());
    // Vertical centring: half the height, then half of (twice the descender + ascender).
    const int twiceDescender = static_cast<int>(m_font.m_face->size->metrics.descender >> 5);
    Layout(rect, "Hello", C2DAPI::TEXT_VCENTER);
    ASSERT_EQ(m_pText->calls.size(), 1u);
    EXPECT_EQ(m_pText->calls[0].y, 20 + 30 + (twiceDescender + m_font.GetAscender()) / 2);
    // One of its two bits alone is no centring.
    Layout(rect, "Hello", 0x10);
    EXPECT_EQ(m_pText->calls[0].y, 20 + m_base);
    // Null text is an empty one.
    EXPECT_TRUE(Layout(rect, nullptr, C2DAPI::TEXT_MEASURE) == CRect(10, 20 + m_base, 10, 20 + m_base));
}

TEST_F(TextLayout, HorizontalCentringPutsTheMeasuredWidthInTheMiddle)
{
    const CRect rect(10, 20, 211, 80);  // 201 wide
    const int width = m_font.MeasureText("Hello").Width();
    const CRect span = Layout(rect, "Hello", C2DAPI::TEXT_HCENTER | C2DAPI::TEXT_MEASURE);
    EXPECT_TRUE(m_pText->calls.empty());
    EXPECT_EQ(span.left, 10 + 201 / 2 - width / 2);
    EXPECT_EQ(span.Width(), width);
    EXPECT_EQ(span.top, 20);
    EXPECT_EQ(span.bottom, 80);
    Layout(rect, "Hello", C2DAPI::TEXT_HCENTER);
    ASSERT_EQ(m_pText->calls.size(), 1u);
    EXPECT_EQ(m_pText->calls[0].x, span.left);
    // A wrapped block is centred as a whole and wraps in its span as it did in the rectangle.
    const CRect narrow(0, 0, Right("aaa bbb") + 10, 100);
    const CRect block = Layout(narrow, "aaa bbb ccc", C2DAPI::TEXT_HCENTER | C2DAPI::TEXT_WRAP);
    ASSERT_EQ(m_pText->calls.size(), 2u);
    EXPECT_EQ(m_pText->calls[0].text, "aaa bbb");
    EXPECT_EQ(m_pText->calls[1].text, "ccc");
    EXPECT_EQ(m_pText->calls[0].x, narrow.Width() / 2 - Right("aaa bbb") / 2);
    EXPECT_EQ(block.Width(), Right("aaa bbb"));
}

TEST_F(TextLayout, TheEllipsisCutsAtTheLastPlaceWhereTheDotsStillFit)
{
    const std::string text = "abcdefghijklmnop";
    const int dots = Right("...");
    for (int width : {Advance("abcd") + dots, Advance("abcd") + dots + 3, Advance("a") + dots + 1, dots + 1}) {
        SCOPED_TRACE(width);
        const CRect rect(5, 0, 5 + width, 30);
        Layout(rect, text.c_str(), C2DAPI::TEXT_ELLIPSIS);
        ASSERT_EQ(m_pText->calls.size(), 1u);
        const std::string drawn = m_pText->calls[0].text;
        ASSERT_GE(drawn.size(), 3u);
        const std::string kept = drawn.substr(0, drawn.size() - 3);
        EXPECT_EQ(drawn.substr(kept.size()), "...");
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
        // It fits, and one more letter would not.
        EXPECT_LE(Advance(kept) + dots, width);
        EXPECT_GT(Advance(text.substr(0, kept.size() + 1)) + dots, width);
        EXPECT_EQ(m_pText->calls[0].x, 5);
        EXPECT_EQ(m_pText->calls[0].y, m_base);
    }
    // Nothing fits but the dots: the dots alone.
    Layout(CRect(0, 0, 2, 30), text.c_str(), C2DAPI::TEXT_ELLIPSIS);
    ASSERT_EQ(m_pText->calls.size(), 1u);
    EXPECT_EQ(m_pText->calls[0].text, "...");
    // A text that fits is drawn as it is; measuring draws nothing.
    Layout(CRect(0, 0, 1000, 30), text.c_str(), C2DAPI::TEXT_ELLIPSIS);
    EXPECT_EQ(m_pText->calls[0].text, text);
    const CRect measured = Layout(CRect(0, 0, Advance("abcd") + dots, 30), text.c_str(),
                                  C2DAPI::TEXT_ELLIPSIS | C2DAPI::TEXT_MEASURE);
    EXPECT_TRUE(m_pText->calls.empty());
    EXPECT_TRUE(measured == m_font.MeasureText("abcd...").Offsetted(0, m_base));
}

TEST_F(TextLayout, WrappingBreaksAtSpacesHyphensAndLineFeeds)
{
    const int lineHeight = m_font.GetLineHeight();
    struct Case {
        const char* name;
        const char* text;
        int width;
        std::vector<std::string> lines;
        std::vector<int> rows;  // baseline index of each drawn line
        int lastRow;            // baseline index of the last line, drawn or empty
    } cases[] = {
        {"at the last space, which goes", "aaa bbb ccc", Right("aaa bbb") + 2, {"aaa bbb", "ccc"}, {0, 1}, 1},
        {"after a hyphen, which stays", "well-known", Right("well-kn") + 1, {"well-", "known"}, {0, 1}, 1},
        {"before the glyph with no break", "abcdefgh", Right("abc") + 1, {"abc", "def", "gh"}, {0, 1, 2}, 2},
        {"a glyph wider than the box keeps its line", "abc", 1, {"a", "b", "c"}, {0, 1, 2}, 2},
        {"line feeds, empty lines taking their height", "a\n\nb\n", 1000, {"a", "b"}, {0, 2}, 3},
        // The space that starts the second line is its break: an empty line, then the word.
        {"a space at a line's start", "aaa\n bbbbbbbb", Right("bbb"), {"aaa", "bbb", "bbb", "bb"}, {0, 2, 3, 4}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRect rect(7, 11, 7 + c.width, 300);
        const CRect box = Layout(rect, c.text, C2DAPI::TEXT_WRAP);
        ASSERT_EQ(m_pText->calls.size(), c.lines.size());
        int widest = 0;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(m_pText->calls[i].text, c.lines[i]);
            EXPECT_EQ(m_pText->calls[i].x, 7);
            EXPECT_EQ(m_pText->calls[i].y, 11 + m_base + c.rows[i] * lineHeight);
            EXPECT_EQ(m_pText->calls[i].wordSpacing, 0.0f);
            widest = std::max(widest, Right(c.lines[i]));
        }
        EXPECT_TRUE(box == CRect(7, 11, 7 + widest, 11 + m_base + c.lastRow * lineHeight));
        // Measuring lays out the same and draws nothing.
        EXPECT_TRUE(Layout(rect, c.text, C2DAPI::TEXT_WRAP | C2DAPI::TEXT_MEASURE) == box);
        EXPECT_TRUE(m_pText->calls.empty());
    }
    // An empty text: no line drawn, the box of one empty line.
    EXPECT_TRUE(Layout(CRect(7, 11, 100, 300), "", C2DAPI::TEXT_WRAP) == CRect(7, 11, 7, 11 + m_base));
    EXPECT_TRUE(m_pText->calls.empty());
}

TEST_F(TextLayout, JustifiedLinesSpreadTheirSpacesToTheRightEdge)
{
    const int width = Right("aaa bbb ccc") + 5;
    const CRect rect(0, 0, width, 300);
    Layout(rect, "aaa bbb ccc ddd eee\nfff ggg hhh iii", C2DAPI::TEXT_WRAP | C2DAPI::TEXT_JUSTIFY);
    ASSERT_EQ(m_pText->calls.size(), 4u);
    EXPECT_EQ(m_pText->calls[0].text, "aaa bbb ccc");
    EXPECT_EQ(m_pText->calls[1].text, "ddd eee");
    EXPECT_EQ(m_pText->calls[2].text, "fff ggg hhh");
    EXPECT_EQ(m_pText->calls[3].text, "iii");
    // Wrapped lines: the room left shared among their spaces.
    EXPECT_FLOAT_EQ(m_pText->calls[0].wordSpacing, (width - Right("aaa bbb ccc")) / 2.0f);
    EXPECT_FLOAT_EQ(m_pText->calls[2].wordSpacing, (width - Right("fff ggg hhh")) / 2.0f);
    // A line ended by a line feed or by the text stays as it is.
    EXPECT_EQ(m_pText->calls[1].wordSpacing, 0.0f);
    EXPECT_EQ(m_pText->calls[3].wordSpacing, 0.0f);
    // Without the wrap bit, justifying does nothing.
    Layout(rect, "aaa bbb ccc ddd", C2DAPI::TEXT_JUSTIFY);
    ASSERT_EQ(m_pText->calls.size(), 1u);
    EXPECT_EQ(m_pText->calls[0].wordSpacing, 0.0f);
}

} // namespace
} // namespace rendertest
