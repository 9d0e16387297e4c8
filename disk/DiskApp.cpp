// CDiskApp: start-up, the application messages of the disk, and its state for the
// desktop's media controls.
#include "disk/DiskApp.h"

#include "bass/Bass.h"
#include "disk/DiskMessages.h"
#include "engine/error/Error.h"

CDiskApp::CDiskApp() = default;

CDiskApp::~CDiskApp() = default;

bool CDiskApp::InitInstance()
{
    if (!CApplication::InitInstance())
        return false;
    if (BASS_GetVersion() != 2)
        qex::RaiseError("Incorrect BASS.DLL. BASS version 2.0 required.");
    m_mainWindow.CreateMain();
    return true;
}

void CDiskApp::OnAppMessage(const AppMessage& message)
{
    // An end sync may have posted just before the window closed and freed the sound
    // library; such a request is dropped.
    if (message.id == APPMSG_NEXTSONG && m_mainWindow.IsAlive())
        m_mainWindow.Player().NextSong();
    // Commands from other threads; a value out of range is no command.
    if (message.id == APPMSG_DISKCOMMAND && message.param1 < static_cast<std::uintptr_t>(DISK_COMMAND_COUNT))
        m_mainWindow.RunDiskCommand(static_cast<DiskCommand>(message.param1), DiskCommandValue(message.param2));
    CApplication::OnAppMessage(message);
    if (message.id == APPMSG_SETPUMP && message.param1 == 0)
        m_mainWindow.ResumeFramesIfInSight();
    AnnounceState();
}

void CDiskApp::DispatchThreadMessage(const MSG& message)
{
    CApplication::DispatchThreadMessage(message);
    // Clicks, keys and the window's own timers change the player too.
    AnnounceState();
}

void CDiskApp::SetStateListener(std::function<void(const DiskPlayerState&)> listener)
{
    m_stateListener = std::move(listener);
    m_announced.reset();
}

void CDiskApp::AnnounceState()
{
    if (!m_stateListener || !m_mainWindow.IsAlive())
        return;
    const DiskPlayerState state = m_mainWindow.GetPlayerState();
    if (m_announced && m_announced->SameAnnounced(state))
        return;
    m_announced = state;
    m_stateListener(state);
}

bool CDiskApp::ExitInstance()
{
    return true;
}
