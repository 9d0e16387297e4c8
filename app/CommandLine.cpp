// The program's options and their usage text.
#include "app/CommandLine.h"

#include <cstring>

namespace {

// ReadScale compares a single character, so this must stay at 9 or below. The usage text and both
// --scale refusals spell out the 4 themselves and have to change with it.
constexpr int MAX_SCALE = 4;

// A whole number from 1 to MAX_SCALE written plainly ("2", not "+2", "02.0" or "2x").
bool ReadScale(const char* text, int& iScale)
{
    // The null test comes first because strlen needs a string. Exactly one character from '1' to
    // '4' passes, so "", "0", "5" and "10" all fail, and iScale then keeps its old value.
    if (text == nullptr || std::strlen(text) != 1 || text[0] < '1' || text[0] > '0' + MAX_SCALE)
        return false;
    iScale = text[0] - '0';
    return true;
}

// Starts from a fresh CommandLine, so options read before the bad one are dropped from the result.
CommandLine Refuse(std::string why)
{
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.error = std::move(why);
    return refused;
}

} // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv)
{
    CommandLine options;
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty string and so ends as an unknown option.
        const std::string arg = argv[i] ? argv[i] : "";
        // Help and version return at once, leaving later arguments unread: "--help --bogus" shows
        // the help, while "--bogus --help" is refused.
        if (arg == "--help" || arg == "-h") {
            options.action = CommandLine::Action::Help;
            return options;
        }
        if (arg == "--version") {
            options.action = CommandLine::Action::Version;
            return options;
        }
        if (arg == "--trace-states") {
            options.bTraceStates = true;
        } else if (arg == "--trace-import") {
            options.bTraceImport = true;
        } else if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
            const bool bJoined = arg != "--scale";
            if (!bJoined && i + 1 >= argc)
                return Refuse("--scale needs a value: a whole number from 1 to 4");
            // "--scale=3" points just past the equals sign, at "3"; "--scale 3" steps i onto the
            // value, so the loop does not take it for an option. If the option is repeated, the
            // last value stands.
            const char* value = bJoined ? argv[i] + std::strlen("--scale=") : argv[++i];
            if (!ReadScale(value, options.iScale))
                return Refuse("--scale takes a whole number from 1 to 4, not \"" + std::string(value ? value : "") + "\"");
        } else {
            return Refuse("unknown option \"" + arg + "\"");
        }
    }
    return options;
}

const char* Usage()
{
    return "usage: musicdisk [--scale N] [--trace-states] [--trace-import]\n"
           "       musicdisk --help | --version\n"
           "\n"
           "Plays the disk's thirty songs in its own small window.\n"
           "\n"
           "  --scale N       show the window N times its size (1 to 4), pixels kept sharp;\n"
           "                  without it, twice on a display of 144 dpi or more\n"
           "  --trace-states  write the render-state trace lines (\"Set: ...\", \"Push\")\n"
           "  --trace-import  write the mesh build's progress lines while the scene loads\n"
           "                  (or set DISK_TRACE_STATES=1, DISK_TRACE_IMPORT=1)\n"
           "  -h, --help      show this text\n"
           "  --version       show the version\n"
           "\n"
           "Keys: Space play or pause, Left and Right previous and next song, S stop,\n"
           "Up and Down volume, T elapsed or remaining time; the media keys too.\n";
}

std::string VersionLine()
{
    return std::string("musicdisk ") + DISK_VERSION + "\n";
}
