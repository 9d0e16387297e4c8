// disktool notes: the exact dump format, and clear failures with non-zero exit codes.
#include "support/ModuleBuilder.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using testmodules::Bytes;

using Result = testsupport::ProgramRun;

// Runs disktool with the arguments; standard error goes into `out` when asked.
Result RunTool(const std::string& args, bool withStderr = false)
{
    return testsupport::RunProgram(std::string(DISKTOOL_PATH) + " " + args,
                                   withStderr ? testsupport::StandardError::Merge : testsupport::StandardError::Discard);
}

// Gives each test its own scratch folder, removed with everything in it afterwards. The process id
// in its name keeps test processes running at the same time apart.
class NotesCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("notescmd_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const char* name, const Bytes& bytes)
    {
        std::string path = (m_dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    std::filesystem::path m_dir;
};

TEST_F(NotesCommandTest, ExportThenDump)
{
    // XM packing: a byte with the top bit set is a mask of the fields that follow, 1 for note, 2
    // for instrument, 4 for volume; a bare 0x80 is an empty cell. With two channels, row 0 has
    // note 49, instrument 1 in channel 1, and row 2 the same with volume byte 40. The dump below
    // shows 63 for the cell without a volume.
    Bytes packed = {0x80, 0x83, 49, 1, 0x80, 0x80, 0x80, 0x87, 49, 1, 40, 0x80, 0x80};
    std::string module = Write("example.xm", testmodules::PatternXm(2, {0, 1, 0}, {{4, packed}, {2, {}}}));
    Result exported = RunTool("notes export " + module + " " + Path("example.pd"));
    // The dump reads the exported file, so going on after a failed export would only blur the
    // cause.
    ASSERT_EQ(exported.exitCode, 0);
    Result dump = RunTool("notes dump " + Path("example.pd"));
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out,
              "orders 3: 0 1 0\n"
              "patterns 2\n"
              "pattern 0 rows 4 width 2\n"
              "  0 1: 49 1 63\n"
              "  2 1: 49 1 40\n"
              "pattern 1 rows 2 width 1\n");
}

TEST_F(NotesCommandTest, EmptyOrderList)
{
    std::string module = Write("empty.it", testmodules::PatternIt({}, {}));
    ASSERT_EQ(RunTool("notes export " + module + " " + Path("empty.pd")).exitCode, 0);
    Result dump = RunTool("notes dump " + Path("empty.pd"));
    EXPECT_EQ(dump.exitCode, 0);
    // Empty lists still print both header lines, with no space after the colon.
    EXPECT_EQ(dump.out, "orders 0:\npatterns 0\n");
}

TEST_F(NotesCommandTest, StatsNameTheInstrumentsPlayed)
{
    // Row 0 plays instruments 3 and 7. In row 1 the mask 0x82 gives instrument 9 without a note,
    // so 9 must stay out of the list of instruments used.
    std::string module = Write("s.xm", testmodules::PatternXm(2, {0}, {{2, {0x83, 49, 3, 0x83, 50, 7, 0x82, 9, 0x80}}}));
    Result stats = RunTool("notes stats " + module);
    EXPECT_EQ(stats.exitCode, 0);
    EXPECT_NE(stats.out.find("format XM\norders 1\npatterns 1\nchannels 2\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("instruments used: 3 7\n"), std::string::npos) << stats.out;
}

TEST_F(NotesCommandTest, FailuresSayWhyAndExitNonZero)
{
    std::string text = Write("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    std::string damaged = Write("bad.pd", Bytes{0x78, 0xDA, 0x01, 0x02});
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"notes export " + text + " " + Path("x.pd"), "is neither an XM nor an IT module"},
        {"notes export " + Path("missing.xm") + " " + Path("x.pd"), "cannot read"},
        {"notes dump " + damaged, "is not a readable note-data file"},
        {"notes dump " + Path("missing.pd"), "is not a readable note-data file"},
        {"notes stats " + text, "neither an XM nor an IT module"},
        {"notes", "usage"},
    };
    for (const Case& c : cases) {
        // Standard error is merged into `out`, which is where the message is looked for.
        Result result = RunTool(c.args, true);
        EXPECT_NE(result.exitCode, 0) << c.args;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << c.args << "\n" << result.out;
    }
    // Two of the cases name x.pd as their export target; a failed export must not leave an output
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("x.pd")));
}

} // namespace
