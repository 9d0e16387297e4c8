// The whole disk in the test's process: WinMain runs the real loop on the test's thread
// while a driver thread runs the test's script, reaching the loop's thread through the
// application queue. A run folder of its own, headless SDL drivers (RunFolder.h).
#pragma once

#include "tests/support/RunFolder.h"

#include "disk/DiskApp.h"
#include "win32_testinput/TestInput.h"
#include "win32/Thread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace disktest {

// A piece of the driver's script, run on the loop's thread.
struct UiTask : AppMessagePayload {
    std::function<void()> run;
    std::promise<void> done;
};

constexpr std::int32_t APPMSG_TEST_TASK = 0x3F0;
// A thread message that follows input into the thread's queue: when it is dispatched,
// everything the display delivered before it has been dispatched too.
constexpr UINT WM_TEST_MARKER = WM_APP + 0x3F0;

class ScriptedDiskApp : public CDiskApp {
public:
    std::atomic<bool> started{false};
    bool InitInstance() override
    {
        const bool ok = CDiskApp::InitInstance();
        started = ok;
        return ok;
    }
    void OnAppMessage(const AppMessage& message) override
    {
        if (message.id == APPMSG_TEST_TASK) {
            auto* task = static_cast<UiTask*>(message.payload);
            task->run();
            task->done.set_value();
            return;
        }
        CDiskApp::OnAppMessage(message);
    }
    void DispatchThreadMessage(const MSG& message) override
    {
        if (message.hwnd == nullptr && message.message == WM_TEST_MARKER) {
            auto* dispatched = reinterpret_cast<std::promise<void>*>(message.lParam);
            dispatched->set_value();
            delete dispatched;
            return;
        }
        CDiskApp::DispatchThreadMessage(message);
    }
};

class DiskSession {
public:
    explicit DiskSession(const std::string& prefix) : m_folder(prefix) {}

    // Runs fn on the loop's thread and waits for it; false when the loop did not run it.
    bool OnUi(std::function<void()> fn)
    {
        using namespace std::chrono_literals;
        auto* task = new UiTask;
        task->run = std::move(fn);
        std::future<void> done = task->done.get_future();
        app.PostAppMessage(APPMSG_TEST_TASK, 0, 0, task);
        return done.wait_for(20s) == std::future_status::ready;
    }
    // Polls a condition on the loop's thread until it holds (10 s at most).
    bool Eventually(const std::function<bool(CMainWindow&)>& condition)
    {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            bool holds = false;
            if (!OnUi([&] { holds = condition(Window()); }))
                return false;
            if (holds)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Runs `push` on the loop's thread (it pushes display input: Win32Push*) and waits
    // until the loop has dispatched every message that input made.
    bool Input(const std::function<void()>& push)
    {
        using namespace std::chrono_literals;
        // The marker's handler frees it; a loop that ends first leaves it to the leak.
        auto* dispatched = new std::promise<void>;
        std::future<void> done = dispatched->get_future();
        const bool posted = OnUi([&] {
            push();
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); // the display's events become messages
            PostThreadMessageA(GetCurrentThreadId(), WM_TEST_MARKER, 0, reinterpret_cast<LPARAM>(dispatched));
        });
        return posted && done.wait_for(20s) == std::future_status::ready;
    }
    // A key pressed and let go on the main window.
    bool Key(int virtualKey)
    {
        return Input([&] {
            Win32PushKey(Hwnd(), virtualKey, TRUE);
            Win32PushKey(Hwnd(), virtualKey, FALSE);
        });
    }
    // The pointer moved to, and the left button pressed or let go at, a point of the main
    // window's SDL window.
    bool Move(int x, int y)
    {
        return Input([&] { Win32PushMouseMove(Hwnd(), x, y); });
    }
    bool Button(int x, int y, bool down)
    {
        return Input([&] { Win32PushMouseButton(Hwnd(), x, y, 0, down ? TRUE : FALSE, 1); });
    }
    // A left click at a point of the main window's SDL window (client coordinates times
    // the display's scale).
    bool Click(int x, int y)
    {
        return Input([&] {
            Win32PushMouseMove(Hwnd(), x, y);
            Win32PushMouseButton(Hwnd(), x, y, 0, TRUE, 1);
            Win32PushMouseButton(Hwnd(), x, y, 0, FALSE, 1);
        });
    }

    template <class T>
    T Read(const std::function<T(CMainWindow&)>& read)
    {
        T value{};
        OnUi([&] { value = read(Window()); });
        return value;
    }
    CMainWindow& Window() { return app.GetMainWindow(); }
    HWND Hwnd() { return app.GetMainWindow().GetHandle(); }

    // Runs the program with the driver's script; the window is closed at the end of the
    // script whatever happened in it. The result is WinMain's.
    int Run(const std::function<void()>& script)
    {
        using namespace std::chrono_literals;
        std::thread driver([&] {
            const auto end = std::chrono::steady_clock::now() + 30s;
            while (!app.started && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(10ms);
            if (app.started)
                script();
            // Once the loop has ended the post is dropped and the wait ends at once.
            OnUi([&] {
                if (Window().IsAlive())
                    Window().DestroyWindow();
            });
        });
        static char commandLine[1] = "";
        const int result = WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
        driver.join();
        return result;
    }

    const RunFolder& Folder() const { return m_folder; }

private:
    RunFolder m_folder;

public:
    ScriptedDiskApp app;
};

} // namespace disktest
