// CDiskApp: start-up and the application messages of the disk.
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
        m_mainWindow.NextSong();
    CApplication::OnAppMessage(message);
}

bool CDiskApp::ExitInstance()
{
    return true;
}
