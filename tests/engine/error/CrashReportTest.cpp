// The crash path of a program that is its own crash reporter (crash_host): every kind of
// failure, on either thread and with the locks a failed thread may leave held, ends with
// the dialog shown by a fresh process and exit code -1; the request and answer protocol
// of the crash-report mode; and what a debugger attached changes.
#include "tests/support/ProcessTree.h"
#include "tests/support/SpawnProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1;     // as waitpid reports it
    std::string output;  // standard output and error together
    bool timedOut = false;
};

std::vector<std::string> HeadlessEnvironment(const std::string& press, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("CRASH_HOST_PRESS=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    if (!press.empty())
        env.push_back("CRASH_HOST_PRESS=" + press);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs crash_host with these arguments to its end (killed after `limit`), its output
// collected. With `traced`, the child asks to be traced first and this test is its
// debugger: every signal it stops on is handed back to it. `watch` sees the process and
// its output so far while it runs.
struct RunOptions {
    bool traced = false;
    std::chrono::seconds limit{60};
    std::vector<std::string> env{};
    std::function<void(pid_t, const std::string&)> watch{};
};

Outcome RunHost(const std::vector<std::string>& args, const std::string& press, const RunOptions& options = {})
{
    const bool traced = options.traced;
    const std::chrono::seconds limit = options.limit;
    std::vector<std::string> all{CRASH_HOST};
    all.insert(all.end(), args.begin(), args.end());
    const std::vector<std::string> env = HeadlessEnvironment(press, options.env);
    std::vector<char*> argv = testsupport::CStringArray(all), envp = testsupport::CStringArray(env);

    Outcome outcome;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return outcome;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        if (traced)
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    bool open = true;
    for (;;) {
        if (open) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char chunk[4096];
                const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
                if (n > 0)
                    outcome.output.append(chunk, static_cast<std::size_t>(n));
                else
                    open = false;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (options.watch)
            options.watch(pid, outcome.output);
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid && WIFSTOPPED(status)) {
            // As a debugger does: the stop at exec passes, every signal goes on to it.
            const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
            continue;
        }
        if (r == pid) {
            outcome.status = status;
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            outcome.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &outcome.status, 0);
            break;
        }
    }
    char chunk[4096];
    ssize_t n;
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0)
        outcome.output.append(chunk, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    return outcome;
}

bool Matches(const std::string& text, const std::string& pattern)
{
    return std::regex_search(text, std::regex(pattern));
}

TEST(CrashReport, EveryFailureEndsWithTheDialogFromAFreshProcessAndMinusOne)
{
    const std::string song = "dialog edit: The song could not be loaded\\.<CR><LF>Try another one\\.";
    const std::string unknown = "dialog edit: Unknown error";
    const std::string dump = "\\[Error\\] Crash dumps disabled\\.";
    struct Case {
        std::vector<std::string> args;
        std::string press; // "": the headless default
        std::string expected;
    } cases[] = {
        {{"error"}, "7", song},
        {{"error"}, "1", song + "(.|\n)*" + dump},
        {{"error"}, "2", song},  // Escape or the close box
        {{"error"}, "", song + "(.|\n)*-> Don't write dump"},
        {{"error", "worker"}, "1", song + "(.|\n)*" + dump},
        {{"exception", "worker"}, "7", unknown},
        {{"exception"}, "7", unknown},
        {{"terminate"}, "7", unknown},
        {{"terminate", "worker"}, "7", unknown},
        {{"segfault"}, "1", unknown + "(.|\n)*" + dump},
        {{"segfault", "worker"}, "7", unknown},
        {{"kill"}, "7", unknown},
        // Locks the failed thread keeps for ever: the crashed process needs none of them.
        {{"stdio"}, "1", unknown + "(.|\n)*" + dump},
        {{"kernel-lock"}, "7", unknown},
        {{"windows"}, "1", unknown + "(.|\n)*" + dump},
        {{"static"}, "7", unknown},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        name += "press " + (c.press.empty() ? std::string("nothing") : c.press);
        const Outcome outcome = RunHost(c.args, c.press);
        ASSERT_FALSE(outcome.timedOut) << name << "\n" << outcome.output;
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 255)
            << name << ": status " << outcome.status << "\n" << outcome.output;
        EXPECT_TRUE(Matches(outcome.output, c.expected)) << name << "\n" << outcome.output;
        // One dialog, and the dump's box only when asked for.
        EXPECT_EQ(outcome.output.find("dialog edit:"), outcome.output.rfind("dialog edit:")) << name;
        if (c.press != "1") {
            EXPECT_FALSE(Matches(outcome.output, dump)) << name << "\n" << outcome.output;
        }
    }
}

TEST(CrashReport, AFaultInTheReportItselfIsReportedOnStandardErrorByTheCrashedProcess)
{
    // The report's own process faults (its dialog hook does): the crashed process gets no
    // answer and says what happened itself.
    const Outcome outcome = RunHost({"segfault"}, "segfault-in-dialog");
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 255) << outcome.output;
    EXPECT_TRUE(Matches(outcome.output, "crash_host: Unhandled Exception \\(no crash dialog could be shown\\)\n"
                                        "Fault: SIGSEGV \\(segmentation fault\\) at 0x[0-9a-f]+\n"
                                        "Error description:\nUnknown error\n"))
        << outcome.output;
}

// A report that never opens its display is given up after its time (10 s): the crashed
// process reports on standard error and ends.
TEST(CrashReport, AReportThatNeverShowsItselfIsGivenUpInTime)
{
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = RunHost({"segfault"}, "7", RunOptions{.env = {"CRASH_HOST_STALL=1"}});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 255) << outcome.output;
    EXPECT_TRUE(Matches(outcome.output, "Unhandled Exception \\(no crash dialog could be shown\\)")) << outcome.output;
    EXPECT_LT(took, std::chrono::seconds(40));
}

// SIGTERM while the dialog waits for its answer (a log-off, say) ends the crashed process
// by the signal, and its report with it.
TEST(CrashReport, SigtermDuringTheCrashPathEndsItAndTheReport)
{
    std::vector<pid_t> reporters;
    bool sent = false;
    const Outcome outcome = RunHost({"segfault"}, "never", RunOptions{.watch = [&](pid_t pid, const std::string& output) {
        if (sent || output.find("dialog edit:") == std::string::npos)
            return;
        reporters = testsupport::ChildrenOf(pid);
        kill(pid, SIGTERM);
        sent = true;
    }});
    ASSERT_TRUE(sent) << outcome.output;
    EXPECT_FALSE(reporters.empty());
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGTERM) << outcome.status;
    for (pid_t reporter : reporters) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!testsupport::ProcessGone(reporter) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(testsupport::ProcessGone(reporter)) << "the report " << reporter << " is still there";
    }
}

TEST(CrashReport, TheReportModeRefusesABrokenRequest)
{
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"--crash-report"}},
        {{"--crash-report", "D", "x", "y"}},
        {{"--crash-report", "D", "999", "998"}}, // descriptors that are not open
        {{"--crash-report", "DD", "0", "1"}},
        {{"--crash-report", "D", "0", "0"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunHost(c.args, "7", RunOptions{.limit = std::chrono::seconds(30)});
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 100)
            << c.args.size() << ": status " << outcome.status << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("dialog edit:"), std::string::npos) << outcome.output;
    }
}

TEST(CrashReport, WithADebuggerAttachedTheFailureGoesToItAndNoDialogShows)
{
    struct Case {
        std::vector<std::string> args;
        int signal; // the one the process ends by
    } cases[] = {
        {{"segfault"}, SIGSEGV},
        {{"segfault", "worker"}, SIGSEGV},
        {{"error"}, SIGABRT},     // past WinMain's guard to the runtime's terminate
        {{"terminate"}, SIGABRT},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunHost(c.args, "7", RunOptions{.traced = true});
        ASSERT_FALSE(outcome.timedOut) << c.args[0] << "\n" << outcome.output;
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == c.signal)
            << c.args[0] << ": status " << outcome.status << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("dialog edit:"), std::string::npos) << c.args[0] << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("Unhandled Exception"), std::string::npos) << c.args[0] << "\n" << outcome.output;
    }
}

} // namespace
