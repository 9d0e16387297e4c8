// CMainWindow: the listener's commands, whichever way they come in (the artwork's buttons,
// the keyboard, the desktop's media controls), run against the player and the window.
#include "disk/player/KeyCommands.h"
#include "disk/MainWindow.h"
#include "disk/skin/SkinLayout.h"

// Key presses become commands here, and RunDiskCommand carries out each one, from a key, a mouse
// button or another caller, by a call to the player, the skin or the window. The volume cases meet
// in MoveKnob. GetPlayerState goes the other way and copies the player's state out.
LRESULT CMainWindow::OnKeyDown(UINT nKey, LPARAM lParam)
{
    // Bit 30: the key was already down (the keyboard's auto-repeat).
    const bool bRepeat = (lParam & (LPARAM{1} << 30)) != 0;
    // CommandForKey decides by bRepeat whether a held key runs its command again. A repeat it
    // refuses falls to the second lookup, which keeps it from CWindow.
    if (const std::optional<DiskCommand> command = CommandForKey(nKey, bRepeat)) {
        RunDiskCommand(*command);
        return 0;
    }
    if (CommandForKey(nKey, false))
        return 0; // a disk key held down: its repeats do nothing
    return CWindow::OnKeyDown(nKey, lParam);
}

void CMainWindow::MoveKnob(float fVolume)
{
    m_player.SetVolume(fVolume);
    // The knob takes the volume read back from the player, so it shows what the player holds.
    m_art.DrawKnob(m_player.GetVolume());
    m_art.PresentRect(skin::kVolumeSlider);
}

void CMainWindow::RunDiskCommand(DiskCommand command, float fValue)
{
    if (!IsAlive())
        return;
    switch (command) {
    case DiskCommand::Previous:
        m_player.PrevSong();
        break;
    case DiskCommand::PlayPause:
        m_player.Pause();
        break;
    case DiskCommand::Play:
        m_player.Play();
        break;
    case DiskCommand::Pause:
        // PlayPause runs the same Pause(), so the check keeps a second Pause command from resuming
        // the song.
        if (!m_player.IsPaused())
            m_player.Pause();
        break;
    case DiskCommand::Stop:
        m_player.Stop();
        break;
    case DiskCommand::Next:
        m_player.NextSong();
        break;
    case DiskCommand::VolumeUp:
        MoveKnob(SteppedVolume(m_player.GetVolume(), 1));
        break;
    case DiskCommand::VolumeDown:
        MoveKnob(SteppedVolume(m_player.GetVolume(), -1));
        break;
    case DiskCommand::SetVolume:
        MoveKnob(ClampedVolume(fValue, m_player.GetVolume()));
        break;
    case DiskCommand::ToggleTime:
        m_skin.ToggleTime();
        break;
    case DiskCommand::Raise:
        ShowWindow(SW_RESTORE);
        SetForegroundWindow(m_hWnd);
        break;
    case DiskCommand::Quit:
        // The window may be gone on return, so OnMouseButton tests m_bDestroyed before it draws
        // again.
        DestroyWindow();
        break;
    case DiskCommand::Minimise:
        ShowWindow(SW_MINIMIZE);
        break;
    }
}

DiskPlayerState CMainWindow::GetPlayerState() const
{
    DiskPlayerState state;
    state.iSong = IsAlive() ? m_player.GetSong() : -1;
    state.bStopped = m_player.IsStopped();
    state.bPaused = m_player.IsPaused();
    state.fVolume = m_player.GetVolume();
    state.fLength = m_player.GetLength();
    state.dwElapsedMs = m_player.GetElapsedMs();
    return state;
}
