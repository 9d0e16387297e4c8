// C2DAPI's base behaviour: the slots it composes from others, the ones it reports as
// unsupported, and handing shapes and fonts over between interfaces.
#include "ErrorOf.h"
#include "engine/error/ErrorLog.h"
#include "engine/render/2DAPI.h"
#include "engine/render/Font.h"
#include "engine/render/Shape.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rendertest {
namespace {

// Records the slots the base composes its primitives from.
class CRecording2DAPI : public C2DAPI {
public:
    // The two line slots log their coordinates in parameter order, so "H" lines read x1, y, x2 and
    // "V" lines read x, y1, y2.
    void DrawHLine(int x1, int y, int x2, D3DCOLOR color) override { Log("H", x1, y, x2, color); }
    void DrawVLine(int x, int y1, int y2, D3DCOLOR color) override { Log("V", x, y1, y2, color); }
    // Only the first and last points are logged, cut to whole numbers, which is enough for the
    // two-point lines used here. It reads points[0] and points[count - 1], so `count` must be at
    // least 1.
    void DrawPolyline(const D3DXVECTOR2* points, int count, D3DCOLOR color, bool closed, float width) override
    {
        calls.push_back("P " + std::to_string(count) + " " + std::to_string(static_cast<int>(points[0].x)) + "," +
                        std::to_string(static_cast<int>(points[0].y)) + " " +
                        std::to_string(static_cast<int>(points[count - 1].x)) + "," +
                        std::to_string(static_cast<int>(points[count - 1].y)) + (closed ? " closed " : " open ") +
                        std::to_string(width) + " " + std::to_string(color));
    }
    // Clears the font's interface but leaves m_iPageIndex alone, so a page index that changes
    // during attachment was changed by the base's AttachFont.
    void DetachFont(CFont* pFont) override
    {
        ++detachedFonts;
        pFont->m_pAPI = nullptr;
    }

    void Log(const char* kind, int a, int b, int c, D3DCOLOR color)
    {
        calls.push_back(std::string(kind) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c) + " " + std::to_string(color));
    }

    std::vector<std::string> calls;
    int detachedFonts = 0;
};

// A counted interface ends through its last Release, never on the stack.
template <class T>
struct CCounted {
    // `new` gives the object its first reference, and this wrapper owns it.
    T* p = new T;
    // Expecting 0 makes a test fail if it leaves an extra reference behind.
    ~CCounted() { EXPECT_EQ(p->Release(), 0); }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

TEST(C2DAPIBase, StartsWithOneReferenceNoClipAndNoOrigin)
{
    CErrorLog log;
    // Held by a plain pointer and not by CCounted, because the test walks the count itself: 1, 2,
    // 1, 0. After the last Release the object is gone.
    auto* api = new C2DAPI;
    EXPECT_EQ(api->GetRefCount(), 1);
    EXPECT_TRUE(api->GetClipRect() == CRect(0, 0, 0, 0));
    EXPECT_EQ(api->GetOrigin().x, 0);
    EXPECT_EQ(api->GetOrigin().y, 0);
    api->SetOrigin(CPoint(5, -7));
    api->SetClipRect(CRect(1, 2, 3, 4));
    EXPECT_EQ(api->GetOrigin().x, 5);
    EXPECT_EQ(api->GetOrigin().y, -7);
    EXPECT_TRUE(api->GetClipRect() == CRect(1, 2, 3, 4));
    // Begin and End do nothing in the base.
    api->Begin();
    api->End();
    EXPECT_EQ(api->AddRef(), 2);
    EXPECT_EQ(api->Release(), 1);
    EXPECT_EQ(api->Release(), 0);
}

// Slots composed from others are included: they fail too, because the slot they call has no
// implementation in the base.
TEST(C2DAPIBase, SlotsWithoutABaseReportUnsupportedGraphicsFeature)
{
    CErrorLog log;
    CCounted<C2DAPI> counted;
    C2DAPI& api = *counted.get();
    const D3DXVECTOR2 points[2] = {D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 1)};
    CShape shape;
    CFont font;
    // Each call is wrapped in a function object so that ErrorOf can run it and give back the
    // message of the error it raises.
    struct Case {
        const char* slot;
        std::function<void()> call;
    } cases[] = {
        {"DrawPixel", [&] { api.DrawPixel(1, 1, 0); }},
        {"slot 8", [&] { api.Reserved8(); }},
        {"DrawHLine", [&] { api.DrawHLine(1, 1, 2, 0); }},
        {"DrawVLine", [&] { api.DrawVLine(1, 1, 2, 0); }},
        {"DrawLine (through DrawPolyline)", [&] { api.DrawLine(CPoint(0, 0), CPoint(4, 4), 0); }},
        {"DrawPolyline", [&] { api.DrawPolyline(points, 2, 0, false, 1.0f); }},
        {"DrawSegment", [&] { api.DrawSegment(0, 0, 1, 1, 0); }},
        {"DrawTriangle", [&] { api.DrawTriangle(points[0], true, points[1], true, points[0], true, 0); }},
        {"FillTriangle", [&] { api.FillTriangle(0, 0, 1, 1, 2, 0, 0); }},
        {"DrawShape", [&] { api.DrawShape(&shape); }},
        {"DrawRect (through DrawHLine)", [&] { api.DrawRect(0, 0, 3, 3, 0); }},
        {"FillRect", [&] { api.FillRect(0, 0, 3, 3, 0); }},
        {"FillRectHGradient", [&] { api.FillRectHGradient(0, 0, 3, 3, 0, 0); }},
        {"FillRectVGradient", [&] { api.FillRectVGradient(0, 0, 3, 3, 0, 0); }},
        {"FillPolygon", [&] { api.FillPolygon(0, 0, 0, 5, 0, 0, 5, C2DAPI::POLYGON_END); }},
        {"BeginGlyphs", [&] { api.BeginGlyphs(&font); }},
        {"EndGlyphs", [&] { api.EndGlyphs(&font); }},
        {"DrawGlyph", [&] { api.DrawGlyph(&font, 0, 0, 1, 0); }},
        {"DrawText", [&] { api.DrawText(0, 0, "a", &font, 0, 0, 0); }},
        {"slot 27", [&] { api.Reserved27(); }},
        {"DrawFrame (through DrawHLine)", [&] { api.DrawFrame(0, 0, 3, 3, 0, 0, 2); }},
    };
    for (const Case& c : cases) {
        // Adds the slot's name to a failure, since all rows share the same expectation.
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(ErrorOf(c.call), "Unsupported graphics feature");
    }
    // Exactly one error is logged per row. DrawRect, for example, needs four lines but stops at
    // the first DrawHLine that raises.
    EXPECT_EQ(log.GetErrors().size(), std::size(cases));
}

TEST(C2DAPIBase, RectanglesFramesAndLinesAreBuiltFromOtherSlots)
{
    CCounted<CRecording2DAPI> counted;
    CRecording2DAPI& api = *counted.get();
    api.DrawRect(1, 2, 30, 40, 7);
    // The order is top, bottom, left, right, and each line runs the full length, so the corners
    // are covered twice.
    EXPECT_EQ(api.calls, (std::vector<std::string>{"H 1 2 30 7", "H 1 40 30 7", "V 1 2 40 7", "V 30 2 40 7"}));

    // The edge bits are 1 for left, 2 for top, 4 for right and 8 for bottom. Left and top take the
    // first colour (5), right and bottom the second (6). The drawing order is fixed whatever the
    // bits, and higher bits are ignored: 0xF0 | 5 draws just left and right.
    struct Frame {
        unsigned edges;
        std::vector<std::string> calls;
    } frames[] = {
        {0, {}},
        {2, {"H 1 2 30 5"}},
        {8, {"H 1 40 30 6"}},
        {1, {"V 1 2 40 5"}},
        {4, {"V 30 2 40 6"}},
        {15, {"H 1 2 30 5", "H 1 40 30 6", "V 1 2 40 5", "V 30 2 40 6"}},
        {0xF0 | 5, {"V 1 2 40 5", "V 30 2 40 6"}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.edges);
        // Without this, the calls of earlier rows would still be in the list.
        api.calls.clear();
        api.DrawFrame(1, 2, 30, 40, 5, 6, f.edges);
        EXPECT_EQ(api.calls, f.calls);
    }

    api.calls.clear();
    api.DrawLine(CPoint(3, 4), CPoint(-5, 9), 0xFF00FF00);
    // A line is an open polyline of two points with width 1. The colour is unsigned, so the
    // expected text is built from an unsigned literal and does not come out negative.
    EXPECT_EQ(api.calls, (std::vector<std::string>{"P 2 3,4 -5,9 open 1.000000 " + std::to_string(0xFF00FF00u)}));
}

TEST(C2DAPIBase, AttachingTakesAFontAwayFromItsOtherInterface)
{
    CErrorLog log;
    CCounted<CRecording2DAPI> firstCounted, secondCounted;
    CRecording2DAPI& first = *firstCounted.get();
    CRecording2DAPI& second = *secondCounted.get();
    CFont font;
    // The fields are set by hand to put the font in an attached state, with a page index that can
    // be seen to change.
    font.m_pAPI = &first;
    font.m_iPageIndex = 3;
    // Attached here already: nothing to take away.
    first.AttachFont(&font);
    EXPECT_EQ(first.detachedFonts, 0);
    EXPECT_EQ(font.m_iPageIndex, 3);
    // The second interface finds the font with the first, has that one detach it, and resets the
    // page index to -1. The font then belongs to neither: the detach cleared m_pAPI, and the
    // base's AttachFont does not enter itself as the new owner.
    second.AttachFont(&font);
    EXPECT_EQ(first.detachedFonts, 1);
    EXPECT_EQ(font.m_iPageIndex, -1);
    EXPECT_EQ(font.m_pAPI, nullptr);
    // Null is a caller's mistake, reported.
    EXPECT_EQ(ErrorOf([&] { second.AttachFont(nullptr); }), "VERIFY(pFont != nullptr) failed.");
    EXPECT_EQ(ErrorOf([&] { second.AttachShape(nullptr); }), "VERIFY(pShape != nullptr) failed.");
}

} // namespace
} // namespace rendertest
