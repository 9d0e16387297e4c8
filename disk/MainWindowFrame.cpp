// CMainWindow: the frame: bubble, scroller, time, eyes, level meter and spin around the
// 3D view's scene.
#include "disk/MainWindow.h"

#include "disk/Playlist.h"
#include "disk/SkinLayout.h"
#include "disk/TimeText.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr COLORREF BLACK = 0x000000;
constexpr COLORREF SCROLLER_INK = 0xD2FF96; // (210, 255, 150)
constexpr float TWO_PI = 6.2831855f;
constexpr float SPIN_PERIOD = 2010.6194f; // 640 pi

} // namespace

void CMainWindow::SetTitle(const char* pszTitle)
{
    m_strTitle = pszTitle;
    m_iBubbleStartWidth = m_iBubbleWidth;
    m_iTitleWidth = m_font.TextWidth(pszTitle);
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
    m_spDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_spDevice->BeginScene();

    PaintBubble();
    PaintScroller();
    PaintTime();
    BlinkEyes();
    PaintMeterAndSpin();

    m_spDevice->EndScene();
    m_spView->Present(nullptr, nullptr, nullptr, nullptr);
}

void CMainWindow::DrawBubbleBody(int x0, bool bTail)
{
    const CRect& rect = skin::kBubble;
    const int bw = m_bubble.Width();
    HDC src = m_bubble.GetDC();
    const int width = m_iBubbleWidth;
    // Black is transparent in the bubble's pieces.
    TransparentBlt(m_backBuffer, x0, rect.top, 3, 13, src, 0, 0, 3, 13, BLACK);
    TransparentBlt(m_backBuffer, x0 + width - 3, rect.top, 3, 13, src, bw - 3, 0, 3, 13, BLACK);
    TransparentBlt(m_backBuffer, x0 + 3, rect.top, width - 6, 13, src, 4, 0, bw - 8, 13, BLACK);
    if (bTail)
        TransparentBlt(m_backBuffer, rect.left + rect.Width() / 2, rect.top + 13, 7, 6, src, 3, 13, 7, 6, BLACK);
}

void CMainWindow::PaintBubble()
{
    const CRect& rect = skin::kBubble;
    const DWORD now = m_spView->m_dwFrameTime;
    if (m_dwBubbleStart != 0) {
        if (m_bFirstBubble) {
            m_dwBubbleStart = now;
            m_bFirstBubble = false;
        }
        float t = static_cast<float>(now - m_dwBubbleStart) * 0.002f;
        if (t > 1.0f)
            t = 1.0f;
        int width = m_iBubbleStartWidth + static_cast<int>(static_cast<float>(m_iBubbleTarget - m_iBubbleStartWidth) * t);
        if (width < 20)
            width = 20;
        if (width == m_iBubbleWidth && width != m_iBubbleTarget)
            return;
        m_iBubbleWidth = width;
        Restore(rect);
        DrawBubbleBody(rect.left + rect.Width() / 2 - width / 2, true);
        if (width == m_iBubbleTarget) {
            m_dwBubbleStart = 0;
            if (!m_bTitleScrolls)
                m_font.DrawString(m_backBuffer, rect.left + rect.Width() / 2, rect.top + 10, m_strTitle.c_str(), BLACK, 1);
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
        const CRect clip(rect.left + 4, rect.top + 2, rect.right - 4, rect.top + 10);
        DrawBubbleBody(rect.left + rect.Width() / 2 - m_iBubbleWidth / 2, false);
        m_font.DrawClipped(m_backBuffer, clip, m_iTitleOffset, m_strTitle.c_str(), BLACK);
        if (m_iTitleOffset >= m_iTitleWidth - clip.Width()) {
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
    Restore(CRect(rect.left, rect.top, rect.right, rect.bottom + 1));
    const int advanceBlank = m_font.GetSpaceWidth() + m_font.GetSpacing();
    for (int pass = 0; pass < 2; ++pass) {
        const bool bShadow = pass == 0;
        int p = 0;
        for (const char* c = g_pszScroller; *c; ++c) {
            if (*c == ' ') {
                p += advanceBlank;
                continue;
            }
            const int glyph = m_font.GlyphIndex(*c);
            if (glyph < 0)
                continue;
            const int x = rect.right - m_iScrollPosition + p;
            const int w = static_cast<int>(8.0 * std::sin(m_fWavePhase + x * 0.0625));
            if (x > rect.right)
                break;
            if (x >= rect.left - 10) {
                if (bShadow)
                    m_font.DrawGlyph(m_backBuffer, x + 1, rect.bottom + w - 7, *c, BLACK);
                else
                    m_font.DrawGlyph(m_backBuffer, x, rect.bottom + w - 8, *c, SCROLLER_INK);
            }
            p += m_font.GlyphWidth(glyph) + m_font.GetSpacing();
        }
    }
    const DWORD moved = (m_spView->m_dwFrameTime - m_spView->m_dwStartTime) >> 4;
    m_iScrollPosition = static_cast<int>(moved % static_cast<DWORD>(rect.Width() + m_iScrollerWidth));
    m_fWavePhase = std::fmod(m_fWavePhase + 0.02f, TWO_PI);
    // Glyphs that reached past the scroller's ends are wiped off.
    Restore(CRect(rect.left - 20, rect.top, rect.left, rect.bottom));
    Restore(CRect(rect.right, rect.top, rect.right + 20, rect.bottom));
    PresentRect(rect);
}

void CMainWindow::PaintTime()
{
    if (m_bPaused)
        return;
    const CRect& rect = skin::kTimeText;
    Restore(rect);
    const CString text = FormatTimeText(m_fLength, m_spView->m_dwFrameTime, m_dwSongStart, m_bShowRemaining);
    m_font.DrawString(m_backBuffer, rect.left + rect.Width() / 2, rect.bottom, text.c_str(), BLACK, 1);
    PresentRect(rect);
}

void CMainWindow::BlinkEyes()
{
    const unsigned phase = (m_nFrame + static_cast<unsigned>(m_iBlinkOffset)) % 200u;
    if (phase == 0) {
        m_eyesClosed.Draw(m_backBuffer, m_rcEyes.left, m_rcEyes.top, m_rcEyes.Width(), m_rcEyes.Height(), 0, 0);
        PresentRect(m_rcEyes);
    } else if (phase == 5) {
        Restore(m_rcEyes);
        PresentRect(m_rcEyes);
        m_iBlinkOffset += rand() % 150;
    }
}

void CMainWindow::DrawMeter(int iLeft, int iRight)
{
    // The full-scale bars, then the skin again above each channel's level.
    const CRect& m = m_rcMeter;
    const int half = m.Width() / 2;
    m_meter.Draw(m_backBuffer, m.left, m.top, m.Width(), m.Height(), 0, 0);
    m_skin.Draw(m_backBuffer, m.left, m.top, half, m.Height() - m.Height() * iLeft / 128, m.left, m.top);
    m_skin.Draw(m_backBuffer, m.left + half, m.top, half, m.Height() - m.Height() * iRight / 128, m.left + half, m.top);
    PresentRect(m);
}

void CMainWindow::PaintMeterAndSpin()
{
    if (!m_bPaused) {
        DWORD level = BASS_ChannelGetLevel(m_hMusic);
        if (level == 0xFFFFFFFF)
            level = 0;
        const int left = LOWORD(level);
        const int right = HIWORD(level);
        DrawMeter(left, right);
        const PlaylistEntry& entry = g_playlist[m_iSong];
        const float loudness = static_cast<float>(left + right) * 0.5f / entry.fLevelDiv;
        m_fSpinAngle += (1.0f + std::pow(loudness, entry.fLevelExp)) * 0.25f * m_fSpinSign;
    }
    m_fSpinAngle = std::fmod(m_fSpinAngle, SPIN_PERIOD);
    ++m_nFrame;
}
