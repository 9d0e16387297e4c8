// A look at other processes through /proc: a process's children, and whether one is gone.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// State letter and parent of a process from /proc/PID/stat; false when it is gone.
inline bool ReadProcessStat(pid_t pid, char& state, long& parent)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The command name in parentheses may hold spaces: read after its closing one.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2;
}

// Every process whose parent is `parent` (a process started by any of its threads).
inline std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        char state = 0;
        long ppid = 0;
        if (ReadProcessStat(pid, state, ppid) && ppid == parent)
            children.push_back(pid);
    }
    return children;
}

// Gone, or a zombie left for a reaper.
inline bool ProcessGone(pid_t pid)
{
    char state = 0;
    long parent = 0;
    return !ReadProcessStat(pid, state, parent) || state == 'Z';
}

} // namespace testsupport
