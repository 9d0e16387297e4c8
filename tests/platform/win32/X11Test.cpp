// The Win32 stand-in on a real X server (its own Xvfb): shaped, always-on-top windows,
// and the message wait woken by X input from another client.
#include "WindowTestSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// SDL's X11 start-up leaves one allocation of the D-Bus library behind for the life of
// the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

extern char** environ;

namespace {

// Starts Xvfb on a free display for the whole program and points DISPLAY at it.
class XvfbEnvironment {
public:
    static bool Start()
    {
        // The lambda runs on the first call only, and later calls get its stored result, so a
        // failed start is not tried again and a successful one serves every test in the process.
        static bool started = [] {
            int fds[2];
            if (::pipe(fds) != 0)
                return false;
            // Xvfb picks a free display itself and writes its number to the descriptor named here.
            // The child inherits the pipe because it was made without close-on-exec.
            std::string fd = std::to_string(fds[1]);
            const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                                  nullptr};
            if (::posix_spawnp(&s_pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
                return false;
            ::close(fds[1]);
            // The parent's copy of the write end is closed by now, so a server that exits without
            // reporting makes the read return 0 instead of blocking.
            char number[16] = {};
            ssize_t n = ::read(fds[0], number, sizeof number - 1);
            ::close(fds[0]);
            if (n <= 0)
                return false;
            std::string display = ":" + std::string(number, static_cast<std::size_t>(n));
            // Drops the newline that ends the number: for ":99\n" the last other character is at
            // index 2, so the erase starts at 3 and leaves ":99".
            display.erase(display.find_last_not_of("\n") + 1);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            // Registered only once the display is known. The lambda can capture nothing, which is
            // why the process id is a static member, and waitpid reaps the server after the
            // signal.
            std::atexit([] {
                ::kill(s_pid, SIGTERM);
                ::waitpid(s_pid, nullptr, 0);
            });
            return true;
        }();
        return started;
    }

private:
    static inline pid_t s_pid = 0;
};

// Finds the SDL window whose "win32.hwnd" data is this handle, trying ids 1 to 63. Ids without a
// window are skipped, and null means that none matched.
SDL_Window* SdlWindowOf(HWND window)
{
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* sdl = SDL_GetWindowFromID(id);
        if (sdl && SDL_GetWindowData(sdl, "win32.hwnd") == window)
            return sdl;
    }
    return nullptr;
}

class X11Test : public WindowTest {
protected:
    // Hides the base version, which would select the offscreen driver; XvfbEnvironment::Start()
    // selects x11 instead.
    static void SetUpTestSuite() {}
    void SetUp() override
    {
        // The server must run and DISPLAY must be set before the base SetUp makes its first window
        // call. GTEST_SKIP returns from here, so neither the base SetUp nor the test body runs.
        if (!XvfbEnvironment::Start())
            GTEST_SKIP() << "Xvfb cannot be started";
        WindowTest::SetUp();
    }
};

TEST_F(X11Test, TopLevelWindowsAreShapedAndStayOnTop)
{
    HWND window = Create(WS_POPUP | WS_VISIBLE, 50, 60, 120, 80, nullptr, WS_EX_TOPMOST);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(Win32VideoDriver(), "x11");
    EXPECT_TRUE(Win32HasShapedWindows());
    SDL_Window* sdl = SdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_IsShapedWindow(sdl));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
    // A region with a hole: the window is shaped to it.
    HRGN region = CreateRectRgn(0, 0, 120, 80);
    // The right and bottom edges are exclusive, so the hole is 40 by 40 pixels, x 40 to 79 and y
    // 20 to 59. CombineRgn writes the difference back into region, after which hole is no longer
    // needed.
    HRGN hole = CreateRectRgn(40, 20, 80, 60);
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
    // A successful SetWindowRgn takes ownership of the region, so the test doesn't delete it.
    ASSERT_NE(SetWindowRgn(window, region, TRUE), 0);
    SDL_WindowShapeMode mode;
    // The call returns a negative value for a window that can't be shaped or has no shape yet, so
    // 0 shows that the region reached SDL.
    EXPECT_EQ(SDL_GetShapedWindowMode(sdl, &mode), 0) << "the window has a shape";
    Drain();
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    // Drawing reaches the window's surface.
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    RECT all{0, 0, 120, 80};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    ASSERT_NE(surface, nullptr);
    Uint8 r = 0, g = 0, b = 0;
    // Reads the pixel at (5, 5), which lies outside the hole. The pitch is in bytes and the index
    // in 32-bit pixels: with a pitch of 480 it is 5 * 480 / 4 + 5 = 605. SDL_GetRGB takes the
    // surface's channel order into account.
    SDL_GetRGB(static_cast<Uint32*>(surface->pixels)[5 * surface->pitch / 4 + 5], surface->format, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 255);
}

TEST_F(X11Test, MessageWaitWakesOnInputFromTheXServer)
{
    HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, WS_EX_TOPMOST);
    SDL_Window* sdl = SdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version field, so it has to be filled in before the call.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    ::Window xWindow = info.info.x11.window;
    // Let the window map and settle, then wait while another client moves the pointer
    // into it: only the X connection can wake the wait.
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds of at most 10 ms each. Draining after each wait removes the messages of
        // the window's creation, which could otherwise end the long wait below before the pointer
        // moves.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLEVENTS);
        Drain();
    }
    std::thread mover([xWindow] {
        // Gives the main thread time to enter its wait, so that the warp arrives while it is
        // blocked.
        Sleep(100);
        Display* other = XOpenDisplay(nullptr);
        if (!other)
            return;
        // With None as the source, the move is unconditional and the four zeros for the source
        // rectangle don't matter; (150, 120) is relative to the target window's corner.
        XWarpPointer(other, None, xWindow, 0, 0, 0, 0, 150, 120);
        XFlush(other);
        XCloseDisplay(other);
    });
    // With no handles, WAIT_OBJECT_0 + 0 is the result for arrived input, while five seconds
    // without any would give WAIT_TIMEOUT.
    DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLEVENTS);
    mover.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    bool moved = false;
    // The event that ended the wait need not be the motion itself, so the queue is drained up to
    // 50 times, with waits of at most 20 ms between, until the move turns up.
    for (int i = 0; i < 50 && !moved; ++i) {
        for (const MSG& m : Drain()) {
            if (m.message == WM_MOUSEMOVE && m.hwnd == window) {
                moved = true;
                EXPECT_EQ(GET_X_LPARAM(m.lParam), 150);
                EXPECT_EQ(GET_Y_LPARAM(m.lParam), 120);
            }
        }
        if (!moved)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLEVENTS);
    }
    EXPECT_TRUE(moved);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    // The window was created at (0, 0), so the screen position equals the client position in the
    // message.
    EXPECT_EQ(cursor.x, 150);
    EXPECT_EQ(cursor.y, 120);
}

// A dialog procedure that ends on its two buttons and remembers its window.
HWND g_dialog = nullptr;
INT_PTR CALLBACK TwoButtonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // The timer callbacks in the dialog test can't be handed the window, so they take it from
        // here.
        g_dialog = dialog;
        return TRUE;
    }
    // The low word of wParam is the control's id. The id given to EndDialog becomes the result of
    // DialogBoxIndirectParamA, which is how the test tells the buttons apart.
    if (message == WM_COMMAND && (LOWORD(wParam) == 1 || LOWORD(wParam) == 7)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Builds an extended dialog template byte by byte: the header, the title and font, then the items.
// Multi-byte values go low byte first, so word(0x0082) appends 82 00.
std::vector<std::uint8_t> TwoButtonTemplate()
{
    std::vector<std::uint8_t> t;
    auto word = [&](std::uint16_t v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto dword = [&](std::uint32_t v) {
        word(static_cast<std::uint16_t>(v));
        word(static_cast<std::uint16_t>(v >> 16));
    };
    // Widens each character to a 16-bit unit and ends with a zero unit. The cast to unsigned char
    // keeps a character above 0x7F from being sign-extended.
    auto text = [&](const char* s) {
        for (; *s; ++s)
            word(static_cast<unsigned char>(*s));
        word(0);
    };
    auto item = [&](std::uint16_t ordinal, std::uint32_t id, std::uint32_t style, short x, short y, short cx,
                    short cy, const char* caption) {
        // Every item must start on a 4-byte boundary counted from the template's start, and the
        // text before it can end on any even offset.
        while (t.size() % 4)
            t.push_back(0);
        dword(0);
        dword(0);
        dword(style);
        for (short v : {x, y, cx, cy})
            word(static_cast<std::uint16_t>(v));
        dword(id);
        // 0xFFFF announces that the window class is given as an ordinal and not as a string.
        word(0xFFFF);
        word(ordinal);
        text(caption);
        word(0);
    };
    word(1);
    word(0xFFFF);
    dword(0);
    dword(WS_EX_TOPMOST);
    dword(0x80C808C8);
    // The item count, which must match the number of item() calls below.
    word(3);
    for (short v : {0, 0, 240, 175})
        word(static_cast<std::uint16_t>(v));
    word(0);
    word(0);
    text("Unhandled Exception");
    word(8);
    word(0);
    word(0);
    text("MS Shell Dlg");
    item(0x82, 0, 0x50000000, 2, 0, 235, 60, "Sorry, an unhandled exception has been caught.");
    // The two button styles differ only in the lowest bit, set here; this is the button that the
    // Enter case expects to be pressed.
    item(0x80, 1, 0x50010001, 53, 155, 65, 15, "&Write dump");
    item(0x80, 7, 0x50010000, 123, 155, 65, 15, "&Don't write dump");
    t.resize(8192, 0);
    return t;
}

} // namespace

TEST_F(X11Test, DialogIsARealWindowAnsweringItsButtonsAndKeys)
{
    ASSERT_TRUE(Win32HasInteractiveDisplay());
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "no DejaVu Sans: the dialog would be SDL's message box, which waits for a person";
    auto bytes = TwoButtonTemplate();
    // Static because the callbacks are plain function pointers and can't capture a local variable.
    static int darkPixels;
    struct Case {
        const char* what;
        TIMERPROC act;
        INT_PTR expected;
    } cases[] = {
        {"click on the second button",
         [](HWND, UINT, UINT_PTR id, DWORD) {
             // Timers repeat, so each callback first kills its own and acts once.
             KillTimer(nullptr, id);
             RECT dialog, button;
             GetWindowRect(g_dialog, &dialog);
             GetWindowRect(GetDlgItem(g_dialog, 7), &button);
             int w = dialog.right - dialog.left, h = dialog.bottom - dialog.top;
             std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * h);
             Win32ReadWindowImage(g_dialog, image.data(), w, h, w * 4);
             darkPixels = 0;
             for (std::uint32_t p : image)
                 darkPixels += (p & 0xFF) < 0x60 ? 1 : 0;
             // Both rectangles are in screen coordinates, while the push takes a point relative to
             // the dialog: with the dialog's left edge at 100 and a button from 300 to 400, x is
             // 350 - 100 = 250.
             int x = (button.left + button.right) / 2 - dialog.left, y = (button.top + button.bottom) / 2 - dialog.top;
             Win32PushMouseButton(g_dialog, x, y, 0, TRUE, 1);
             Win32PushMouseButton(g_dialog, x, y, 0, FALSE, 1);
         },
         7},
        {"Enter presses the default button",
         [](HWND, UINT, UINT_PTR id, DWORD) {
             KillTimer(nullptr, id);
             Win32PushKey(g_dialog, VK_RETURN, TRUE);
         },
         1},
    };
    for (const Case& c : cases) {
        g_dialog = nullptr;
        // Set before the dialog opens, because the next call blocks until EndDialog; the dialog's
        // own message loop dispatches the timer after about 200 ms.
        SetTimer(nullptr, 0, 200, c.act);
        INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                                 TwoButtonDialogProc, 0);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_FALSE(IsWindow(g_dialog)) << c.what;
    }
    // Counted by the click case alone, from the image it took before clicking.
    EXPECT_GT(darkPixels, 100) << "the texts were drawn";
}
