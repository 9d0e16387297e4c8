// The crashed process's side of a crash report: a fresh process of the program shows it.
#include "engine/error/CrashReporter.h"

#include "engine/error/CrashFilter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace crash {
namespace {

std::atomic<bool> g_enabled{false};
std::atomic<bool> g_inCrashPath{false};
std::atomic<pid_t> g_child{0};
char g_programName[256] = "program";

// What the report to standard error says: the message and the fault, kept in memory of
// our own so that the watchdog can write it from its signal handler.
char g_message[REQUEST_LIMIT + 1] = "Unknown error";
char g_fault[96] = "";

// Bounded copy that always ends in a zero.
void CopyText(char* to, std::size_t size, const char* from)
{
    std::size_t n = 0;
    for (; from && from[n] && n + 1 < size; ++n)
        to[n] = from[n];
    to[n] = '\0';
}

std::size_t Length(const char* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// write() until everything is out or the descriptor refuses.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void Say(const char* text)
{
    WriteAll(STDERR_FILENO, text, Length(text));
}

// Decimal and hexadecimal numbers without the formatted-output functions.
void FormatDecimal(char* out, std::size_t size, unsigned long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 24);
    std::size_t k = 0;
    while (n > 0 && k + 1 < size)
        out[k++] = digits[--n];
    out[k] = '\0';
}

void FormatHex(char* out, std::size_t size, std::uintptr_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    char digits[2 * sizeof value];
    int n = 0;
    do {
        digits[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value);
    std::size_t k = 0;
    for (const char c : {'0', 'x'})
        if (k + 1 < size)
            out[k++] = c;
    while (n > 0 && k + 1 < size)
        out[k++] = digits[--n];
    out[k] = '\0';
}

void Append(char* to, std::size_t size, const char* text)
{
    const std::size_t used = Length(to);
    if (used < size)
        CopyText(to + used, size - used, text);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGILL: return "SIGILL (illegal instruction)";
    default: return "a signal";
    }
}

void OnWatchdog(int)
{
    const pid_t child = g_child.load();
    if (child > 0)
        ::kill(child, SIGKILL);
    ReportToStandardError("the crash report did not end in time");
    ::_exit(255);
}

void SetAction(int signal, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// Milliseconds of the monotonic clock.
long long Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads the child's status pipe until `limit` ms pass: 1 for its "shown" byte, 0 when it
// closed the pipe (it ended), -1 when the time ran out.
int WaitOnChild(int fd, long long limit)
{
    const long long end = Now() + limit;
    for (;;) {
        const long long left = end - Now();
        if (left <= 0)
            return -1;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left > 1000 ? 1000 : left));
        if (ready < 0 && errno != EINTR)
            return 0;
        if (ready <= 0)
            continue;
        char byte;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? 1 : 0;
    }
}

// The child's exit status once it has ended, or after it is made to (SIGKILL when it has
// not ended within `grace` ms).
int Reap(pid_t pid, long long grace)
{
    const long long end = Now() + grace;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (r < 0 && errno != EINTR)
            return -1;
        if (Now() >= end)
            break;
        timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// The request as the child reads it: fields ended by zero bytes.
bool WriteRequest(int fd, Request request, const char* text, const char* caption, unsigned type)
{
    const char kind = static_cast<char>(request);
    if (!WriteAll(fd, &kind, 1))
        return false;
    if (request == Request::Message) {
        char number[24];
        FormatDecimal(number, sizeof number, type);
        if (!WriteAll(fd, number, Length(number) + 1) || !WriteAll(fd, caption, Length(caption) + 1))
            return false;
    }
    std::size_t size = Length(text);
    if (size > REQUEST_LIMIT)
        size = REQUEST_LIMIT;
    return WriteAll(fd, text, size);
}

} // namespace

void EnableReporter(const char* programName)
{
    const char* name = programName && *programName ? programName : "program";
    for (const char* c = name; *c; ++c) {
        if (*c == '/' && c[1])
            name = c + 1;
    }
    CopyText(g_programName, sizeof g_programName, name);
    g_enabled = true;
}

bool HasReporter()
{
    return g_enabled.load();
}

void BeginCrashPath(const CrashInfo* info)
{
    g_inCrashPath = true;
    if (!HasReporter())
        CopyText(g_programName, sizeof g_programName, program_invocation_short_name);
    g_fault[0] = '\0';
    if (info && info->signal) {
        CopyText(g_fault, sizeof g_fault, SignalName(info->signal));
        if (info->address) {
            char address[24];
            FormatHex(address, sizeof address, reinterpret_cast<std::uintptr_t>(info->address));
            Append(g_fault, sizeof g_fault, " at ");
            Append(g_fault, sizeof g_fault, address);
        }
    }
    SetAction(SIGPIPE, SIG_IGN);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        SetAction(signal, SIG_DFL);
    SetAction(SIGALRM, OnWatchdog);
    // The crash thread runs with every signal blocked: these must reach it too.
    sigset_t wanted;
    sigemptyset(&wanted);
    for (int signal : {SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&wanted, signal);
    pthread_sigmask(SIG_UNBLOCK, &wanted, nullptr);
    ArmWatchdog(STEP_SECONDS);
}

bool InCrashPath()
{
    return g_inCrashPath.load();
}

void ArmWatchdog(unsigned seconds)
{
    ::alarm(seconds);
}

void SetReportMessage(const char* message)
{
    CopyText(g_message, sizeof g_message, message);
}

int AskReporter(Request request, const char* text, const char* caption, unsigned type)
{
    if (!HasReporter())
        return -1;
    int requestPipe[2], statusPipe[2];
    if (::pipe2(requestPipe, O_CLOEXEC) != 0)
        return -1;
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
        ::close(requestPipe[0]);
        ::close(requestPipe[1]);
        return -1;
    }
    // The child's ends cross the exec; ours do not (the request's end of file is the
    // child's sign that the request is whole).
    ::fcntl(requestPipe[0], F_SETFD, 0);
    ::fcntl(statusPipe[1], F_SETFD, 0);
    char kind[2] = {static_cast<char>(request), '\0'};
    char requestFd[24], statusFd[24];
    FormatDecimal(requestFd, sizeof requestFd, static_cast<unsigned long>(requestPipe[0]));
    FormatDecimal(statusFd, sizeof statusFd, static_cast<unsigned long>(statusPipe[1]));
    char reportOption[] = "--crash-report";
    char* const argv[] = {g_programName, reportOption, kind, requestFd, statusFd, nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    ::close(requestPipe[0]);
    ::close(statusPipe[1]);
    if (spawned != 0) {
        ::close(requestPipe[1]);
        ::close(statusPipe[0]);
        return -1;
    }
    g_child = pid;
    // The pipe holds the whole request: writing does not wait on the child.
    WriteRequest(requestPipe[1], request, text, caption ? caption : "", type);
    ::close(requestPipe[1]);

    ArmWatchdog(SHOW_SECONDS + STEP_SECONDS);
    int seen = WaitOnChild(statusPipe[0], SHOW_SECONDS * 1000LL);
    if (seen == 1) {
        ArmWatchdog(ANSWER_SECONDS + STEP_SECONDS);
        seen = WaitOnChild(statusPipe[0], ANSWER_SECONDS * 1000LL);
    }
    ::close(statusPipe[0]);
    ArmWatchdog(STEP_SECONDS);
    // Ended (its pipe closed): a moment to collect its status; out of time: made to end.
    const int status = Reap(pid, seen == 0 ? 2000 : 0);
    g_child = 0;
    if (status < 0 || !WIFEXITED(status))
        return -1;
    const int answer = WEXITSTATUS(status);
    return answer >= 1 && answer < REPORT_FAILED ? answer : -1;
}

void SayToStandardError(const char* text)
{
    Say(text);
}

void ReportToStandardError(const char* why)
{
    Say(g_programName);
    Say(": Unhandled Exception (");
    Say(why);
    Say(")\n");
    if (g_fault[0]) {
        Say("Fault: ");
        Say(g_fault);
        Say("\n");
    }
    Say("Error description:\n");
    Say(g_message);
    Say("\n");
}

} // namespace crash
