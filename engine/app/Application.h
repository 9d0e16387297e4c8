// CApplication: the one application object, its main loop, frame pump and file system.
//
// A program derives its application class from CApplication and makes one static
// instance; WinMain hands control to it. The main loop serves the thread's window
// messages, the application queue, extra wait handles of a subclass and, while nothing
// else is pending, the frame pump. With no pump it blocks and uses no processor time.
#pragma once

#include "engine/app/FileSystem.h"
#include "engine/app/MessageQueue.h"
#include "win32/User.h"

class CApplication : public CMessageQueue {
public:
    enum RunState { CONSTRUCTED = 0, RUNNING = 1, EXITING = 2, FINISHED = 3 };

    // Publishes itself as g_pApp, its file system as g_pFileSystem and its instance handle
    // as g_pCrashDialogInstance.
    CApplication();
    ~CApplication() override;

    virtual bool Run();
    // Extra handles to wait on, written from handles[0]; at most MAX_EXTRA_HANDLES.
    virtual int CollectWaitHandles(HANDLE* handles);
    virtual void OnAppMessage(const AppMessage& message);
    virtual bool InitInstance();
    virtual void DispatchThreadMessage(const MSG& message);
    virtual bool ExitInstance();

    // InitInstance, Run, ExitInstance. Called only by WinMain.
    bool Execute();
    void SetWinMainArgs(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
    HINSTANCE GetInstance() const { return m_hInstance; }
    int GetRunState() const { return m_nRunState; }
    CFileSystem& GetFileSystem() { return m_fileSystem; }

    // Pump changes are posted and take effect when the loop handles them.
    void SetFramePump(CFramePump* pump);
    void PauseFramePump();
    void ResumeFramePump();
    CFramePump* GetFramePump() const { return m_pPump; }

    static constexpr int MAX_EXTRA_HANDLES = 62;

protected:
    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    LPSTR m_pszCommandLine = nullptr;
    int m_nShowCommand = 0;
    int m_nRunState = CONSTRUCTED;
    CFramePump* m_pPump = nullptr;
    CFramePump* m_pSavedPump = nullptr;
    CFileSystem m_fileSystem;

private:
    void DrainQueue();
};

extern CApplication* g_pApp;

// The program's entry: hands control to g_pApp inside the crash guard. The result is
// the exit code: 1 when Execute succeeded, 0 when it declined.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
