// CSkinAnimation: the frame's artwork: bubble, scroller, time, eyes, level meter and spin.
#include "disk/skin/SkinAnimation.h"

#include "disk/player/ModulePlayer.h"
#include "disk/player/Playlist.h"
#include "disk/skin/SkinLayout.h"
#include "disk/skin/TimeText.h"

#include "crt/Rand.h"

#include <cmath>
#include <cstring>

namespace {

// Advances the window's moving pieces by one frame per Paint call. Begin measures the scroller and
// needs the font loaded; SetTitle sets up a bubble animation that later frames carry out. Bubble
// width and scroller position follow the clock, while title scrolling, wave, blink and spin
// advance per frame and so depend on the frame rate. The player supplies the time, level and
// playlist entry, and pausing it freezes the time, meter and spin.
constexpr float TWO_PI = 6.2831855f;
constexpr float SPIN_PERIOD = 2010.6194f; // 640 pi

} // namespace

void CSkinAnimation::Begin()
{
    m_iScrollerWidth = m_art.Font().TextWidth(g_pszScroller);
    m_iScrollerLength = static_cast<int>(std::strlen(g_pszScroller));
    m_iScrollPosition = 0;
    m_fWavePhase = 0.0f;
    m_fSpinSign = -1.0f;
}

void CSkinAnimation::Paint(DWORD dwNow, DWORD dwStart, const CModulePlayer& player)
{
    PaintBubble(dwNow);
    PaintScroller(dwNow, dwStart);
    PaintTime(dwNow, player);
    BlinkEyes();
    // Runs last because it advances the frame counter that BlinkEyes reads.
    PaintMeterAndSpin(player);
}

void CSkinAnimation::SetTitle(const char* pszTitle, DWORD dwNow)
{
    m_strTitle = pszTitle;
    // Starting from the width now on screen lets a title change in mid-animation continue without
    // a jump.
    m_iBubbleStartWidth = m_iBubbleWidth;
    m_iTitleWidth = m_art.Font().TextWidth(pszTitle);
    // A 100-pixel title asks for 104. The bubble is 183 wide, so targets above 179 are capped
    // there and the title scrolls.
    m_iBubbleTarget = m_iTitleWidth + 4 > 20 ? m_iTitleWidth + 4 : 20;
    if (skin::kBubble.Width() - 4 < m_iBubbleTarget) {
        m_bTitleScrolls = true;
        m_iBubbleTarget = skin::kBubble.Width() - 4;
        m_iTitleOffset = 0;
        m_iBubbleFrame = 0;
        m_iTitleDirection = 1;
        m_iBubblePause = 0;
    } else {
        m_bTitleScrolls = false;
    }
    // A bubble already at its width ends its animation at the next frame.
    m_dwBubbleStart = dwNow;
    // Backdating by the full 500 ms makes t reach 1 at once, so the new title still gets drawn
    // although the width does not change.
    if (m_iBubbleStartWidth == m_iBubbleTarget)
        m_dwBubbleStart -= 500;
}

void CSkinAnimation::PaintBubble(DWORD dwNow)
{
    const CRect& rect = skin::kBubble;
    const DWORD now = dwNow;
    // Zero means no animation is running.
    if (m_dwBubbleStart != 0) {
        if (m_bFirstBubble) {
            // The first animation is timed from the first painted frame, so any delay after
            // SetTitle does not shorten it.
            m_dwBubbleStart = now;
            m_bFirstBubble = false;
        }
        // The change takes 500 ms: from 20 to 104, 250 ms in, the width is 20 + 84 * 0.5 = 62.
        float t = static_cast<float>(now - m_dwBubbleStart) * 0.002f;
        if (t > 1.0f)
            t = 1.0f;
        // The whole sum is truncated, so a shrinking bubble rounds toward zero too.
        int width = static_cast<int>(static_cast<float>(m_iBubbleStartWidth) +
                                     static_cast<float>(m_iBubbleTarget - m_iBubbleStartWidth) * t);
        if (width < 20)
            width = 20;
        // Skips frames that would look the same, but never the final one, which must draw the
        // title and end the animation.
        if (width == m_iBubbleWidth && width != m_iBubbleTarget)
            return;
        m_iBubbleWidth = width;
        m_art.Restore(rect);
        m_art.DrawBubbleBody(width, true);
        if (width == m_iBubbleTarget) {
            m_dwBubbleStart = 0;
            if (!m_bTitleScrolls)
                m_art.DrawBubbleTitle(m_strTitle.c_str());
        }
        m_art.PresentRect(rect.Inflated(20));
        return;
    }
    if (!m_bTitleScrolls)
        return;
    if (m_iBubblePause > 0) {
        --m_iBubblePause;
        return;
    }
    // One pixel every fourth frame. Pauses return earlier and do not advance this counter.
    if (m_iBubbleFrame % 4 == 0) {
        const int clipWidth = rect.Width() - 8;
        // Repainting the body erases the old text; the tail is still there from the width
        // animation.
        m_art.DrawBubbleBody(m_iBubbleWidth, false);
        m_art.DrawBubbleClipped(m_strTitle.c_str(), m_iTitleOffset);
        // A 200-pixel title in the 175-pixel clip turns back at offset 25. Titles scroll only from
        // 176 pixels up, so the two ends never coincide. Each end holds for 60 frames.
        if (m_iTitleOffset >= m_iTitleWidth - clipWidth) {
            m_iTitleDirection = -1;
            m_iBubblePause = 60;
        }
        if (m_iTitleOffset <= 0) {
            m_iTitleDirection = 1;
            m_iBubblePause = 60;
        }
        m_iTitleOffset += m_iTitleDirection;
        m_art.PresentRect(rect);
    }
    ++m_iBubbleFrame;
}

void CSkinAnimation::PaintScroller(DWORD dwNow, DWORD dwStart)
{
    const CRect& rect = skin::kScroller;
    m_art.DrawScroller(g_pszScroller, m_iScrollPosition, m_fWavePhase);
    // The text moves a pixel every 16 ms and starts again once it has left completely.
    const DWORD moved = (dwNow - dwStart) >> 4;
    // With a 1000-pixel text, 32000 ms is 2000 pixels, modulo 316 + 1000 gives 684. The new
    // position is drawn in the next frame.
    m_iScrollPosition = static_cast<int>(moved % static_cast<DWORD>(rect.Width() + m_iScrollerWidth));
    // Wrapping at a full turn leaves the sine unchanged and keeps the float small enough for 0.02
    // steps to stay accurate.
    m_fWavePhase = std::fmod(m_fWavePhase + 0.02f, TWO_PI);
    m_art.PresentRect(rect);
}

void CSkinAnimation::PaintTime(DWORD dwNow, const CModulePlayer& player)
{
    if (player.IsPaused())
        return;
    const CString text = FormatTimeText(player.GetLength(), dwNow, player.GetSongStart(), m_bShowRemaining);
    m_art.DrawTime(text.c_str());
    m_art.PresentRect(skin::kTimeText);
}

void CSkinAnimation::BlinkEyes()
{
    // With the initial offset of 10, the eyes first close at frame 190 and open at 195.
    const unsigned phase = (m_nFrame + static_cast<unsigned>(m_iBlinkOffset)) % 200u;
    if (phase == 0) {
        m_art.DrawEyes(true);
        m_art.PresentRect(m_art.EyesRect());
    } else if (phase == 5) {
        m_art.DrawEyes(false);
        m_art.PresentRect(m_art.EyesRect());
        // The random jump moves phase 5 to at most 154, so it cannot skip phase 0; the next blink
        // comes 46 to 195 frames later.
        m_iBlinkOffset += crt::rand() % 150;
    }
}

void CSkinAnimation::DrawMeter(int iLeft, int iRight)
{
    m_art.DrawMeter(iLeft, iRight);
    m_art.PresentRect(m_art.MeterRect());
}

void CSkinAnimation::PaintMeterAndSpin(const CModulePlayer& player)
{
    if (!player.IsPaused()) {
        DWORD level = BASS_ChannelGetLevel(player.GetMusic());
        // BASS returns all ones on failure, which would otherwise read as two huge levels.
        if (level == 0xFFFFFFFF)
            level = 0;
        const int left = LOWORD(level);
        const int right = HIWORD(level);
        DrawMeter(left, right);
        const PlaylistEntry& entry = player.CurrentEntry();
        const float loudness = static_cast<float>(left + right) * 0.5f / entry.fLevelDiv;
        // Levels 60 and 40 with a divisor of 50 give loudness 1 and a step of 0.5, whatever the
        // exponent. The constant 1 keeps the view turning in quiet passages.
        m_fSpinAngle += (1.0f + std::pow(loudness, entry.fLevelExp)) * 0.25f * m_fSpinSign;
    }
    // fmod keeps the sign, so the angle stays between minus and plus one period.
    m_fSpinAngle = std::fmod(m_fSpinAngle, SPIN_PERIOD);
    // Counted even while paused, so the eyes go on blinking.
    ++m_nFrame;
}
