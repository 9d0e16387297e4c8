// The disk's bitmap resources through the engine's wrappers: sizes, depths, and the skin
// shown through a back buffer inside the shape of its masks.
#include "engine/app/Bitmap.h"
#include "engine/app/DC.h"
#include "engine/app/Window.h"
#include "tests/platform/win32/GdiTestSupport.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Runs bitmap and window checks without a visible desktop. One test compares loaded bitmaps with a
// table of sizes and depths; the other draws the skin into a back buffer, presents it to a window
// cut to a mask, and compares the result pixel by pixel with the source bitmaps.
class SkinResources : public ::testing::Test {
protected:
    // Set once, before the first test creates a window, since SDL reads the variable when its
    // video starts. The last argument replaces a value already in the environment.
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    // Empties the thread's message queue, so messages left over from one test's windows are not
    // met by the next test.
    void TearDown() override
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static std::vector<std::uint32_t> Shown(HWND window, int width, int height)
    {
        std::vector<std::uint32_t> image = WindowPixels(window, width, height);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_FALSE(image.empty());
        return image;
    }
};

TEST_F(SkinResources, TheDisksBitmapResourcesLoadAtTheirSizes)
{
    const struct {
        int id, width, height, bits;
    } resources[] = {
        {102, 530, 356, 32}, {109, 318, 198, 32}, {111, 530, 356, 32}, {112, 140, 38, 32}, {113, 140, 38, 32},
        {114, 25, 71, 32},   {115, 13, 7, 32},    {116, 13, 19, 32},   {117, 336, 7, 8},   {119, 10, 8, 32},
    };
    for (const auto& r : resources) {
        SCOPED_TRACE(r.id);
        CBitmap bitmap;
        // As a DIB section the bitmap keeps its own depth instead of taking the screen's, which
        // the 8-bit entry 117 depends on.
        ASSERT_TRUE(bitmap.Load(r.id, LR_CREATEDIBSECTION));
        EXPECT_EQ(bitmap.Width(), r.width);
        EXPECT_EQ(bitmap.Height(), r.height);
        EXPECT_EQ(bitmap.Info().bmBitsPixel, r.bits);
        EXPECT_EQ(GetCurrentObject(bitmap.GetDC(), OBJ_BITMAP), bitmap.GetHandle()) << "selected into its own DC";
    }
}

TEST_F(SkinResources, TheSkinShowsThroughTheBackBufferInsideTheMasksShape)
{
    CBitmap skin, windowMask, viewMask;
    ASSERT_TRUE(skin.Load(102));
    ASSERT_TRUE(windowMask.Load(111));
    ASSERT_TRUE(viewMask.Load(109));
    CWindow main;
    HWND handle = main.Create(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOPMOST, "EngineGdiSkinTest",
                              "skin", 0, 0, skin.Width(), skin.Height(), nullptr, nullptr, nullptr, nullptr,
                              LoadCursorA(nullptr, IDC_ARROW), nullptr, CS_OWNDC);
    ASSERT_NE(handle, nullptr);
    CDC back;
    back.Attach(main.GetDC());
    ASSERT_NE(back.BeginBuffer(main.ClientRect(), false, true), nullptr);
    skin.Draw(back, 0, 0, skin.Width(), skin.Height(), 0, 0);
    // The shape is set before the window is shown, and the buffer is presented only after that, so
    // the pixels read back come from a window that is already cut.
    ASSERT_TRUE(main.SetRegionFromMask(windowMask));
    main.ShowWindow(SW_SHOWNA);
    back.Present(nullptr, nullptr, false);

    const int width = skin.Width(), height = skin.Height();
    std::vector<std::uint32_t> shown = Shown(handle, width, height);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    // COMPLEXREGION means the shape is more than a single rectangle.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(handle, region), COMPLEXREGION);
    int wrongShape = 0, wrongColour = 0, inside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // White in the mask means cut away; every other colour keeps the pixel.
            bool kept = GetPixel(windowMask.GetDC(), x, y) != 0xFFFFFF;
            wrongShape += (PtInRegion(region, x, y) != FALSE) != kept;
            if (!kept)
                continue;
            ++inside;
            COLORREF c = GetPixel(skin.GetDC(), x, y);
            // A COLORREF has red in its lowest byte, the window image has it in bits 16 to 23:
            // 0x00332211 becomes 0x112233.
            std::uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            wrongColour += shown[static_cast<std::size_t>(y) * width + x] != rgb;
        }
    }
    DeleteObject(region);
    EXPECT_EQ(wrongShape, 0);
    EXPECT_EQ(wrongColour, 0);
    // For 530 x 356 the bound is 47170 pixels; a mask read as all white would otherwise pass both
    // counts above.
    EXPECT_GT(inside, width * height / 4) << "the shape is most of the window";

    // The view's mask is 16 rows shorter than the view: those rows are cut off.
    CWindow view;
    ASSERT_NE(view.Create(WS_CHILD | WS_VISIBLE, 0, "EngineGdiSkinView", "", 98, 113, 318, 214, handle, nullptr,
                          nullptr, nullptr, nullptr, nullptr, 0),
              nullptr);
    ASSERT_TRUE(view.SetRegionFromMask(viewMask));
    HDC dc = view.GetDC();
    RECT box;
    // Unclipped, the box would reach down to 214. The lower bound of 100 catches a region that
    // cuts away too much.
    EXPECT_NE(GetClipBox(dc, &box), NULLREGION);
    EXPECT_LE(box.bottom, 198);
    EXPECT_GT(box.bottom, 100);
    view.ReleaseDC(dc);
    back.EndBuffer();
    back.ReleaseDC(handle);
}

} // namespace
