// Processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) as the crash handler's structured exceptions.
#include "engine/error/FaultSignals.h"

#include "engine/error/CrashFilter.h"
#include "win32/Debug.h"
#include "win32/Thread.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

sem_t g_wake;            // a fault for the crash thread
sem_t g_done;            // the crash thread's answer: pass the fault on
CrashInfo g_request;     // written by the faulting thread before g_wake
std::atomic<bool> g_busy{false};
pthread_t g_crashThread;

// Room to run the handler when the fault is a stack overflow (on the installing thread).
alignas(16) char g_altStack[64 * 1024];

void PassOn(int signal)
{
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void OnFault(int signal, siginfo_t* info, void*)
{
    // The crash thread itself, or a second fault while the first is handled: the
    // system's default handling, as for any fault after the first.
    if (pthread_equal(pthread_self(), g_crashThread) || g_busy.exchange(true)) {
        PassOn(signal);
        return;
    }
    g_request.signal = signal;
    g_request.code = info ? info->si_code : 0;
    // A signal sent by a process (kill) has no faulting address: si_addr would read the
    // sender's id.
    g_request.address = info && info->si_code > 0 ? info->si_addr : nullptr;
    g_request.threadId = GetCurrentThreadId();
    sem_post(&g_wake);
    // The crash thread ends the process, or answers that the fault is passed on.
    while (sem_wait(&g_done) != 0 && errno == EINTR) {
    }
    PassOn(signal);
}

void* CrashThread(void*)
{
    // Faults are handled for other threads; this one's own go to the default action.
    for (;;) {
        while (sem_wait(&g_wake) != 0 && errno == EINTR) {
        }
        CrashInfo info = g_request;
        if (CrashFilter(&info) == EXCEPTION_EXECUTE_HANDLER)
            ExitProcess(static_cast<UINT>(-1)); // no error log to report through
        sem_post(&g_done);
    }
    return nullptr;
}

} // namespace

void InstallFaultSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sem_init(&g_wake, 0, 0);
        sem_init(&g_done, 0, 0);
        // Every signal blocked while the crash thread is made: it inherits the mask, so
        // SIGTERM and friends go to the program's own threads.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        const bool started = pthread_create(&g_crashThread, nullptr, CrashThread, nullptr) == 0;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (!started)
            return;
        pthread_detach(g_crashThread);
        stack_t stack{};
        stack.ss_sp = g_altStack;
        stack.ss_size = sizeof g_altStack;
        sigaltstack(&stack, nullptr);
        struct sigaction action{};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals)
            sigaction(signal, &action, nullptr);
    });
}
