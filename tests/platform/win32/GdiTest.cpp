// The Win32 stand-in's GDI: blits, palettes, mapping, regions and bitmap resources.
#include "GdiTestSupport.h"

#include "win32/Resources.h"

#include <gtest/gtest.h>

namespace {

// Exercises the GDI drawing calls on small in-memory canvases and checks the result pixel by
// pixel. Blits read from sources with known colours, so each expected value can be computed from
// its coordinates. Further groups cover device contexts, regions, and bitmaps decoded from
// registered resources. Selection state matters throughout: a bitmap has to leave its device
// context before it can be deleted.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGrey = RGB(10, 20, 30);

// A source whose pixel (x, y) is RGB(x * 10, y * 10, 7): every pixel tells where it came from.
struct Gradient : TestCanvas {
    // Each colour channel holds one byte, so coordinates stay distinct only up to 25: 25 * 10 is
    // 250, while 26 * 10 would wrap round to 4.
    Gradient(int w, int h) : TestCanvas(w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixelV(dc, x, y, RGB(x * 10, y * 10, 7));
    }
};

// Gives the colour expected from source pixel (x, y). The formula has to stay the same as in
// Gradient, or every comparison built on it fails.
COLORREF From(int x, int y)
{
    return RGB(x * 10, y * 10, 7);
}

TEST(GdiBlit, BitBltCopiesExactPixelsAndClipsAtEveryEdge)
{
    Gradient source(8, 6);
    // The destination rectangle followed by the source origin, in BitBlt's own argument order
    // without the device contexts.
    struct Case {
        int x, y, w, h, sx, sy;
    } cases[] = {
        {0, 0, 8, 6, 0, 0},   // whole
        {2, 1, 3, 2, 4, 3},   // inner piece
        {-2, -1, 5, 4, 0, 0}, // off the destination's top-left
        {7, 5, 4, 4, 1, 1},   // off the destination's bottom-right
        {0, 0, 5, 5, 5, 3},   // beyond the source's edges
    };
    for (const Case& c : cases) {
        TestCanvas target(10, 8);
        // Grey has blue 30 and every Gradient pixel has blue 7, so an untouched pixel can never
        // pass for a copied one.
        target.Fill(kGrey);
        ASSERT_TRUE(BitBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                // Maps a target pixel back to its source. With the destination at (-2, -1) and
                // source origin (0, 0), target (0, 0) must show source pixel (2, 1).
                int sx = x - c.x + c.sx, sy = y - c.y + c.sy;
                // A pixel changes only if it lies in the destination rectangle and its source
                // exists. In the last case sx = x + 5 stays below 8 for three columns and sy = y +
                // 3 below 6 for three rows; the rest keeps its grey.
                bool copied = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx < 8 && sy < 6;
                ASSERT_EQ(GetPixel(target.dc, x, y), copied ? From(sx, sy) : kGrey)
                    << "case " << c.x << "," << c.y << " at " << x << "," << y;
            }
        }
    }
}

TEST(GdiBlit, DibSectionBitsAreBgraLikeWindows)
{
    TestCanvas canvas(2, 2, 32, {}, /*bottomUp=*/true);
    SetPixelV(canvas.dc, 0, 0, RGB(0x11, 0x22, 0x33));
    // Row(0) is the top row of the picture, where the pixel was set, even though a bottom-up
    // section stores that row last.
    const std::uint8_t* p = canvas.Row(0);
    EXPECT_EQ(p[0], 0x33); // blue
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11); // red
    // Bottom-up: row 0 of the picture is the last row in memory.
    EXPECT_EQ(static_cast<std::uint8_t*>(canvas.bits) + canvas.Stride(), p);
}

TEST(GdiBlit, StretchBltPicksNearestPixels)
{
    Gradient source(3, 2);
    TestCanvas target(6, 4);
    // Doubling both dimensions makes each source pixel cover a 2x2 block, hence x / 2 and y / 2 in
    // the check.
    ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 6, 4, source.dc, 0, 0, 3, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(GetPixel(target.dc, x, y), From(x / 2, y / 2)) << x << "," << y;
    // Shrinking takes every other pixel; a negative width mirrors.
    TestCanvas small(3, 1);
    // The target is now itself the source. Its columns 0, 2 and 4 came from Gradient columns 0, 1
    // and 2, so the last small pixel shows column 2.
    ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 3, 1, target.dc, 0, 0, 6, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(small.dc, 0, 0), From(0, 0));
    EXPECT_EQ(GetPixel(small.dc, 2, 0), From(2, 0));
    // Starting at 3 with width -3 covers columns 2, 1 and 0. The first source column therefore
    // lands at column 2 and the third at column 0.
    ASSERT_TRUE(StretchBlt(small.dc, 3, 0, -3, 1, source.dc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(small.dc, 0, 0), From(2, 0));
    EXPECT_EQ(GetPixel(small.dc, 2, 0), From(0, 0));
}

TEST(GdiBlit, TransparentBltSkipsTheKeyColourAlsoWhenStretching)
{
    TestCanvas knob(3, 2);
    knob.Fill(kMagenta);
    SetPixelV(knob.dc, 1, 0, kRed);
    SetPixelV(knob.dc, 2, 1, kBlue);
    TestCanvas target(8, 4);
    target.Fill(kGreen);
    // The destination starts at (1, 1), so red moves from (1, 0) to (2, 1) and blue from (2, 1) to
    // (3, 2). Magenta pixels leave the green background visible.
    ASSERT_TRUE(TransparentBlt(target.dc, 1, 1, 3, 2, knob.dc, 0, 0, 3, 2, kMagenta));
    EXPECT_EQ(GetPixel(target.dc, 1, 1), kGreen);
    EXPECT_EQ(GetPixel(target.dc, 2, 1), kRed);
    EXPECT_EQ(GetPixel(target.dc, 3, 2), kBlue);
    EXPECT_EQ(GetPixel(target.dc, 2, 2), kGreen);
    // Stretched 2x: the red pixel covers two columns.
    target.Fill(kGreen);
    // Only the width doubles: source column 1 covers columns 2 and 3, and its key-coloured
    // neighbours still leave 1 and 4 green.
    ASSERT_TRUE(TransparentBlt(target.dc, 0, 0, 6, 2, knob.dc, 0, 0, 3, 2, kMagenta));
    EXPECT_EQ(GetPixel(target.dc, 1, 0), kGreen);
    EXPECT_EQ(GetPixel(target.dc, 2, 0), kRed);
    EXPECT_EQ(GetPixel(target.dc, 3, 0), kRed);
    EXPECT_EQ(GetPixel(target.dc, 4, 0), kGreen);
    // A negative width is refused here, whereas StretchBlt accepts it and mirrors.
    EXPECT_FALSE(TransparentBlt(target.dc, 0, 0, -1, 2, knob.dc, 0, 0, 3, 2, kMagenta));
}

TEST(GdiBlit, PalettisedSourceFollowsItsColourTable)
{
    // The font strip's layout: 0 key, 1 separator, 2 ink.
    std::vector<RGBQUAD> palette = {{255, 0, 255, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}};
    // RGBQUAD lists blue first, so {255, 0, 0, 0} is blue and not red. The row below holds indices
    // into this table.
    TestCanvas strip(4, 1, 8, palette);
    std::uint8_t* row = strip.Row(0);
    row[0] = 0;
    row[1] = 2;
    row[2] = 1;
    row[3] = 2;
    // Reading a pixel gives the colour its index stands for, never the index itself.
    EXPECT_EQ(GetPixel(strip.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(strip.dc, 2, 0), kBlue);

    RGBQUAD ink{0x20, 0x40, 0x60, 0}; // RGB(0x60, 0x40, 0x20)
    // Replaces one entry, starting at index 2. The pixel bytes stay as they are, and the next blit
    // must already show the new ink.
    ASSERT_EQ(SetDIBColorTable(strip.dc, 2, 1, &ink), 1u);
    TestCanvas target(4, 1);
    target.Fill(kGreen);
    // The key is compared with the colour found in the table: index 0 looks up as magenta and is
    // skipped.
    ASSERT_TRUE(TransparentBlt(target.dc, 0, 0, 4, 1, strip.dc, 0, 0, 4, 1, kMagenta));
    EXPECT_EQ(GetPixel(target.dc, 0, 0), kGreen);
    EXPECT_EQ(GetPixel(target.dc, 1, 0), RGB(0x60, 0x40, 0x20));
    EXPECT_EQ(GetPixel(target.dc, 2, 0), kBlue);
    RGBQUAD back[3];
    ASSERT_EQ(GetDIBColorTable(strip.dc, 0, 3, back), 3u);
    EXPECT_EQ(back[2].rgbRed, 0x60);
    EXPECT_EQ(back[0].rgbRed, 255); // the key is untouched
    // Colour tables only exist for palettised sections.
    TestCanvas plain(1, 1);
    EXPECT_EQ(SetDIBColorTable(plain.dc, 0, 1, &ink), 0u);
}

TEST(GdiBlit, RasterOperationsAndFills)
{
    TestCanvas target(2, 1);
    target.Fill(RGB(0x0F, 0xF0, 0x00));
    TestCanvas source(2, 1);
    source.Fill(RGB(0xF0, 0xF0, 0x0F));
    // Operations work on each channel's bits. For SRCINVERT the target 0F, F0, 00 and the source
    // F0, F0, 0F combine by exclusive or to FF, 00, 0F.
    struct Case {
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {SRCPAINT, RGB(0xFF, 0xF0, 0x0F)}, {SRCAND, RGB(0x00, 0xF0, 0x00)}, {SRCINVERT, RGB(0xFF, 0x00, 0x0F)},
        {NOTSRCCOPY, RGB(0x0F, 0x0F, 0xF0)}, {BLACKNESS, RGB(0, 0, 0)}, {WHITENESS, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // OR, AND and XOR read the destination, so the previous case's result must be replaced
        // before each blit.
        target.Fill(RGB(0x0F, 0xF0, 0x00));
        ASSERT_TRUE(BitBlt(target.dc, 0, 0, 2, 1, source.dc, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(target.dc, 1, 0), c.expected) << std::hex << c.rop;
    }
    HBRUSH brush = CreateSolidBrush(kBlue);
    // Right and bottom are exclusive, so the rectangle covers pixel 1 alone.
    RECT r{1, 0, 2, 1};
    EXPECT_EQ(FillRect(target.dc, &r, brush), 1);
    EXPECT_EQ(GetPixel(target.dc, 1, 0), kBlue);
    // This white was left by WHITENESS, the last case of the table; reordering the cases would
    // change it.
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(255, 255, 255));
    DeleteObject(brush);
}

TEST(GdiDc, WindowOriginShiftsDrawingIntoTheBuffer)
{
    // What a back buffer for the rectangle (100, 50, 104, 53) does: drawing at the
    // rectangle's coordinates lands at the buffer's first pixel.
    Gradient source(4, 3);
    TestCanvas buffer(4, 3);
    // The origin is subtracted from each coordinate, so (101, 51) lands on buffer pixel (1, 1).
    ASSERT_TRUE(SetWindowOrgEx(buffer.dc, 100, 50, nullptr));
    ASSERT_TRUE(BitBlt(buffer.dc, 101, 51, 2, 2, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(buffer.dc, 101, 51), From(0, 0));
    // With the origin back at zero, the same pixels are read by their real place in the buffer.
    SetWindowOrgEx(buffer.dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(buffer.dc, 1, 1), From(0, 0));
    EXPECT_EQ(GetPixel(buffer.dc, 2, 2), From(1, 1));
    // The buffer is four pixels wide, so column 4 is the first one outside.
    EXPECT_EQ(GetPixel(buffer.dc, 4, 0), CLR_INVALID);

    SetWindowOrgEx(buffer.dc, 100, 50, nullptr);
    RECT box;
    // The clip box comes back in logical coordinates: the buffer's 0 to 4 across reads as 100 to
    // 104, and 0 to 3 down as 50 to 53.
    EXPECT_EQ(GetClipBox(buffer.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 104);
    EXPECT_EQ(box.bottom, 53);
    POINT p{100, 50};
    ASSERT_TRUE(LPtoDP(buffer.dc, &p, 1));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // The return value is the previous mode, which shows that MM_TEXT was already in force.
    EXPECT_EQ(SetMapMode(buffer.dc, MM_TEXT), MM_TEXT);
}

TEST(GdiDc, SelectionReturnsPreviousObjectsAndGuardsSelectedBitmaps)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP a = CreateCompatibleBitmap(dc, 2, 2);
    HBITMAP b = CreateCompatibleBitmap(dc, 3, 3);
    // A new memory DC already has a bitmap selected. Its handle is kept so that it can be put back
    // before a and b are deleted.
    HGDIOBJ first = SelectObject(dc, a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetObjectType(first), OBJ_BITMAP);
    // Selecting b hands back a, which frees a from the DC.
    EXPECT_EQ(SelectObject(dc, b), a);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, b), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_FALSE(DeleteObject(b)) << "a selected bitmap cannot be deleted";
    HFONT font = CreateFontA(8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "x");
    HGDIOBJ firstFont = SelectObject(dc, font);
    EXPECT_EQ(GetObjectType(firstFont), OBJ_FONT);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    // Restoring the first bitmap and font releases b and the font. The deletes below succeed only
    // because of this; the earlier attempt on b had to fail.
    EXPECT_EQ(SelectObject(dc, first), b);
    SelectObject(dc, firstFont);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(font));
    BITMAP info;
    EXPECT_EQ(GetObjectA(a, sizeof info, &info), 0) << "a deleted handle is refused";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));
    // Both device contexts are gone, so drawing and reading through their old handles must report
    // failure.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, other, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(nullptr, nullptr), nullptr);
}

TEST(GdiRegion, CombineModesGiveTheExpectedAreas)
{
    // The operands are two 10x10 squares, the second shifted by (5, 5), overlapping from 5 to 10.
    // RGN_AND leaves one rectangle and so a simple region; RGN_OR, RGN_DIFF and RGN_XOR leave
    // shapes that no single rectangle covers. Right and bottom edges are exclusive, which is why
    // (10, 10) is outside.
    struct Case {
        int mode;
        int type;
        RECT box;
        std::vector<POINT> inside;
        std::vector<POINT> outside;
    } cases[] = {
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}, {9, 5}}, {{14, 0}, {0, 14}, {15, 15}}},
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 5}, {10, 10}}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{0, 0}, {4, 9}, {9, 4}}, {{5, 5}, {9, 9}}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {12, 12}}, {{5, 5}, {9, 9}}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{5, 5}}, {{10, 10}}},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 10, 10);
        HRGN b = CreateRectRgn(5, 5, 15, 15);
        // CombineRgn needs an existing region as its destination and replaces what it held, so an
        // empty one is created first.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.type) << c.mode;
        RECT box;
        EXPECT_EQ(GetRgnBox(out, &box), c.type);
        EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
        for (POINT p : c.inside)
            EXPECT_TRUE(PtInRegion(out, p.x, p.y)) << c.mode << ": " << p.x << "," << p.y;
        for (POINT p : c.outside)
            EXPECT_FALSE(PtInRegion(out, p.x, p.y)) << c.mode << ": " << p.x << "," << p.y;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(out);
    }
}

TEST(GdiRegion, RowsOfRunsBecomeOneRectanglePerStretch)
{
    // Built as a mask is: one run at a time, OR'd into a region that starts empty.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // The region is valid but the box pointer is null, which is an error. The next call shows that
    // emptiness is reported as NULLREGION instead.
    EXPECT_EQ(GetRgnBox(region, nullptr), ERROR);
    RECT empty;
    EXPECT_EQ(GetRgnBox(region, &empty), NULLREGION);
    for (int y = 0; y < 2; ++y) {
        // Left is inclusive and right exclusive, so the run from 1 to 3 covers columns 1 and 2.
        for (auto [l, r] : {std::pair{1, 3}, std::pair{5, 6}, std::pair{8, 12}}) {
            HRGN run = CreateRectRgn(l, y, r, y + 1);
            // The region is both a source and the destination, so its old contents must be read
            // before they are replaced.
            ASSERT_NE(CombineRgn(region, region, run, RGN_OR), ERROR);
            DeleteObject(run);
        }
    }
    // Without a buffer the call returns the number of bytes needed; the second call fills a buffer
    // of that size.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<std::uint8_t> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    ASSERT_EQ(GetRegionData(region, size, data), size);
    // Six runs went in, three per row. Both rows are alike, so each pair becomes one rectangle
    // reaching from row 0 to bottom 2.
    ASSERT_EQ(data->rdh.nCount, 3u) << "equal rows merge into one band";
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    EXPECT_EQ(rects[0].left, 1);
    EXPECT_EQ(rects[0].right, 3);
    EXPECT_EQ(rects[0].bottom, 2);
    EXPECT_EQ(rects[2].left, 8);
    // Everything moves ten columns to the right: the run that began at column 1 now begins at 11,
    // and column 1 is empty.
    EXPECT_EQ(OffsetRgn(region, 10, 0), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(region, 11, 0));
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    DeleteObject(region);
    // The handle has just been deleted, so it must be refused in every role.
    EXPECT_EQ(CombineRgn(region, region, region, RGN_OR), ERROR);
}

TEST(GdiRegion, ClipRegionLimitsDrawingAndTheClipBox)
{
    TestCanvas canvas(10, 10);
    canvas.Fill(kGrey);
    HRGN clip = CreateRectRgn(2, 2, 4, 4);
    EXPECT_EQ(SelectClipRgn(canvas.dc, clip), SIMPLEREGION);
    DeleteObject(clip); // the DC keeps its own copy
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT all{0, 0, 10, 10};
    // The rectangle asks for the whole canvas, but only columns and rows 2 and 3 may turn red.
    FillRect(canvas.dc, &all, brush);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), kRed);
    // Reading is clipped too, so this pixel can be proved untouched only after the clip is lifted
    // below.
    EXPECT_EQ(GetPixel(canvas.dc, 4, 4), CLR_INVALID); // outside the clip
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(GetPixel(canvas.dc, 4, 4), kGrey);
    DeleteObject(brush);
}

// Registers five small bitmap resources once for the whole suite: three well-formed files in
// different pixel formats, one cut short and one that is only text. The resource table points
// straight into the static vectors, so they must not be resized or replaced after registration.
class BitmapResources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<RGBQUAD> palette = {{255, 0, 255, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}};
        // The pixel value is a palette index. (1, 0) gives 1, (1, 1) gives 2 and (2, 1) gives 3 %
        // 3 = 0, which are the probes the decoding test uses.
        s_eight = MakeBmp(5, 3, 8, false, palette, [](int x, int y) { return (x + y) % 3; });
        s_twentyFour = MakeBmp(3, 2, 24, true, {}, [](int x, int y) { return x == 0 && y == 0 ? 0x112233u : 0x00FF00u; });
        s_thirtyTwo = MakeBmp(2, 2, 32, false, {}, [](int x, int y) { return y == 1 && x == 1 ? 0xABCDEFu : 0u; });
        s_truncated = s_thirtyTwo;
        // Dropping the last three bytes leaves the headers intact but describing more pixel data
        // than the file holds.
        s_truncated.resize(s_truncated.size() - 3);
        // Static, so the table still exists when the tests look up resources after this function
        // has returned.
        static const Win32Resource resources[] = {
            {9001, s_eight.data(), s_eight.size()},
            {9002, s_twentyFour.data(), s_twentyFour.size()},
            {9003, s_thirtyTwo.data(), s_thirtyTwo.size()},
            {9004, s_truncated.data(), s_truncated.size()},
            {9005, reinterpret_cast<const unsigned char*>("BMnot a bitmap at all, really, no, not at all here"), 50},
        };
        Win32RegisterResources(resources, 5);
    }
    static inline std::vector<std::uint8_t> s_eight, s_twentyFour, s_thirtyTwo, s_truncated;
};

TEST_F(BitmapResources, LoadImageDecodesEveryFormatTheArtUses)
{
    // Several rows may share an id: each row probes one pixel, and the bitmap is loaded afresh for
    // it.
    struct Case {
        int id;
        int width, height, bpp;
        POINT probe;
        COLORREF colour;
    } cases[] = {
        {9001, 5, 3, 8, {1, 0}, kBlue},               // bottom-up, palettised
        {9001, 5, 3, 8, {1, 1}, RGB(0, 0, 0)},         // index 2
        {9001, 5, 3, 8, {2, 1}, kMagenta},             // index 0
        {9002, 3, 2, 32, {0, 0}, RGB(0x11, 0x22, 0x33)}, // top-down 24-bit becomes 32-bit
        {9002, 3, 2, 32, {2, 1}, kGreen},
        {9003, 2, 2, 32, {1, 1}, RGB(0xAB, 0xCD, 0xEF)},
    };
    for (const Case& c : cases) {
        auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0,
                                                       LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr) << c.id;
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmBitsPixel, c.bpp);
        // A DIB section exposes its pixel memory, so the bits pointer has to be set.
        EXPECT_NE(info.bmBits, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ first = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, c.probe.x, c.probe.y), c.colour) << c.id << " at " << c.probe.x << "," << c.probe.y;
        // The bitmap must leave the DC before the deletes, because a selected bitmap cannot be
        // deleted.
        SelectObject(dc, first);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

TEST_F(BitmapResources, MissingOrMalformedResourcesGiveNull)
{
    // In turn: an unregistered id, the shortened file, text that merely begins with BM, a resource
    // asked for by name, and a bitmap requested as an icon.
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(9999), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(9004), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(9005), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "skin", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(9001), IMAGE_ICON, 0, 0, 0), nullptr);
    // Calls the decoder directly, since no registered resource has null data.
    EXPECT_EQ(Win32DecodeBmp(nullptr, 0), nullptr);
    // Every truncation of a good file is refused or decoded, never read past.
    for (std::size_t n = 0; n < s_eight.size(); ++n) {
        // n stops one short of the full size, so every prefix lacks at least one byte and must
        // give null.
        HBITMAP b = Win32DecodeBmp(s_eight.data(), n);
        EXPECT_EQ(b, nullptr) << n;
    }
}

} // namespace
