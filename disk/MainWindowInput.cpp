// CMainWindow: the listener's input: seven buttons, the volume slider, the time display
// toggle and dragging the window by the rest of its artwork.
#include "disk/MainWindow.h"

#include "disk/SkinLayout.h"

namespace {

int ButtonAt(const CPoint& point)
{
    for (int i = 0; i < skin::BUTTON_COUNT; ++i) {
        if (point.IsInside(skin::kButtons[i]))
            return i;
    }
    return -1;
}

} // namespace

void CMainWindow::Restore(const CRect& rect)
{
    m_skin.Draw(m_backBuffer, rect.left, rect.top, rect.Width(), rect.Height(), rect.left, rect.top);
}

void CMainWindow::PresentRect(const CRect& rect)
{
    m_backBuffer.Present(nullptr, &rect, false);
}

void CMainWindow::DrawButton(int iButton, const CBitmap& strip)
{
    const CRect& button = skin::kButtons[iButton];
    strip.Draw(m_backBuffer, button.left, button.top, button.Width(), button.Height(), button.left - skin::STRIP_LEFT,
               button.top - skin::STRIP_TOP);
}

void CMainWindow::RestoreButtons()
{
    Restore(m_rcStrip);
}

void CMainWindow::DrawKnob()
{
    Restore(skin::kVolumeSlider);
    const int x = skin::kVolumeSlider.left + static_cast<int>(skin::KNOB_TRAVEL * m_fVolume);
    TransparentBlt(m_backBuffer, x, skin::kVolumeSlider.top, m_knob.Width(), m_knob.Height(), m_knob.GetDC(), 0, 0,
                   m_knob.Width(), m_knob.Height(), skin::KEY_MAGENTA);
}

void CMainWindow::RunCommand(int iButton)
{
    switch (iButton) {
    case skin::BUTTON_PREV:
        PrevSong();
        break;
    case skin::BUTTON_PLAY:
        Play();
        break;
    case skin::BUTTON_PAUSE:
        Pause();
        break;
    case skin::BUTTON_STOP:
        Stop();
        break;
    case skin::BUTTON_NEXT:
        NextSong();
        break;
    case skin::BUTTON_CLOSE:
        DestroyWindow();
        break;
    case skin::BUTTON_MINIMISE:
        ShowWindow(SW_MINIMIZE);
        break;
    default:
        break;
    }
}

LRESULT CMainWindow::OnNcHitTest(int x, int y)
{
    CPoint point(x, y);
    ScreenToClient(&point);
    if (ButtonAt(point) != -1 || point.IsInside(skin::kVolumeSlider) || point.IsInside(skin::kTimeText))
        return HTCLIENT;
    if (m_iHotButton != -1) {
        RestoreButtons();
        PresentRect(m_rcStrip);
        m_iHotButton = -1;
    }
    // Anywhere else on the artwork drags the window.
    return HTCAPTION;
}

LRESULT CMainWindow::OnMouseMove(int x, int y, UINT nKeys)
{
    const CPoint point(static_cast<short>(x), static_cast<short>(y));
    const bool bLeftHeld = (nKeys & MK_LBUTTON) != 0;
    const int iButton = ButtonAt(point);
    if (iButton != -1) {
        if (m_iHotButton != -1)
            RestoreButtons();
        m_iHotButton = iButton;
        DrawButton(iButton, bLeftHeld ? m_pressedStrip : m_hoverStrip);
        PresentRect(m_rcStrip);
    }
    // The slider follows moves only: a plain click on it changes nothing.
    if (bLeftHeld && point.IsInside(skin::kVolumeSlider)) {
        float v = static_cast<float>(point.x - skin::kVolumeSlider.left) / 60.0f;
        if (v >= 1.0f)
            v = 1.0f;
        if (v <= 0.0f)
            v = 0.0f;
        SetVolume(v);
        DrawKnob();
        PresentRect(skin::kVolumeSlider);
    }
    if (iButton == -1 && m_iHotButton != -1) {
        RestoreButtons();
        m_iHotButton = -1;
        PresentRect(m_rcStrip);
    }
    return 1;
}

LRESULT CMainWindow::OnMouseButton(int nKind, int x, int y, UINT)
{
    const CPoint point(static_cast<short>(x), static_cast<short>(y));
    if (m_iHotButton != -1) {
        if (nKind == MB_LEFTUP) {
            const int iButton = m_iHotButton;
            RunCommand(iButton);
            if (!m_bDestroyed) {
                DrawButton(iButton, m_hoverStrip);
                PresentRect(m_rcStrip);
            }
        } else if (nKind == MB_LEFTDOWN) {
            DrawButton(m_iHotButton, m_pressedStrip);
            PresentRect(m_rcStrip);
        }
    }
    if (nKind == MB_LEFTDOWN && point.IsInside(skin::kTimeText))
        m_bShowRemaining = !m_bShowRemaining;
    return 1;
}
