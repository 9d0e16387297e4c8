// CDiskApp: the disk's application object: the sound library's version check, the main
// window, and the next song when the end sync asks for it.
#pragma once

#include "disk/MainWindow.h"
#include "engine/app/Application.h"
#include "engine/error/ErrorLog.h"

class CDiskApp : public CApplication {
public:
    CDiskApp();
    virtual ~CDiskApp();

    void OnAppMessage(const AppMessage& message) override;
    bool InitInstance() override;
    bool ExitInstance() override;

    CMainWindow& GetMainWindow() { return m_mainWindow; }

private:
    // Destroyed in reverse: the error log outlives nothing of the window.
    CMainWindow m_mainWindow;
    CErrorLog m_errorLog;
};
