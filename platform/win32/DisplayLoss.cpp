// Win32 stand-in, SDL side: the display going away (X connection broken, SIGTERM at log-off).
//
// Xlib's default answer to a broken connection is to print "XIO: fatal IO error" and
// call exit() from inside whatever call found it: static destructors then race the
// program's live threads (sound mixing, timers) and the process can be left spinning.
// Here the broken connection only raises a flag; the display thread then stops talking
// to the server and closes its windows as the session does at log-off, so the program
// stops its music, frees the sound library and returns from WinMain its normal way.
#include "win32/DisplayState.h"
#include "win32/Thread.h"

#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <poll.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace {

int OnIoError(Display*)
{
    Win32Display().lost = true;
    return 0;
}

thread_local int t_waitingOnServer = 0;
// The display thread's waits, for the Wayland watch (another thread).
std::atomic<int> g_displayWaiting{0};

void EndWhileWaiting()
{
    static const char kMessage[] = "win32: the display connection was lost while waiting for it; ending\n";
    ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;
    ::_exit(1);
}

// Called after OnIoError instead of exit(): the connection is marked dead by Xlib and
// later calls on it return at once. A call that waits for an event without a time limit
// would then wait for ever (Xlib's event loop never gets one from a dead connection):
// nothing can take this thread back to its message loop, so the program ends here.
void OnIoErrorExit(Display*, void*)
{
    if (t_waitingOnServer == 0)
        return;
    EndWhileWaiting();
}

struct sigaction g_previous[2];

int SignalSlot(int signal)
{
    return signal == SIGTERM ? 1 : 0;
}

// SDL's own handler (which queues SDL_QUIT) runs first; then the display thread is
// woken, since it may be waiting in poll() with nothing else to wake it. Only
// async-signal-safe calls here.
void OnQuitSignal(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = g_previous[SignalSlot(signal)];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
        previous.sa_handler(signal);
    }
    int fd = Win32Display().wakeFd.load();
    if (fd >= 0) {
        int saved = errno;
        std::uint64_t one = 1;
        ssize_t written = ::write(fd, &one, sizeof one);
        (void)written;
        errno = saved;
    }
}

void ChainQuitSignal(int signal)
{
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) != 0)
        return;
    // Without SDL's handler the default (end the process) stays: nothing would close
    // the windows.
    if (!(current.sa_flags & SA_SIGINFO) && (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN))
        return;
    g_previous[SignalSlot(signal)] = current;
    struct sigaction ours{};
    ours.sa_sigaction = OnQuitSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    ::sigaction(signal, &ours, nullptr);
}

} // namespace

void Win32WatchDisplay()
{
    Win32DisplayState& s = Win32Display();
    XSetIOErrorHandler(OnIoError);
    s.wakeFd = Win32ThreadWakeFd();
    ChainQuitSignal(SIGINT);
    ChainQuitSignal(SIGTERM);
}

void Win32WatchConnection()
{
    Win32DisplayState& s = Win32Display();
    if (s.xdisplay)
        XSetIOErrorExitHandler(static_cast<Display*>(s.xdisplay), OnIoErrorExit, nullptr);
}

void Win32WatchWaylandConnection(int fd)
{
    // SDL's Wayland driver waits for the compositor's answer in a loop that never ends
    // once the connection has failed (showing a window waits for its first configure
    // event): the display thread cannot notice, so a thread of the stand-in's watches the
    // socket (a copy of it, which nothing closes under it) for the hang-up. Outside such
    // a wait the display thread finds the hang-up itself at its next look at the events.
    const int watched = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (watched < 0)
        return;
    std::thread([watched] {
        pollfd p{watched, 0, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        if (!(p.revents & (POLLHUP | POLLERR)))
            return;
        Win32DisplayState& s = Win32Display();
        s.lost = true;
        for (;;) {
            if (g_displayWaiting.load() > 0)
                EndWhileWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
}

Win32WaitingOnServer::Win32WaitingOnServer()
{
    ++t_waitingOnServer;
    ++g_displayWaiting;
}

Win32WaitingOnServer::~Win32WaitingOnServer()
{
    --t_waitingOnServer;
    --g_displayWaiting;
}

bool Win32DisplayHungUp()
{
    const int fd = Win32Display().fd;
    if (fd < 0)
        return false;
    // A local (Unix) socket whose server closed it reports POLLHUP whatever was asked
    // for. Over TCP the close shows as readable data, which Xlib reads and finds ended.
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

bool Win32DisplayGone()
{
    return Win32Display().lost;
}

bool Win32DisplayUsable()
{
    Win32DisplayState& s = Win32Display();
    return s.open && !s.lost;
}

void Win32LetGoOfDisplay()
{
    Win32DisplayState& s = Win32Display();
    if (s.gone || !Win32IsDisplayThread())
        return;
    s.gone = true;
    s.fd = -1; // a dead connection polls readable forever
    std::fprintf(stderr, "win32: the display connection was lost; closing the windows\n");
    std::vector<Win32Window*> windows = Win32ThreadWindows(GetCurrentThreadId());
    for (Win32Window* w : windows)
        w->sdl = nullptr; // left to the process's end: destroying it would talk to the server
    for (Win32Window* w : windows) {
        if (w == Win32TopLevel(w))
            PostMessageA(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}
