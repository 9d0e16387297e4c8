// CApplication: the one application object, its main loop, frame pump and file system.
#include "engine/app/Application.h"

#include "engine/error/CrashDialog.h"
#include "engine/error/CrashFilter.h"
#include "engine/error/ErrorLog.h"
#include "win32/Debug.h"
#include "win32/Dialog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

// Runs the program around one message loop. WinMain hands its arguments to the object behind
// g_pApp, which must therefore be constructed beforehand, and calls Execute, which puts Run
// between InitInstance and ExitInstance. Run turns signalled handles and WM_QUIT into application
// messages, so quitting and pump changes both take effect in DrainQueue.
CApplication* g_pApp = nullptr;

CApplication::CApplication()
{
    g_pApp = this;
    g_pFileSystem = &m_fileSystem;
    // The crash dialog sits below the application (engine/error) and cannot ask g_pApp
    // for the instance it is created with.
    g_pCrashDialogInstance = &m_hInstance;
}

CApplication::~CApplication()
{
    // Each global is cleared only while it still points into this object, so one set by another
    // object stays.
    if (g_pFileSystem == &m_fileSystem)
        g_pFileSystem = nullptr;
    if (g_pCrashDialogInstance == &m_hInstance)
        g_pCrashDialogInstance = nullptr;
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CApplication::SetWinMainArgs(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    m_hInstance = instance;
    m_hPrevInstance = previous;
    m_pszCommandLine = commandLine;
    m_nShowCommand = showCommand;
}

int CApplication::CollectWaitHandles(HANDLE*)
{
    return 0;
}

void CApplication::OnAppMessage(const AppMessage& message)
{
    // An override has to pass this message on to the base, or pump changes are lost.
    if (message.id == APPMSG_SETPUMP)
        m_pPump = reinterpret_cast<CFramePump*>(message.param1);
}

bool CApplication::InitInstance()
{
    return true;
}

void CApplication::DispatchThreadMessage(const MSG& message)
{
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

bool CApplication::ExitInstance()
{
    return true;
}

bool CApplication::Execute()
{
    // Declining here skips both Run and ExitInstance and leaves the state at CONSTRUCTED.
    if (!InitInstance())
        return false;
    m_nRunState = RUNNING;
    Run();
    m_nRunState = EXITING;
    if (!ExitInstance())
        return false;
    m_nRunState = FINISHED;
    return true;
}

void CApplication::SetFramePump(CFramePump* pump)
{
    PostAppMessage(APPMSG_SETPUMP, reinterpret_cast<std::uintptr_t>(pump));
}

void CApplication::PauseFramePump()
{
    if (m_pPump) {
        m_pSavedPump = m_pPump;
        PostAppMessage(APPMSG_SETPUMP, 0);
    }
}

void CApplication::ResumeFramePump()
{
    // Until the posted pause has been handled m_pPump is still set and the call does nothing; the
    // saved pump is kept for a later call.
    if (m_pSavedPump && !m_pPump) {
        PostAppMessage(APPMSG_SETPUMP, reinterpret_cast<std::uintptr_t>(m_pSavedPump));
        m_pSavedPump = nullptr;
    }
}

void CApplication::DrainQueue()
{
    std::vector<AppMessage> messages = TakePending();
    // Lives outside the try so that the catch knows where handling stopped: it still names the
    // message whose handler threw, whose payload is deleted along with the later ones.
    std::size_t next = 0;
    try {
        for (; next < messages.size(); ++next) {
            AppMessage& message = messages[next];
            OnAppMessage(message);
            // A quit does not cut the batch short: the messages behind it are handled too.
            if (message.id == APPMSG_QUIT)
                m_quit.Set();
            delete message.payload;
            message.payload = nullptr;
        }
    } catch (...) {
        // The payloads still owned by the queue go with the batch.
        for (std::size_t k = next; k < messages.size(); ++k)
            delete messages[k].payload;
        throw;
    }
}

bool CApplication::Run()
{
    m_pPump = nullptr;
    m_quit.Reset();
    // One slot for the wake event and 62 others make 63, the most MsgWaitForMultipleObjects
    // accepts.
    HANDLE handles[1 + MAX_EXTRA_HANDLES];
    handles[0] = m_wake.GetHandle();
    while (!m_quit.IsSet()) {
        int extra = CollectWaitHandles(handles + 1);
        if (extra < 0)
            extra = 0;
        if (extra > MAX_EXTRA_HANDLES)
            extra = MAX_EXTRA_HANDLES;
        const DWORD n = static_cast<DWORD>(extra);

        DWORD r;
        if (m_pPump) {
            // The copy holds for the whole inner loop, as a posted pump change is handled only
            // after leaving it.
            CFramePump* pump = m_pPump;
            do {
                // A zero timeout polls. The frame is drawn whatever the result, so a steady flow
                // of messages cannot starve the pump.
                r = MsgWaitForMultipleObjects(n + 1, handles, FALSE, 0, QS_ALLEVENTS);
                pump->RenderFrame();
            } while (r == WAIT_TIMEOUT);
        } else {
            r = MsgWaitForMultipleObjects(n + 1, handles, FALSE, INFINITE, QS_ALLEVENTS);
        }

        // The result is an index, as WAIT_OBJECT_0 is 0. With two extra handles, 0 is the wake
        // event, 1 and 2 are the extras and 3 means window messages.
        if (r <= n) {
            if (r >= 1) {
                // Reset before posting, or a manual-reset event would end the next wait again. The
                // posted index counts from 0, as CollectWaitHandles wrote them.
                ResetEvent(handles[r]);
                PostAppMessage(APPMSG_HANDLE, r - 1, reinterpret_cast<std::uintptr_t>(handles[r]));
            }
            DrainQueue();
        } else if (r == n + 1) {
            MSG message;
            // Takes out every message, because the wait does not wake again for those an earlier
            // peek has already seen.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    // Posted rather than set directly, so that the loop ends through DrainQueue.
                    PostAppMessage(APPMSG_QUIT);
                    break;
                }
                DispatchThreadMessage(message);
            }
        }
    }
    return true;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    // Without an application object there is nothing to run and no crash dialog instance, so a
    // plain message box reports it.
    if (!g_pApp) {
        MessageBoxA(nullptr, "Application pointer not set.\n\nThis error is unrecoverable.", "Internal error", MB_ICONERROR);
        std::exit(-1);
    }
    g_pApp->SetWinMainArgs(instance, previous, commandLine, showCommand);
    try {
        return g_pApp->Execute() ? 1 : 0;
    } catch (...) {
        // The crash guard: a debugger sees the failure itself; otherwise the first one
        // is reported with the crash dialog, which ends the process with -1.
        CrashInfo info = CrashInfo::ForThisThread();
        info.unwoundOnUiThread = true;
        if (CrashFilter(&info) == EXCEPTION_CONTINUE_SEARCH)
            throw;
        return -1;
    }
}
