// The program's options: what musicdisk was asked to do, or why it cannot be done.
#pragma once

#include <string>

struct CommandLine {
    enum class Action {
        Run,     // start the disk
        Help,    // print the usage on standard output
        Version, // print the version on standard output
        Refuse,  // an unknown option or a bad value: `error` says which
    };
    Action action = Action::Run;
    bool bTraceStates = false;
    bool bTraceImport = false;
    // The window's size in display pixels per pixel of its artwork; 0: decided by the
    // display's resolution (twice on 144 dpi or more).
    int iScale = 0;
    std::string error;
};

// Reads argv[1..argc-1]. Options: --help (-h), --version, --scale N (or --scale=N, N a
// whole number from 1 to 4), --trace-states, --trace-import.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The usage text, ending in a newline.
const char* Usage();
// "musicdisk <version>", ending in a newline.
std::string VersionLine();
