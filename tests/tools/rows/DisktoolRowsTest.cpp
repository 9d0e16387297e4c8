// Tests of `disktool rows`: the tool prints the stand-in's row syncs and fails clearly.
#include "support/ModuleBuilder.h"
#include "support/Songs.h"
#include "support/TempFile.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace basstest {

using testmodules::kXmPatternBreak;
using testmodules::Module;
using testmodules::PlainSong;
using testmodules::WriteTempFile;
using testmodules::XmFile;

namespace {

using ToolRun = testsupport::ProgramRun;

// Runs the built tool's `rows` command and checks its exit code and both output streams. The
// streams are kept apart so that a test can require an error message on one and nothing on the
// other.
ToolRun RunDisktool(const std::string& arguments)
{
    return testsupport::RunProgram(std::string(DISKTOOL_PATH) + " rows " + arguments, testsupport::StandardError::Apart);
}

TEST(DisktoolRows, PrintsEveryRowInPlayingOrder)
{
    Module song = PlainSong(2, 4, 2, 125, true);
    // The break on row 1 of the first pattern carries parameter 2, so play goes on at row 2 of the
    // next order: 0 0, 0 1, then 1 2, 1 3.
    song.patterns[0].At(1, 1) = {0, 0, 0, kXmPatternBreak, 0x02};
    const std::string path = WriteTempFile("rows_break.xm", XmFile(song));
    ToolRun run = RunDisktool(path);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0 0\n0 1\n1 2\n1 3\n");
}

TEST(DisktoolRows, FailsClearlyOnFilesItCannotPlay)
{
    ToolRun missing = RunDisktool("/nonexistent/none.xm");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("cannot load /nonexistent/none.xm"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");

    // This file exists, so the failure must come from its content.
    const std::string garbage = WriteTempFile("rows_garbage.xm", std::vector<std::uint8_t>(300, 0x5A));
    ToolRun bad = RunDisktool(garbage);
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("cannot load"), std::string::npos) << bad.err;

    ToolRun usage = RunDisktool("");
    EXPECT_EQ(usage.exitCode, 2);
}

} // namespace
} // namespace basstest
