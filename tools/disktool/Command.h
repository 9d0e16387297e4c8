// disktool's command groups: each source file registers one group by name.
#pragma once

namespace disktool {

// Runs a command group with the arguments after its name; returns the exit code.
using CommandFunction = int (*)(int argc, char** argv);

struct Command {
    const char* name;
    // One or more lines "disktool NAME ...", shown by the usage text.
    const char* usage;
    CommandFunction run;
};

// Registers a command group during static initialisation.
struct CommandRegistrar {
    explicit CommandRegistrar(const Command& command);
};

// Prints "disktool: " + text to standard error and returns 1: for failures.
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the group's usage to standard error and returns 2: for bad arguments.
int Usage(const char* group);

} // namespace disktool
