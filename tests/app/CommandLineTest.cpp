// The program's options: what each asks for, and the clear refusal of anything else.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds argument lists to ReadCommandLine and checks the resulting action, scale, trace flags or
// error text. Read supplies the program name, so the cases list only what a user would type after
// it. One test covers accepted options, the other a table of refusals.
CommandLine Read(std::vector<const char*> args)
{
    // Stands in the argv[0] position; `args` is a by-value copy, so the caller's list stays as it
    // was.
    args.insert(args.begin(), "musicdisk");
    return ReadCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, OptionsAskForWhatTheySay)
{
    EXPECT_EQ(Read({}).action, CommandLine::Action::Run);
    EXPECT_EQ(Read({}).iScale, 0) << "the display decides";
    EXPECT_EQ(Read({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(Read({"-h"}).action, CommandLine::Action::Help);
    EXPECT_EQ(Read({"--version"}).action, CommandLine::Action::Version);
    EXPECT_EQ(Read({"--scale", "2"}).iScale, 2);
    EXPECT_EQ(Read({"--scale=1"}).iScale, 1);
    EXPECT_EQ(Read({"--scale", "2", "--scale", "1"}).iScale, 1) << "the last one counts";
    // Both scale spellings mix with other options in any order, and tracing does not change the
    // action from Run.
    const CommandLine traced = Read({"--trace-import", "--scale=4", "--trace-states"});
    EXPECT_EQ(traced.action, CommandLine::Action::Run);
    EXPECT_TRUE(traced.bTraceStates);
    EXPECT_TRUE(traced.bTraceImport);
    EXPECT_EQ(traced.iScale, 4);
    EXPECT_NE(std::string(Usage()).find("--scale N"), std::string::npos);
    EXPECT_EQ(VersionLine(), std::string("musicdisk ") + DISK_VERSION_EXPECTED + "\n");
}

TEST(CommandLine, UnknownOptionsAndBadValuesAreRefusedWithTheReason)
{
    struct Case {
        std::vector<const char*> args;
        const char* reason;
    };
    // The first reason pins the whole sentence with its range; the others are fragments, matched
    // anywhere in the error. "02" shows that a leading zero is refused, and "--scale 2 --bogus"
    // that a valid option does not rescue a later bad one.
    const Case cases[] = {
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 4, not \"0\""},
        {{"--scale", "x"}, "not \"x\""},
        {{"--scale=5"}, "not \"5\""},
        {{"--scale", "-1"}, "not \"-1\""},
        {{"--scale", "2.0"}, "not \"2.0\""},
        {{"--scale", "02"}, "not \"02\""},
        {{"--scale="}, "not \"\""},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "2", "--bogus"}, "unknown option \"--bogus\""},
        {{"tracks"}, "unknown option \"tracks\""},
        {{"-"}, "unknown option \"-\""},
        {{"--Help"}, "unknown option \"--Help\""},
    };
    for (const Case& c : cases) {
        const CommandLine refused = Read(c.args);
        // Names the case by its first argument only; several share "--scale", so the error printed
        // below tells them apart.
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(refused.action, CommandLine::Action::Refuse);
        EXPECT_NE(refused.error.find(c.reason), std::string::npos) << refused.error;
    }
}

} // namespace
