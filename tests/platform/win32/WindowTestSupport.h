// Test helpers for the Win32 stand-in's windows: a recording window class, headless.
#pragma once

#include "win32_testinput/TestInput.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A message as a window procedure received it.
struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Windows of the class "Win32TestWindow" log every message here; a handler, when set,
// answers first (returning true when it handled the message).
struct TestWindows {
    static std::vector<LoggedMessage>& Log()
    {
        static std::vector<LoggedMessage> log;
        return log;
    }
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& Handler()
    {
        static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
        return handler;
    }
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Log().push_back(LoggedMessage{window, message, wParam, lParam});
        LRESULT result = 0;
        if (Handler() && Handler()(window, message, wParam, lParam, &result))
            return result;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    static void Register(UINT style = CS_OWNDC, HBRUSH brush = nullptr)
    {
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.style = style;
        info.lpfnWndProc = Proc;
        info.hbrBackground = brush;
        info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        info.lpszClassName = "Win32TestWindow";
        RegisterClassExA(&info);
    }
    static std::vector<UINT> Messages(HWND window)
    {
        std::vector<UINT> out;
        for (const LoggedMessage& m : Log()) {
            if (m.window == window)
                out.push_back(m.message);
        }
        return out;
    }
    static bool Received(HWND window, UINT message)
    {
        for (const LoggedMessage& m : Log()) {
            if (m.window == window && m.message == message)
                return true;
        }
        return false;
    }
};

// Runs every test on SDL's offscreen driver with a fresh log and handler.
class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void SetUp() override
    {
        TestWindows::Log().clear();
        TestWindows::Handler() = nullptr;
        TestWindows::Register();
    }
    void TearDown() override
    {
        for (HWND w : m_windows)
            DestroyWindow(w);
        TestWindows::Handler() = nullptr;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND Create(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0, LPVOID param = nullptr)
    {
        HWND window = CreateWindowExA(exStyle, "Win32TestWindow", "test", style, x, y, w, h, parent, nullptr,
                                      nullptr, param);
        if (window && !parent)
            m_windows.push_back(window);
        return window;
    }
    // Takes every queued message, dispatching it; returns them in order.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m);
            if (m.message != WM_QUIT)
                DispatchMessageA(&m);
        }
        return out;
    }
    std::vector<HWND> m_windows;
};
