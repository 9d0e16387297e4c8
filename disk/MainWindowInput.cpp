// CMainWindow: the listener's input: seven buttons, the volume slider, the time display
// toggle and dragging the window by the rest of its artwork. What they do is a command
// (MainWindowCommands.cpp).
#include "disk/MainWindow.h"

#include "disk/skin/SkinLayout.h"

namespace {

int ButtonAt(const CPoint& point)
{
    for (int i = 0; i < skin::BUTTON_COUNT; ++i) {
        if (point.IsInside(CRect(skin::kButtons[i])))
            return i;
    }
    return -1;
}

// What each of the artwork's buttons runs, by button number.
constexpr DiskCommand kButtonCommands[skin::BUTTON_COUNT] = {
    DiskCommand::Previous, DiskCommand::Play, DiskCommand::PlayPause, DiskCommand::Stop,
    DiskCommand::Next,     DiskCommand::Quit, DiskCommand::Minimise,
};
static_assert(skin::BUTTON_PREV == 0 && skin::BUTTON_PLAY == 1 && skin::BUTTON_PAUSE == 2 && skin::BUTTON_STOP == 3 &&
              skin::BUTTON_NEXT == 4 && skin::BUTTON_CLOSE == 5 && skin::BUTTON_MINIMISE == 6);

} // namespace

LRESULT CMainWindow::OnNcHitTest(int x, int y)
{
    // Screen coordinates arrive as words; left of or above the screen they are negative.
    CPoint point(static_cast<short>(x), static_cast<short>(y));
    ScreenToClient(&point);
    if (ButtonAt(point) != -1 || point.IsInside(CRect(skin::kVolumeSlider)) || point.IsInside(CRect(skin::kTimeText)))
        return HTCLIENT;
    if (m_iHotButton != -1) {
        m_art.RestoreButtons();
        m_art.PresentRect(m_art.StripRect());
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
        m_art.PresentRect(m_art.StripRect());
    }
    // The slider follows moves only: a plain click on it changes nothing.
    if (bLeftHeld && point.IsInside(CRect(skin::kVolumeSlider))) {
        float v = static_cast<float>(point.x - skin::kVolumeSlider.left) / 60.0f;
        if (v >= 1.0f)
            v = 1.0f;
        if (v <= 0.0f)
            v = 0.0f;
        RunDiskCommand(DiskCommand::SetVolume, v);
    }
    if (iButton == -1 && m_iHotButton != -1) {
        m_art.RestoreButtons();
        m_iHotButton = -1;
        m_art.PresentRect(m_art.StripRect());
    }
    return 1;
}

LRESULT CMainWindow::OnMouseButton(int nKind, int x, int y, UINT)
{
    const CPoint point(static_cast<short>(x), static_cast<short>(y));
    if (m_iHotButton != -1) {
        if (nKind == MB_LEFTUP) {
            const int iButton = m_iHotButton;
            RunDiskCommand(kButtonCommands[iButton]);
            if (!m_bDestroyed) {
                m_art.DrawButton(iButton, false);
                m_art.PresentRect(m_art.StripRect());
            }
        } else if (nKind == MB_LEFTDOWN) {
            m_art.DrawButton(m_iHotButton, true);
            m_art.PresentRect(m_art.StripRect());
        }
    }
    if (nKind == MB_LEFTDOWN && point.IsInside(CRect(skin::kTimeText)))
        RunDiskCommand(DiskCommand::ToggleTime);
    return 1;
}
