// CMainWindow: the listener's input: seven buttons, the volume slider, the time display
// toggle and dragging the window by the rest of its artwork.
#include "disk/MainWindow.h"

#include "disk/SkinLayout.h"

namespace {

int ButtonAt(const CPoint& point)
{
    for (int i = 0; i < skin::BUTTON_COUNT; ++i) {
        if (point.IsInside(CRect(skin::kButtons[i])))
            return i;
    }
    return -1;
}

} // namespace

void CMainWindow::PresentRect(const CRect& rect)
{
    m_art.BackBuffer().Present(nullptr, &rect, false);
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
    // Screen coordinates arrive as words; left of or above the screen they are negative.
    CPoint point(static_cast<short>(x), static_cast<short>(y));
    ScreenToClient(&point);
    if (ButtonAt(point) != -1 || point.IsInside(CRect(skin::kVolumeSlider)) || point.IsInside(CRect(skin::kTimeText)))
        return HTCLIENT;
    if (m_iHotButton != -1) {
        m_art.RestoreButtons();
        PresentRect(m_art.StripRect());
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
            m_art.RestoreButtons();
        m_iHotButton = iButton;
        m_art.DrawButton(iButton, bLeftHeld);
        PresentRect(m_art.StripRect());
    }
    // The slider follows moves only: a plain click on it changes nothing.
    if (bLeftHeld && point.IsInside(CRect(skin::kVolumeSlider))) {
        float v = static_cast<float>(point.x - skin::kVolumeSlider.left) / 60.0f;
        if (v >= 1.0f)
            v = 1.0f;
        if (v <= 0.0f)
            v = 0.0f;
        SetVolume(v);
        m_art.DrawKnob(m_fVolume);
        PresentRect(skin::kVolumeSlider);
    }
    if (iButton == -1 && m_iHotButton != -1) {
        m_art.RestoreButtons();
        m_iHotButton = -1;
        PresentRect(m_art.StripRect());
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
                m_art.DrawButton(iButton, false);
                PresentRect(m_art.StripRect());
            }
        } else if (nKind == MB_LEFTDOWN) {
            m_art.DrawButton(m_iHotButton, true);
            PresentRect(m_art.StripRect());
        }
    }
    if (nKind == MB_LEFTDOWN && point.IsInside(CRect(skin::kTimeText)))
        m_bShowRemaining = !m_bShowRemaining;
    return 1;
}
