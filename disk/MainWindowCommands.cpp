// CMainWindow: the listener's commands from the keyboard and the desktop's media controls,
// each run the way its button runs it.
#include "disk/KeyCommands.h"
#include "disk/MainWindow.h"
#include "disk/SkinLayout.h"

LRESULT CMainWindow::OnKeyDown(UINT nKey, LPARAM lParam)
{
    // Bit 30: the key was already down (the keyboard's auto-repeat).
    const bool bRepeat = (lParam & (LPARAM{1} << 30)) != 0;
    if (const std::optional<DiskCommand> command = CommandForKey(nKey, bRepeat)) {
        RunDiskCommand(*command);
        return 0;
    }
    if (CommandForKey(nKey, false))
        return 0; // a disk key held down: its repeats do nothing
    return CWindow::OnKeyDown(nKey, lParam);
}

void CMainWindow::RunDiskCommand(DiskCommand command, float fValue)
{
    if (!IsAlive())
        return;
    const auto moveKnob = [this](float fVolume) {
        SetVolume(fVolume);
        m_art.DrawKnob(m_fVolume);
        PresentRect(skin::kVolumeSlider);
    };
    switch (command) {
    case DiskCommand::Previous:
        RunCommand(skin::BUTTON_PREV);
        break;
    case DiskCommand::PlayPause:
        RunCommand(skin::BUTTON_PAUSE);
        break;
    case DiskCommand::Play:
        RunCommand(skin::BUTTON_PLAY);
        break;
    case DiskCommand::Pause:
        if (!m_bPaused)
            RunCommand(skin::BUTTON_PAUSE);
        break;
    case DiskCommand::Stop:
        RunCommand(skin::BUTTON_STOP);
        break;
    case DiskCommand::Next:
        RunCommand(skin::BUTTON_NEXT);
        break;
    case DiskCommand::VolumeUp:
        moveKnob(SteppedVolume(m_fVolume, 1));
        break;
    case DiskCommand::VolumeDown:
        moveKnob(SteppedVolume(m_fVolume, -1));
        break;
    case DiskCommand::SetVolume:
        moveKnob(ClampedVolume(fValue, m_fVolume));
        break;
    case DiskCommand::ToggleTime:
        m_bShowRemaining = !m_bShowRemaining;
        break;
    case DiskCommand::Raise:
        ShowWindow(SW_RESTORE);
        SetForegroundWindow(m_hWnd);
        break;
    case DiskCommand::Quit:
        RunCommand(skin::BUTTON_CLOSE);
        break;
    }
}

DiskPlayerState CMainWindow::GetPlayerState() const
{
    DiskPlayerState state;
    state.iSong = IsAlive() ? m_iSong.load() : -1;
    state.bStopped = m_bStopped;
    state.bPaused = m_bPaused;
    state.fVolume = m_fVolume;
    state.fLength = m_fLength;
    // As the time display counts it: from the song's start on the frame clock, less the
    // pauses; a paused song stands at the moment it paused.
    if (!m_bStopped)
        state.dwElapsedMs = (m_bPaused ? m_dwPauseStart : GetFrameClock()) - m_dwSongStart;
    return state;
}
