// Running a program (ours, disktool or the disk, through the shell; or a tool by its
// arguments) as a test reads it: its standard output, its standard error as asked, and
// how it ended.
#pragma once

#include "tests/support/SpawnProgram.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Where the program's standard error goes.
enum class StandardError {
    Discard, // /dev/null: the test reads only what is printed
    Merge,   // into `out`, interleaved as written (2>&1)
    Apart,   // into `err`
};

struct ProgramRun {
    bool started = false; // the shell could be started
    bool exited = false;  // it ended by exit, not by a signal
    int exitCode = -1;    // the exit status when it exited, else -1
    std::string out;
    std::string err;
};

// Runs the program `args[0]` (looked up on PATH) with exactly the environment `env` and
// waits for it.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             StandardError standardError)
{
    ProgramRun run;
    // Close-on-exec, so that a child another thread starts meanwhile does not hold a
    // write end open and keep the reads below from ending.
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return run;
    if (standardError == StandardError::Apart && ::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    switch (standardError) {
    case StandardError::Discard:
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        break;
    case StandardError::Merge:
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
        break;
    case StandardError::Apart:
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        break;
    }
    const pid_t pid = SpawnProgram(args, env, &actions);
    const bool spawned = pid != 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    if (errPipe[1] >= 0)
        ::close(errPipe[1]);

    // Both pipes are read as they fill: a program that writes much to one of them must
    // not block while the test waits on the other.
    struct Stream {
        int fd;
        std::string* text;
    };
    std::vector<Stream> open{{outPipe[0], &run.out}};
    if (errPipe[0] >= 0)
        open.push_back({errPipe[0], &run.err});
    while (spawned && !open.empty()) {
        std::vector<pollfd> fds;
        for (const Stream& stream : open)
            fds.push_back({stream.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                open[i].text->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    ::close(outPipe[0]);
    if (errPipe[0] >= 0)
        ::close(errPipe[0]);
    if (!spawned)
        return run;

    run.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return run;
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

// The test's own environment, as "NAME=value" strings.
inline std::vector<std::string> CurrentEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    return env;
}

// Runs the shell command line `command` (/bin/sh -c) in the test's environment and waits
// for it.
inline ProgramRun RunProgram(const std::string& command, StandardError standardError = StandardError::Discard)
{
    return RunProgram({"/bin/sh", "-c", command}, CurrentEnvironment(), standardError);
}

} // namespace testsupport
