// CMainWindow: the frame: bubble, scroller, time, eyes, level meter and spin around the
// 3D view's scene.
#include "disk/MainWindow.h"

#include "disk/Playlist.h"
#include "disk/SkinLayout.h"
#include "disk/TimeText.h"

#include "crt/Rand.h"

#include <cmath>

namespace {

// Draws one frame in a fixed order: the frame time is updated first, the artwork painters run,
// then the scene, the particles and the iris, and Present follows EndScene. The painters keep
// their state in members from frame to frame; the bubble's width, the scroller and the time text
// go by the view's frame time, while the title's scrolling, the blinking and the spin advance by
// frames. SetTitle only records where the bubble starts and should end, and PaintBubble brings it
// there.
constexpr float TWO_PI = 6.2831855f;
constexpr float SPIN_PERIOD = 2010.6194f; // 640 pi

} // namespace

void CMainWindow::SetTitle(const char* pszTitle)
{
    m_strTitle = pszTitle;
    // Starting from the width now shown lets a title that arrives in mid-animation carry on
    // without a jump.
    m_iBubbleStartWidth = m_iBubbleWidth;
    m_iTitleWidth = m_art.Font().TextWidth(pszTitle);
    // A title 10 pixels wide gets a bubble of 20, one of 100 gets 104. One too wide for the
    // artwork gets the widest bubble and scrolls.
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
    m_dwBubbleStart = GetFrameClock();
    if (m_iBubbleStartWidth == m_iBubbleTarget)
        m_dwBubbleStart -= 500;
}

void CMainWindow::RenderFrame()
{
    // The loop may run one more frame after the window has gone.
    if (m_bDestroyed || !m_spView)
        return;
    m_spView->UpdateFrameTime();
    // OnPatternRow passes this copy to ReadRowNotes as the time of the rows it reads.
    m_dwNoteClock = m_spView->m_dwFrameTime;
    m_spDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_spDevice->BeginScene();

    // Sections of the frame are marked for a profiler (D3DPERF_BeginEvent); unheard,
    // the marks cost an atomic load each.
    D3DPERF_BeginEvent(0, u"artwork");
    PaintBubble();
    PaintScroller();
    PaintTime();
    BlinkEyes();
    PaintMeterAndSpin();
    D3DPERF_EndEvent();
    RenderScene();
    RenderParticles();
    DrawIntro();

    m_spDevice->EndScene();
    D3DPERF_BeginEvent(0, u"present");
    m_spView->Present(nullptr, nullptr, nullptr, nullptr);
    D3DPERF_EndEvent();
}

void CMainWindow::PaintBubble()
{
    const CRect& rect = skin::kBubble;
    const DWORD now = m_spView->m_dwFrameTime;
    // Zero means that no width animation is running.
    if (m_dwBubbleStart != 0) {
        // The first animation is timed from its first painted frame, so the time spent before that
        // doesn't shorten it.
        if (m_bFirstBubble) {
            m_dwBubbleStart = now;
            m_bFirstBubble = false;
        }
        // The animation lasts 500 ms: after 250 ms t is 0.5, and a bubble going from 20 to 104 is
        // 62 wide.
        float t = static_cast<float>(now - m_dwBubbleStart) * 0.002f;
        if (t > 1.0f)
            t = 1.0f;
        // The whole sum is truncated, so a shrinking bubble rounds toward zero too.
        int width = static_cast<int>(static_cast<float>(m_iBubbleStartWidth) +
                                     static_cast<float>(m_iBubbleTarget - m_iBubbleStartWidth) * t);
        if (width < 20)
            width = 20;
        // An unchanged width needs no redraw, except at the target, where the start must still be
        // cleared and a title that fits drawn.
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
        PresentRect(rect.Inflated(20));
        return;
    }
    if (!m_bTitleScrolls)
        return;
    if (m_iBubblePause > 0) {
        --m_iBubblePause;
        return;
    }
    if (m_iBubbleFrame % 4 == 0) {
        const int clipWidth = rect.Width() - 8;
        m_art.DrawBubbleBody(m_iBubbleWidth, false);
        m_art.DrawBubbleClipped(m_strTitle.c_str(), m_iTitleOffset);
        // The text waits 60 frames at either end. A title of 200 in a clip of 150 runs from offset
        // 0 to 50 and back. SetTitle lets only titles wider than the clip scroll, so the two ends
        // never coincide.
        if (m_iTitleOffset >= m_iTitleWidth - clipWidth) {
            m_iTitleDirection = -1;
            m_iBubblePause = 60;
        }
        if (m_iTitleOffset <= 0) {
            m_iTitleDirection = 1;
            m_iBubblePause = 60;
        }
        m_iTitleOffset += m_iTitleDirection;
        PresentRect(rect);
    }
    ++m_iBubbleFrame;
}

void CMainWindow::PaintScroller()
{
    const CRect& rect = skin::kScroller;
    m_art.DrawScroller(g_pszScroller, m_iScrollPosition, m_fWavePhase);
    // The text moves a pixel every 16 ms and starts again once it has left completely.
    const DWORD moved = (m_spView->m_dwFrameTime - m_spView->m_dwStartTime) >> 4;
    m_iScrollPosition = static_cast<int>(moved % static_cast<DWORD>(rect.Width() + m_iScrollerWidth));
    m_fWavePhase = std::fmod(m_fWavePhase + 0.02f, TWO_PI);
    PresentRect(rect);
}

void CMainWindow::PaintTime()
{
    if (m_bPaused)
        return;
    const CString text = FormatTimeText(m_fLength, m_spView->m_dwFrameTime, m_dwSongStart, m_bShowRemaining);
    m_art.DrawTime(text.c_str());
    PresentRect(skin::kTimeText);
}

void CMainWindow::BlinkEyes()
{
    const unsigned phase = (m_nFrame + static_cast<unsigned>(m_iBlinkOffset)) % 200u;
    if (phase == 0) {
        m_art.DrawEyes(true);
        PresentRect(m_art.EyesRect());
    } else if (phase == 5) {
        // The offset changes only here, so phase 5 always follows phase 0. A random step of 100
        // moves the phase to 105, and the next blink comes 95 frames later instead of 195.
        m_art.DrawEyes(false);
        PresentRect(m_art.EyesRect());
        m_iBlinkOffset += crt::rand() % 150;
    }
}

void CMainWindow::DrawMeter(int iLeft, int iRight)
{
    m_art.DrawMeter(iLeft, iRight);
    PresentRect(m_art.MeterRect());
}

void CMainWindow::PaintMeterAndSpin()
{
    if (!m_bPaused) {
        DWORD level = BASS_ChannelGetLevel(m_hMusic);
        // BASS reports failure as all bits set, which would otherwise read as 65535 on both
        // channels.
        if (level == 0xFFFFFFFF)
            level = 0;
        const int left = LOWORD(level);
        const int right = HIWORD(level);
        DrawMeter(left, right);
        const PlaylistEntry& entry = g_playlist[m_iSong];
        const float loudness = static_cast<float>(left + right) * 0.5f / entry.fLevelDiv;
        // At a loudness of 1 the angle moves by (1 + 1) * 0.25 = 0.5 a frame; m_fSpinSign gives
        // the direction.
        m_fSpinAngle += (1.0f + std::pow(loudness, entry.fLevelExp)) * 0.25f * m_fSpinSign;
    }
    m_fSpinAngle = std::fmod(m_fSpinAngle, SPIN_PERIOD);
    // Counted while paused too, so the eyes go on blinking and RenderScene's camera path goes on.
    ++m_nFrame;
}
