// CDiskApp: the disk's application object: the sound library's version check, the main
// window, and the next song when the end sync asks for it.
#pragma once

#include "disk/MainWindow.h"
#include "engine/app/Application.h"
#include "engine/error/ErrorLog.h"

#include <functional>
#include <optional>

class CDiskApp : public CApplication {
public:
    CDiskApp();
    virtual ~CDiskApp();

    void OnAppMessage(const AppMessage& message) override;
    void DispatchThreadMessage(const MSG& message) override;
    bool InitInstance() override;
    bool ExitInstance() override;

    CMainWindow& GetMainWindow() { return m_mainWindow; }

    // Called on the loop's thread, after the message that changed it, with the player's
    // state whenever something the media controls announce has changed (and once with
    // the first state). Set before WinMain runs; an empty function for none.
    void SetStateListener(std::function<void(const DiskPlayerState&)> listener);

private:
    // Hands the player's state to the listener when it changed since it last did.
    void AnnounceState();

    std::function<void(const DiskPlayerState&)> m_stateListener;
    std::optional<DiskPlayerState> m_announced;

    // Destroyed in reverse: the error log outlives nothing of the window.
    CMainWindow m_mainWindow;
    CErrorLog m_errorLog;
};
