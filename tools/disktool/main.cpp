// disktool: the command-line tool for whoever assembles or inspects a disk.
#include "tools/disktool/Command.h"

#include "engine/error/ErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace disktool {

namespace {

// Keeps the table of commands and dispatches to it. The CommandRegistrar objects in the command
// files add their entries during static initialisation, and main then matches argv[1] against the
// names and runs the entry found. The table is a static inside a function so that it exists
// whichever registrar is constructed first. Fail and Usage return the statuses 1 and 2, which lets
// a command report and leave in one statement.
std::vector<Command>& Commands()
{
    static std::vector<Command> commands;
    return commands;
}

// A null group prints the usage of all commands; a name limits it to that one.
void PrintUsage(const char* group)
{
    std::fprintf(stderr, "usage:\n");
    for (const Command& command : Commands()) {
        if (!group || std::strcmp(group, command.name) == 0)
            std::fprintf(stderr, "%s", command.usage);
    }
}

} // namespace

CommandRegistrar::CommandRegistrar(const Command& command)
{
    Commands().push_back(command);
}

int Fail(const char* format, ...)
{
    std::fprintf(stderr, "disktool: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    return 1;
}

int Usage(const char* group)
{
    PrintUsage(group);
    return 2;
}

} // namespace disktool

int main(int argc, char** argv)
{
    // Engine errors raised by the commands are recorded here and caught below.
    CErrorLog errorLog;
    if (argc < 2) {
        disktool::PrintUsage(nullptr);
        return 2;
    }
    for (const disktool::Command& command : disktool::Commands()) {
        if (std::strcmp(argv[1], command.name) != 0)
            continue;
        try {
            // The program and command names are dropped: "disktool mo3 a b" calls run with argc 2
            // and "a" in argv[0].
            return command.run(argc - 2, argv + 2);
        } catch (const qex::CCommonError& error) {
            return disktool::Fail("%s", error.m_strMessage.c_str());
        }
    }
    std::fprintf(stderr, "disktool: unknown command \"%s\"\n", argv[1]);
    disktool::PrintUsage(nullptr);
    return 2;
}
