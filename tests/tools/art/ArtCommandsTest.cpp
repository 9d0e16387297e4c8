// The art as built and as exported: a fresh artgen run gives the embedded bytes again
// (the drawing is deterministic), and disktool's art commands write what is compiled in.
#include "tests/tools/art/ArtTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty vector, not an error, so a missing file shows up
// only in a later comparison or emptiness check.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunCommand(const std::string& command)
{
    // The redirect keeps the messages of expected refusals out of the test log. std::system
    // returns a wait status, so the exit code has to be extracted; a command killed by a signal
    // gives -1, which cannot be mistaken for a refusal's 1 or 2.
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ArtCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time in separate processes
        // out of each other's folders.
        m_dir = fs::temp_directory_path() / ("art-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, and files left from an earlier run would be counted as exported.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(ArtCommands, AnotherArtgenRunGivesTheEmbeddedBytes)
{
    ASSERT_EQ(RunCommand(std::string(ARTGEN_PATH) + " write " + (m_dir / "bmp").string()), 0);
    for (int id : skin::ART_IDS) {
        SCOPED_TRACE(id);
        const std::vector<std::uint8_t> fresh = ReadAll(m_dir / "bmp" / (std::to_string(id) + ".bmp"));
        // A missing file and an unregistered id both read as empty and would compare equal.
        EXPECT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == arttest::ResourceBytes(id)) << "the drawing differs between runs";
    }
    // Embedding those files gives the build's generated source again, byte for byte.
    ASSERT_EQ(RunCommand(std::string(ARTGEN_PATH) + " embed " + (m_dir / "bmp").string() + " " + (m_dir / "a.cpp").string()), 0);
    const std::vector<std::uint8_t> source = ReadAll(m_dir / "a.cpp");
    // Two unreadable sources would also be equal, so the size is checked before the bytes.
    EXPECT_GT(source.size(), 1000000u);
    EXPECT_TRUE(source == ReadAll(ART_SOURCE_PATH));
}

TEST_F(ArtCommands, ArtgenRefusesToEmbedAMissingOrBrokenFile)
{
    const fs::path bmp = m_dir / "bmp";
    ASSERT_EQ(RunCommand(std::string(DISKTOOL_PATH) + " art export " + bmp.string()), 0);
    const std::string embed = std::string(ARTGEN_PATH) + " embed " + bmp.string() + " " + (m_dir / "a.cpp").string();
    // Success on the intact folder ties the failures below to 117.bmp alone.
    ASSERT_EQ(RunCommand(embed), 0);
    fs::remove(bmp / "117.bmp");
    EXPECT_EQ(RunCommand(embed), 1);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command runs. It starts with the right signature, so checking only that would not refuse it.
    std::ofstream(bmp / "117.bmp") << "BM not really";
    EXPECT_EQ(RunCommand(embed), 1);
    // An unknown subcommand is a usage error, 2, while bad input files give 1.
    EXPECT_EQ(RunCommand(std::string(ARTGEN_PATH) + " paint"), 2);
}

TEST_F(ArtCommands, ExportWritesEveryResourceIntoANewFolder)
{
    // Neither level exists yet, so the export has to create parent folders too.
    const fs::path out = m_dir / "deeper" / "art";
    ASSERT_EQ(RunCommand(std::string(DISKTOOL_PATH) + " art export " + out.string()), 0);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        (void)entry;
        ++files;
    }
    // The count catches extra files; the loop after it catches missing or wrong ones.
    EXPECT_EQ(files, static_cast<int>(std::size(skin::ART_IDS)));
    for (int id : skin::ART_IDS)
        EXPECT_TRUE(ReadAll(out / (std::to_string(id) + ".bmp")) == arttest::ResourceBytes(id)) << id;
}

TEST_F(ArtCommands, BadArgumentsAreRefused)
{
    const std::string tool = DISKTOOL_PATH;
    EXPECT_EQ(RunCommand(tool + " art"), 2);
    EXPECT_EQ(RunCommand(tool + " art export"), 2);
    EXPECT_EQ(RunCommand(tool + " art preview " + (m_dir / "p.png").string() + " --scale 0"), 2);
    EXPECT_EQ(RunCommand(tool + " art preview " + (m_dir / "p.png").string() + " --scale x"), 2);
    EXPECT_EQ(RunCommand(tool + " art preview " + (m_dir / "missing" / "p.png").string()), 1);
    // A regular file in the middle of the path makes creating the folder fail whatever the user's
    // permissions.
    std::ofstream(m_dir / "file") << "x";
    EXPECT_EQ(RunCommand(tool + " art export " + (m_dir / "file" / "sub").string()), 1);
}

} // namespace
