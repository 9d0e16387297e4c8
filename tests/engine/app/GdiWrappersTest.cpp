// CRect, CPoint, CBitmap, CDC's back buffer and window regions from masks, on real windows.
#include "engine/app/Bitmap.h"
#include "engine/app/DC.h"
#include "engine/app/Window.h"

#include "tests/platform/win32/GdiTestSupport.h"
#include "win32/Resources.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Tests the GDI wrappers by drawing and reading pixels back, either from a memory canvas or from a
// shown window. Bitmaps and region masks come from BMP resources that RegisterMask builds out of
// text rows, so a picture and its expected result can be read side by side. Window tests fill a
// window with one colour, draw through a CDC or apply a mask, then compare the shown pixels or the
// region's rectangles. Deleted handles are recognised by GetObjectType returning 0. These three
// constants are pixel values as 0xRRGGBB, whereas RGB() builds a COLORREF with red in the low
// byte.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;

// A compiled-in BMP resource made from rows of characters: '.' white, '#' black,
// 'r' red, 'w' near white (0xFEFFFF).
void RegisterMask(int id, const std::vector<std::string>& rows)
{
    // When the outer vector grows it moves the inner vectors, and their heap buffers stay where
    // they are, so pointers registered earlier remain valid. The static lifetime keeps them valid
    // for later tests as well.
    static std::vector<std::vector<std::uint8_t>> files; // resources keep pointing here
    int width = static_cast<int>(rows[0].size());
    int height = static_cast<int>(rows.size());
    files.push_back(MakeBmp(width, height, 24, false, {}, [&](int x, int y) -> std::uint32_t {
        switch (rows[y][x]) {
        case '#': return 0x000000;
        case 'r': return 0xFF0000;
        case 'w': return 0xFEFFFF;
        default: return 0xFFFFFF;
        }
    }));
    Win32Resource resource{id, files.back().data(), files.back().size()};
    Win32RegisterResources(&resource, 1);
}

std::vector<RECT> RegionRects(HRGN region)
{
    // The first call, without a buffer, returns the number of bytes needed; the second fills a
    // buffer of that size. The rectangles follow the header, and nCount tells how many there are.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<std::uint8_t> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) == 0)
        return {};
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

// Turning the list into one string lets a failed comparison show every rectangle at once.
std::string Describe(const std::vector<RECT>& rects)
{
    std::string text;
    for (const RECT& r : rects)
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + ")";
    return text;
}

class GdiWrappersTest : public ::testing::Test {
protected:
    // The video driver is chosen from the environment, so this has to be set before the suite
    // creates its first window.
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void TearDown() override
    {
        MSG m;
        // Messages still queued are removed without being dispatched, so they cannot reach the
        // next test.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // A shown top-level window of an own-DC class, filled with `colour`.
    HWND MakeWindow(CWindow& window, int width, int height, COLORREF fill)
    {
        // The tests draw through the window's DC at different moments. CS_OWNDC gives the window
        // one private DC that lasts as long as the window does.
        HWND handle = window.Create(WS_POPUP, 0, "EngineGdiWrappersTest", "", 300, 200, width, height, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, CS_OWNDC);
        EXPECT_NE(handle, nullptr);
        window.ShowWindow(SW_SHOWNA);
        HDC dc = GetDC(handle);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(handle, dc);
        return handle;
    }
    // An empty image means that the window's pixels could not be read. It is reported here, before
    // callers index into the result.
    static std::vector<std::uint32_t> Shown(HWND window, int width, int height)
    {
        std::vector<std::uint32_t> image = WindowPixels(window, width, height);
        EXPECT_FALSE(image.empty());
        return image;
    }
};

TEST_F(GdiWrappersTest, PointsInsideRectanglesIncludeAllFourEdges)
{
    const CRect r(10, 20, 30, 40);
    struct Case {
        LONG x, y;
        bool inside;
    } cases[] = {
        {10, 20, true}, {30, 40, true}, {30, 20, true}, {10, 40, true}, {20, 30, true},
        {9, 30, false}, {31, 30, false}, {20, 19, false}, {20, 41, false}, {31, 41, false},
    };
    // IsInside counts the right and bottom edges as inside, so (30, 40) belongs to the rectangle
    // and (31, 41) does not. PtInRect excludes those two edges, so the two calls must not be
    // swapped for each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(CPoint(c.x, c.y).IsInside(r), c.inside);
    }
    EXPECT_FALSE(PtInRect(&r, POINT{30, 40})) << "unlike PtInRect";

    // BySize takes a corner and a size: 5 + 10 = 15 and 6 + 20 = 26.
    EXPECT_EQ(CRect::BySize(5, 6, 10, 20), CRect(5, 6, 15, 26));
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_EQ(r.Offsetted(3, -4), CRect(13, 16, 33, 36));
    EXPECT_EQ(r, CRect(10, 20, 30, 40)) << "Offsetted leaves the original";
    // Each side moves out by 20, so the width and height of 20 both become 60.
    EXPECT_EQ(r.Inflated(20), CRect(-10, 0, 50, 60));
    CRect moved = r;
    moved.Offset(-10, -20);
    EXPECT_EQ(moved, CRect(0, 0, 20, 20));
    moved.Clear();
    EXPECT_EQ(moved, CRect());
    moved.SetBySize(1, 2, 3, 4);
    EXPECT_EQ(moved, CRect(1, 2, 4, 6));
}

TEST_F(GdiWrappersTest, BitmapsDrawLoadAgainAndStayEmptyWhenMissing)
{
    RegisterMask(30001, {"#r.", "w#r"});
    TestCanvas canvas(6, 4);
    canvas.Fill(RGB(0, 0, 255));

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(30001));
    // The arguments are the destination corner, the size and the source corner. Starting at (1, 0)
    // in "#r." and "w#r" takes red and white from the first row, black and red from the second.
    bitmap.Draw(canvas.dc, 2, 1, 2, 2, 1, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 3, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 3, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(0, 0, 255)) << "only the part asked for";

    // Keyed and stretched: the red pixel (1, 0) doubled, the white key left out.
    canvas.Fill(RGB(0, 0, 255));
    // A 2 by 1 source is stretched to 4 by 2, so each source pixel covers 2 by 2. Red fills
    // columns 0 and 1; columns 2 and 3 match the key and keep the blue background.
    bitmap.DrawTransparent(canvas.dc, 0, 0, 4, 2, 1, 0, 2, 1, RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 2, 0), RGB(0, 0, 255)) << "the key is transparent";
    EXPECT_EQ(GetPixel(canvas.dc, 4, 0), RGB(0, 0, 255));

    // Loading again gives back the first bitmap and its DC.
    HBITMAP first = bitmap.GetHandle();
    HDC firstDc = bitmap.GetDC();
    RegisterMask(30002, {"r"});
    ASSERT_TRUE(bitmap.Load(30002));
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(GetObjectType(firstDc), 0u);

    // A failed Load also lets go of the bitmap held before, leaving the wrapper empty and not with
    // the old picture.
    ASSERT_FALSE(bitmap.Load(4242)) << "no such resource";
    EXPECT_FALSE(bitmap.IsLoaded());
    EXPECT_EQ(bitmap.GetDC(), nullptr);
    EXPECT_EQ(bitmap.Width(), 0);
    canvas.Fill(RGB(0, 0, 255));
    bitmap.Draw(canvas.dc, 0, 0, 6, 4, 0, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 255)) << "an empty bitmap draws nothing";
}

TEST_F(GdiWrappersTest, BackBufferDrawsOffScreenUntilPresented)
{
    CWindow window;
    HWND handle = MakeWindow(window, 64, 48, RGB(255, 0, 0));
    CDC back;
    back.Attach(window.GetDC());
    // Taken before buffering starts, since GetHDC answers with the memory DC from then on and the
    // window's DC is reachable through GetTarget.
    HDC windowDc = back.GetHDC();
    // The arguments are the buffered rectangle, whether to copy the screen into it first, and
    // whether to use a DIB section. Only a DIB section gives direct access to its pixels through
    // GetBits.
    HDC memory = back.BeginBuffer(CRect(0, 0, 64, 48), false, true);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(back.GetHDC(), memory);
    EXPECT_EQ(back.GetTarget(), windowDc);
    ASSERT_NE(back.GetBits(), nullptr);
    EXPECT_EQ(back.BufferInfo().bmWidth, 64);
    EXPECT_EQ(back.BufferInfo().bmHeight, 48);
    EXPECT_EQ(back.BufferInfo().bmBitsPixel, 32);

    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 64, 48};
    FillRect(back, &all, blue);
    DeleteObject(blue);
    for (std::uint32_t p : Shown(handle, 64, 48))
        ASSERT_EQ(p, kRed) << "nothing reaches the window before Present";

    // A rectangle of the buffer: only that part changes.
    const CRect part(8, 8, 24, 16);
    // Without a target, Present copies to the attached DC. The rectangle limits what is copied,
    // and the last argument says whether the buffer ends afterwards.
    back.Present(nullptr, &part, false);
    std::vector<std::uint32_t> shown = Shown(handle, 64, 48);
    // The presented part excludes its right and bottom edges and so covers columns 8 to 23 and
    // rows 8 to 15. IsInside includes the edges, hence the rectangle ending at 23 and 15.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(shown[y * 64 + x], CPoint(x, y).IsInside(CRect(8, 8, 23, 15)) ? kBlue : kRed) << x << "," << y;

    // The pixels are 32-bit rows, bottom-up: the top-left pixel is in the last row.
    auto* bits = static_cast<std::uint32_t*>(back.GetBits());
    // With 48 rows stored bottom-up, the top row is number 47, and its first pixel is at 47 * 64.
    // The write goes straight to memory and needs no GDI call, yet the next Present must show it.
    bits[47 * 64 + 0] = 0x0000FF00;
    back.Present(nullptr, nullptr, false);
    shown = Shown(handle, 64, 48);
    EXPECT_EQ(shown[0], kGreen);
    EXPECT_EQ(shown[47 * 64 + 63], kBlue);
    EXPECT_TRUE(back.IsBuffering()) << "the buffer lives on";

    // Ending the buffer frees its DC and makes the window's DC the current one again.
    back.Present(nullptr, nullptr, true);
    EXPECT_FALSE(back.IsBuffering());
    EXPECT_EQ(back.GetHDC(), windowDc);
    EXPECT_EQ(GetObjectType(memory), 0u) << "the buffer's DC is gone";
    back.ReleaseDC(handle);
    EXPECT_EQ(back.GetHDC(), nullptr);
}

TEST_F(GdiWrappersTest, BufferOfAPartMapsItsCornerToTheFirstPixel)
{
    CWindow window;
    HWND handle = MakeWindow(window, 64, 48, RGB(255, 0, 0));
    HDC dc = window.GetDC();
    SetPixelV(dc, 12, 11, RGB(0, 255, 0)); // inside the part: copied with the screen
    CDC back;
    back.Attach(dc);
    // Both kinds of buffer have to behave alike; only direct pixel access differs.
    for (bool useDib : {true, false}) {
        SCOPED_TRACE(useDib ? "DIB section" : "compatible bitmap");
        // The rectangle does not start at 0, so the wrapper has to shift coordinates: callers keep
        // using window positions, and (10, 10) is the buffer's first pixel.
        ASSERT_NE(back.BeginBuffer(CRect(10, 10, 40, 30), true, useDib), nullptr);
        EXPECT_EQ(back.GetBits() != nullptr, useDib);
        EXPECT_EQ(back.BufferRect(), CRect(10, 10, 40, 30));
        EXPECT_EQ(back.GetPixel(12, 11), RGB(0, 255, 0)) << "the screen was copied";
        EXPECT_EQ(back.GetPixel(39, 29), RGB(255, 0, 0));
        SetPixelV(back, 10, 10, RGB(0, 0, 255));
        SetPixelV(back, 35, 25, RGB(255, 255, 255));
        if (useDib) {
            auto* bits = static_cast<std::uint32_t*>(back.GetBits());
            // The buffer is 30 wide and 20 high. Its top row is stored last, as row 19, so window
            // pixel (10, 10) is at index 19 * 30. The mask leaves out the unused high byte.
            EXPECT_EQ(bits[19 * 30 + 0] & 0xFFFFFF, kBlue) << "drawing at the corner lands on the first pixel";
        }
        const CRect corner(10, 10, 20, 20);
        // Two separate parts are presented, one at the buffer's corner and one at its far end, so
        // an offset applied to just one side of the copy would show up in the second.
        back.Present(nullptr, &corner, false);
        const CRect far(30, 20, 40, 30);
        back.Present(nullptr, &far, false);
        std::vector<std::uint32_t> shown = Shown(handle, 64, 48);
        EXPECT_EQ(shown[10 * 64 + 10], kBlue);
        EXPECT_EQ(shown[25 * 64 + 35], 0xFFFFFFu);
        EXPECT_EQ(shown[12 * 64 + 12], kRed) << "outside the part nothing changed";
        SetPixelV(back, 11, 10, RGB(0, 0, 255));
        EXPECT_EQ(back.GetPixel(11, 10), RGB(0, 0, 255)) << "drawing goes on after a Present";
        back.EndBuffer();
        EXPECT_EQ(back.GetHDC(), dc);
        // Start the next pass from a plain red window with the green marker.
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 64, 48};
        FillRect(dc, &all, red);
        DeleteObject(red);
        SetPixelV(dc, 12, 11, RGB(0, 255, 0));
    }
    window.ReleaseDC(dc);
}

TEST_F(GdiWrappersTest, BufferFailuresLeaveNothingBehind)
{
    CDC none;
    EXPECT_EQ(none.BeginBuffer(CRect(0, 0, 10, 10), false, true), nullptr) << "no context";
    none.Present(nullptr, nullptr, true); // nothing to present, nothing to end

    TestCanvas canvas(8, 8);
    CDC dc;
    dc.Attach(canvas.dc);
    // A width of 0 is refused before anything changes, so the attached DC stays current.
    EXPECT_EQ(dc.BeginBuffer(CRect(0, 0, 0, 5), false, true), nullptr) << "no pixels";
    EXPECT_FALSE(dc.IsBuffering());
    EXPECT_EQ(dc.GetHDC(), canvas.dc);
    EXPECT_EQ(dc.BeginBuffer(CRect(0, 0, 4, 4), false, true) != nullptr, true);
    HDC firstBuffer = dc.GetHDC();
    // The DC of the first buffer has to be deleted when a second one begins, or each repeated
    // BeginBuffer would leak one.
    EXPECT_NE(dc.BeginBuffer(CRect(0, 0, 6, 6), false, true), nullptr) << "a second buffer replaces the first";
    EXPECT_EQ(GetObjectType(firstBuffer), 0u);
    EXPECT_EQ(dc.BufferInfo().bmWidth, 6);
}

TEST_F(GdiWrappersTest, CleanupPutsBackTheFirstObjectsAndDeletesOnlyOwnedContexts)
{
    TestCanvas canvas(8, 8);
    HGDIOBJ font = GetCurrentObject(canvas.dc, OBJ_FONT);
    HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
    HFONT first = CreateFontA(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "a");
    HFONT second = CreateFontA(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "b");
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    {
        CDC dc;
        dc.Attach(canvas.dc);
        // SelectObject returns what was selected before, as GDI does. The wrapper has to remember
        // the first font it replaced: after two fonts, Cleanup must bring back the original one
        // and not "a".
        EXPECT_EQ(dc.SelectObject(first), font);
        EXPECT_EQ(dc.SelectObject(second), first);
        EXPECT_EQ(dc.SelectObject(red), brush);
        // Null selects nothing and returns null, so it leaves no entry for Cleanup to undo.
        EXPECT_EQ(dc.SelectObject(nullptr), nullptr);
        dc.Cleanup();
        EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), font) << "the font from before the first of them";
        EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
    }
    EXPECT_EQ(GetObjectType(canvas.dc), OBJ_MEMDC) << "an attached context is not deleted";

    // While buffering: the buffer goes, the objects come out of its DC.
    {
        CDC dc;
        dc.Attach(canvas.dc);
        ASSERT_NE(dc.BeginBuffer(CRect(0, 0, 8, 8), false, true), nullptr);
        // The handle is taken while the buffer's bitmap is selected, so that its deletion can be
        // checked after Cleanup.
        HGDIOBJ buffer = GetCurrentObject(dc, OBJ_BITMAP);
        dc.SelectObject(first);
        dc.Cleanup();
        EXPECT_FALSE(dc.IsBuffering());
        EXPECT_EQ(GetObjectType(buffer), 0u);
    }
    // The test still owns the fonts and the brush. They are deleted last, once Cleanup has taken
    // them out of the contexts.
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_TRUE(DeleteObject(red));

    HDC ownedDc = CreateCompatibleDC(nullptr);
    {
        // The second argument passes ownership, so leaving this block deletes the DC.
        CDC owned(ownedDc, true);
    }
    EXPECT_EQ(GetObjectType(ownedDc), 0u) << "an owned context is deleted";
}

TEST_F(GdiWrappersTest, PaintingTakesTheWindowsPaintContext)
{
    CWindow window;
    HWND handle = MakeWindow(window, 32, 32, RGB(0, 0, 0));
    // Marking the whole client area as invalid makes the paint rectangle cover all 32 by 32
    // pixels.
    InvalidateRect(handle, nullptr, FALSE);
    CDC paint;
    HDC dc = paint.BeginPaint(&window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.GetHDC(), dc);
    EXPECT_EQ(CRect(paint.PaintData().rcPaint), CRect(0, 0, 32, 32));
    paint.EndPaint();
    EXPECT_EQ(paint.GetHDC(), nullptr);
    // No update rectangle may be left after painting, or the window would go on receiving
    // WM_PAINT.
    EXPECT_FALSE(GetUpdateRect(handle, nullptr, FALSE));
    EXPECT_EQ(GetObjectType(dc), OBJ_DC) << "a paint context of an own-DC window is never deleted";
}

TEST_F(GdiWrappersTest, MaskRegionKeepsNonWhiteRunsRowByRow)
{
    // The bitmap loading test registers the same id with another picture. If both tests run in one
    // process, the newer registration has to be the one that Load finds.
    RegisterMask(30002, {
                            "#..##.r.",
                            "........",
                            "wwwwwwww",
                            ".######.",
                        });
    CWindow window;
    // The window is larger than the 8 by 4 mask, so the area beyond the mask can be tested too.
    HWND handle = MakeWindow(window, 10, 6, RGB(0, 0, 0));
    CBitmap mask;
    ASSERT_TRUE(mask.Load(30002));
    ASSERT_TRUE(window.SetRegionFromMask(mask));

    // GetWindowRgn copies into an existing region, so one has to be created first, and the test
    // deletes it.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(handle, region), COMPLEXREGION);
    // Each run of non-white pixels becomes a rectangle one row high. The first row gives columns
    // 0, 3 to 4 and 6; the blank row gives none; the third is near white, which is not white, and
    // so counts in full; the last gives columns 1 to 6.
    EXPECT_EQ(Describe(RegionRects(region)), "(0,0,1,1)(3,0,5,1)(6,0,7,1)(0,2,8,3)(1,3,7,4)");
    EXPECT_FALSE(PtInRegion(region, 8, 2)) << "beyond the mask's width";
    EXPECT_FALSE(PtInRegion(region, 3, 5)) << "beyond the mask's height";

    HDC dc = window.GetDC();
    RECT box;
    // Drawing is clipped to the region too. The box around all the runs goes from (0, 0) to (8,
    // 4).
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, 8, 4));
    window.ReleaseDC(dc);

    // An unloaded mask changes nothing.
    CBitmap empty;
    EXPECT_FALSE(window.SetRegionFromMask(empty));
    HRGN still = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(handle, still);
    EXPECT_TRUE(EqualRgn(region, still));
    DeleteObject(still);
    DeleteObject(region);
}

TEST_F(GdiWrappersTest, AllWhiteMaskMakesTheWindowVanish)
{
    RegisterMask(30003, {"....", "...."});
    CWindow window;
    HWND handle = MakeWindow(window, 4, 2, RGB(0, 0, 0));
    CBitmap mask;
    ASSERT_TRUE(mask.Load(30003));
    // A mask without any non-white pixel still counts as applied. It sets an empty region, which
    // is different from having no region and showing the whole window.
    ASSERT_TRUE(window.SetRegionFromMask(mask));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(handle, region);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
    HDC dc = window.GetDC();
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    window.ReleaseDC(dc);
    // The window covers (300, 200) to (304, 202), so this point would hit it if the region were
    // not empty.
    EXPECT_NE(WindowFromPoint(POINT{301, 200}), handle) << "no input reaches it";
}

} // namespace
