// disktool tkml dump and compile, run as the built program on real files.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using RunResult = testsupport::ProgramRun;

// Each test writes small input files into a directory of its own, runs the built disktool on them
// and checks exit code and standard output. SetUp makes the directory, Write fills it and returns
// the path that goes into the command line, Run starts the program, and TearDown deletes
// everything. Dump tests mostly compare the whole printed text; compile tests look at the exit
// code and at the file left behind.
class TkmlCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("tkml_tool_" + std::to_string(::getpid()) + "_" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier process with the same id would otherwise show up in this test,
        // such as an out.tkmc that must not exist.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = (m_dir / name).string();
        // The stream is a temporary, so the file is flushed and closed before its path reaches the
        // program.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs disktool with the arguments; standard output only.
    static RunResult Run(const std::string& arguments)
    {
        return testsupport::RunProgram(std::string(DISKTOOL_PATH) + " " + arguments);
    }

    std::filesystem::path m_dir;
};

const char WORKED_EXAMPLE[] = "<tkml>\n<light id=Omni01 type=omni>\n<color r=1 g=0.5 b=0/>\n</light>\n"
                              "<vertices>1 2 3\n4 5 6</vertices>\n</tkml>\n";

TEST_F(TkmlCommand, DumpPrintsTreeWithEscapes)
{
    RunResult result = Run("tkml dump " + Write("example.tkml", WORKED_EXAMPLE));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "tkml\n"
                          "  light id=\"Omni01\" type=\"omni\"\n"
                          "    color r=\"1\" g=\"0.5\" b=\"0\"\n"
                          "  vertices text=\"1 2 3\\n4 5 6\"\n");

    result = Run("tkml dump " + Write("escapes.tkml", "<t v=\"a\\b\\\"\t\r\n\"/>"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "t v=\"a\\\\b\\\\\"\n");
    // Unquoted, a\"b is read as a"b; the dump adds its own backslash before the quote.
    result = Run("tkml dump " + Write("escapes2.tkml", "<t v=\"x\ty\rz\n\" q=a\\\"b/>"));
    EXPECT_EQ(result.out, "t v=\"x\\ty\\rz\\n\" q=\"a\\\"b\"\n");
}

TEST_F(TkmlCommand, DumpOfDocumentWithoutRoot)
{
    RunResult result = Run("tkml dump " + Write("empty.tkml", "only words, no tags"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "(empty)\n");
}

TEST_F(TkmlCommand, DumpReportsEngineErrors)
{
    // Bytes after the TKMC mark are inflated. None at all is a buffer error; "xx" is 0x7878 =
    // 30840, not a multiple of 31 as a zlib header must be. The newline inside the message is
    // printed as backslash and n.
    struct Case {
        std::string bytes;
        std::string out;
    } cases[] = {
        {"TKMC", "error: Failed to inflate data.\\nError message: buffer error\n"},
        {"TKMCxx", "error: Failed to inflate data.\\nError message: incorrect header check\n"},
    };
    for (const Case& c : cases) {
        RunResult result = Run("tkml dump " + Write("bad.tkml", c.bytes));
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.out, c.out);
    }
    RunResult missing = Run("tkml dump " + (m_dir / "missing.tkml").string());
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.out.rfind("error: ", 0), 0u) << missing.out;
}

TEST_F(TkmlCommand, CompiledFileDumpsAsTheText)
{
    // Of the two top-level elements the dump shows the last, x, and its text is printed before its
    // child y.
    std::string text = Write("scene.tkml", std::string(WORKED_EXAMPLE) + "<x a=\"q r\"><y/>tail</x>");
    std::string compiled = (m_dir / "scene.tkmc").string();
    ASSERT_EQ(Run("tkml compile " + text + " " + compiled).exitCode, 0);

    std::ifstream in(compiled, std::ios::binary);
    std::string magic(4, '\0');
    in.read(magic.data(), 4);
    EXPECT_EQ(magic, "TKMC");

    RunResult fromText = Run("tkml dump " + text);
    RunResult fromCompiled = Run("tkml dump " + compiled);
    EXPECT_EQ(fromCompiled.exitCode, 0);
    EXPECT_EQ(fromCompiled.out, fromText.out);
    // Equal dumps could both be wrong, so the text itself is pinned too.
    EXPECT_EQ(fromText.out, "x a=\"q r\" text=\"tail\"\n  y\n");
}

TEST_F(TkmlCommand, CompileRefusesWhatItCannotWrite)
{
    std::string out = (m_dir / "out.tkmc").string();
    EXPECT_NE(Run("tkml compile " + Write("empty.tkml", "") + " " + out).exitCode, 0);
    EXPECT_NE(Run("tkml compile " + Write("noname.tkml", "<t \"\">") + " " + out).exitCode, 0);
    EXPECT_NE(Run("tkml compile " + (m_dir / "missing.tkml").string() + " " + out).exitCode, 0);
    // All three failed compiles share this path, so one check shows that none left a file.
    EXPECT_FALSE(std::filesystem::exists(out));
    // Usage mistakes give exactly 2; the failures above need only be non-zero.
    EXPECT_EQ(Run("tkml frobnicate").exitCode, 2);
    EXPECT_EQ(Run("tkml dump").exitCode, 2);
}

} // namespace
