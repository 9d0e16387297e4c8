// Starting a child program from argument and environment lists of strings.
#pragma once

#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Pointers to the strings' texts, ended by a null pointer, as exec and spawn take them;
// valid while the strings are.
inline std::vector<char*> CStringArray(const std::vector<std::string>& strings)
{
    std::vector<char*> array;
    for (const std::string& s : strings)
        array.push_back(const_cast<char*>(s.c_str()));
    array.push_back(nullptr);
    return array;
}

// posix_spawnp (the program looked up on PATH) with exactly this environment and the
// caller's file actions (none when null). Returns the child, or 0 when it cannot be
// started.
inline pid_t SpawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv = CStringArray(args), envp = CStringArray(env);
    pid_t pid = 0;
    return posix_spawnp(&pid, args[0].c_str(), actions, nullptr, argv.data(), envp.data()) == 0 ? pid : 0;
}

} // namespace testsupport
