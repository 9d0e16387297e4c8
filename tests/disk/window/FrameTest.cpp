// The main window's frame, driven frame by frame on the test's thread: the bubble, the
// time text, the level meter and the spin angle, checked on the back buffer.
#include "tests/support/RunFolder.h"

#include "disk/DiskApp.h"
#include "disk/skin/SkinLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CDiskApp>();
        ASSERT_TRUE(m_app->InitInstance());
        window = &m_app->GetMainWindow();
    }
    void TearDown() override
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        // No loop ran here: the quit message of the window's end must not reach the
        // next test's loop.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        m_app.reset();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            window->RenderFrame();
    }
    // Frames until the bubble is idle at its target width (the animation takes 500 ms).
    bool FramesUntilBubbleSettles()
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            window->RenderFrame();
            if (window->Skin().GetBubbleWidth() == window->Skin().GetBubbleTarget() && window->Skin().IsBubbleIdle())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    COLORREF BackPixel(int x, int y) { return GetPixel(window->GetBackBuffer(), x, y); }
    COLORREF SkinPixel(int x, int y) { return GetPixel(window->GetArtwork().Skin().GetDC(), x, y); }

    // A text of two letters repeated, exactly the wanted pixels wide.
    std::string TextOfWidth(int wanted)
    {
        const CBitmapFont& font = window->Skin().GetFont();
        const std::string letters = "abcdefghijklmnopqrstuvwxyz";
        for (char a : letters) {
            for (char b : letters) {
                for (int n = 0; n <= 60; ++n) {
                    std::string text(static_cast<std::size_t>(n), a);
                    while (font.TextWidth(text.c_str()) < wanted)
                        text += b;
                    if (font.TextWidth(text.c_str()) == wanted)
                        return text;
                }
            }
        }
        ADD_FAILURE() << "no text " << wanted << " pixels wide";
        return "m";
    }

    disktest::RunFolder m_folder{"disk_window_"};
    std::unique_ptr<CDiskApp> m_app;
    CMainWindow* window = nullptr;
};

TEST_F(FrameTest, BubbleGrowsToItsTitleAndScrollsTitlesTooWide)
{
    const struct {
        int titleWidth;
        int bubbleWidth;
        bool scrolls;
    } cases[] = {{10, 20, false}, {100, 104, false}, {180, 179, true}};
    const CRect& rect = skin::kBubble;
    for (const auto& c : cases) {
        const std::string title = TextOfWidth(c.titleWidth);
        window->SetTitle(title.c_str());
        ASSERT_TRUE(FramesUntilBubbleSettles()) << c.titleWidth;
        const int expected = c.bubbleWidth;
        EXPECT_EQ(window->Skin().GetBubbleWidth(), expected) << c.titleWidth;
        EXPECT_EQ(window->Skin().IsTitleScrolling(), c.scrolls) << c.titleWidth;
        // Centred: the skin shows just outside the body, the body just inside it.
        const int x0 = rect.left + rect.Width() / 2 - expected / 2;
        const int y = rect.top + 6;
        if (x0 - 1 >= rect.left) {
            EXPECT_EQ(BackPixel(x0 - 1, y), SkinPixel(x0 - 1, y)) << c.titleWidth;
        }
        EXPECT_NE(BackPixel(x0 + 1, y), SkinPixel(x0 + 1, y)) << c.titleWidth;
        EXPECT_NE(BackPixel(x0 + expected - 2, y), SkinPixel(x0 + expected - 2, y)) << c.titleWidth;
    }
    // A scrolling title moves a pixel, waits 60 frames at its start, then moves a pixel
    // every 4th frame.
    const int offset = window->Skin().GetTitleOffset();
    Frames(61 + 8);
    EXPECT_EQ(window->Skin().GetTitleOffset(), offset + 3);
}

// Shrinking from 179 to 104 pixels, every frame's width is start + (target - start) x t
// truncated as a whole (at t = 0.5: 141, not 142).
TEST_F(FrameTest, ShrinkingBubbleFollowsTheAnimationFormula)
{
    window->SetTitle(TextOfWidth(180).c_str());
    ASSERT_TRUE(FramesUntilBubbleSettles());
    ASSERT_EQ(window->Skin().GetBubbleWidth(), 179);
    const DWORD start = window->View().GetView()->m_dwFrameTime;
    window->SetTitle(TextOfWidth(100).c_str());
    ASSERT_EQ(window->Skin().GetBubbleTarget(), 104);
    int between = 0;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!window->Skin().IsBubbleIdle() && std::chrono::steady_clock::now() < end) {
        window->RenderFrame();
        const float t = std::min(1.0f, static_cast<float>(window->View().GetView()->m_dwFrameTime - start) * 0.002f);
        const int expected = static_cast<int>(179.0f + (104.0f - 179.0f) * t);
        ASSERT_EQ(window->Skin().GetBubbleWidth(), expected) << "t " << t;
        between += expected > 104 && expected < 179 ? 1 : 0;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(window->Skin().IsBubbleIdle());
    EXPECT_EQ(window->Skin().GetBubbleWidth(), 104);
    EXPECT_GT(between, 0) << "no frame fell inside the animation";
}

TEST_F(FrameTest, TitleOfTheSameWidthIsDrawnAtOnce)
{
    const std::string title = TextOfWidth(60);
    window->SetTitle(title.c_str());
    ASSERT_TRUE(FramesUntilBubbleSettles());
    // Another title of the same width: the next frame ends the animation with the text.
    std::string other = title;
    other[0] = other[0] == 'm' ? 'w' : 'm';
    if (window->Skin().GetFont().TextWidth(other.c_str()) != window->Skin().GetFont().TextWidth(title.c_str()))
        other = title;
    window->SetTitle(other.c_str());
    window->RenderFrame();
    EXPECT_TRUE(window->Skin().IsBubbleIdle());
    int ink = 0;
    for (int x = skin::kBubble.left; x < skin::kBubble.right; ++x) {
        for (int y = skin::kBubble.top; y < skin::kBubble.top + 11; ++y)
            ink += BackPixel(x, y) == 0x000000 ? 1 : 0;
    }
    EXPECT_GT(ink, 20) << "the title's black ink";
}

TEST_F(FrameTest, MeterShowsEachChannelsLevel)
{
    window->Skin().DrawMeter(64, 0);
    const CRect& m = window->GetArtwork().MeterRect();
    const int half = m.Width() / 2;
    HDC meter = window->GetArtwork().Meter().GetDC();
    const int filledFrom = m.Height() - m.Height() * 64 / 128;
    for (int y = 0; y < m.Height(); ++y) {
        const int xl = half / 2;
        const int xr = half + half / 2;
        if (y < filledFrom)
            EXPECT_EQ(BackPixel(m.left + xl, m.top + y), SkinPixel(m.left + xl, m.top + y)) << "left, row " << y;
        else
            EXPECT_EQ(BackPixel(m.left + xl, m.top + y), GetPixel(meter, xl, y)) << "left, row " << y;
        EXPECT_EQ(BackPixel(m.left + xr, m.top + y), SkinPixel(m.left + xr, m.top + y)) << "right, row " << y;
    }
}

TEST_F(FrameTest, SpinAngleHoldsWhilePausedButStaysReduced)
{
    Frames(3);
    window->Player().Pause();
    ASSERT_TRUE(window->Player().IsPaused());
    window->Skin().SetSpinAngle(3000.0f);
    window->RenderFrame();
    const float reduced = window->Skin().GetSpinAngle();
    EXPECT_NEAR(reduced, std::fmod(3000.0f, 2010.6194f), 1e-3);
    Frames(5);
    EXPECT_EQ(window->Skin().GetSpinAngle(), reduced);
    // Playing again, it turns: the first song turns forwards.
    window->Player().Play();
    Frames(2);
    EXPECT_GT(window->Skin().GetSpinAngle(), reduced);
}

TEST_F(FrameTest, TimeTextFreezesWhilePaused)
{
    const CRect& t = skin::kTimeText;
    Frames(2);
    window->Player().Pause();
    // Scribble over the time text: a paused frame must not repaint it.
    const CRect block(t.left, t.top, t.left + 5, t.top + 5);
    FillRect(window->GetBackBuffer(), &block, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Frames(3);
    EXPECT_EQ(BackPixel(t.left + 1, t.top + 1), 0xFFFFFFu);
    window->Player().Play();
    window->RenderFrame();
    EXPECT_EQ(BackPixel(t.left + 1, t.top + 1), SkinPixel(t.left + 1, t.top + 1)) << "restored and redrawn";
}

} // namespace
