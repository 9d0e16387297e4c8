// Windows-style paths on Linux: both separators, case-insensitive components.
#include "win32/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks that Windows-style paths find files on a case-sensitive file system. SetUp builds a small
// directory tree with mixed-case names and TearDown removes it, so each test starts from the same
// files. The tests then resolve or open paths whose separators and case differ from those on disk.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's directory.
        m_root = fs::temp_directory_path() / ("win32files_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "Tracks");
        std::ofstream(m_root / "Tracks" / "Foo.XM") << "xm";
    }
    void TearDown() override { fs::remove_all(m_root); }
    std::string Root() const { return m_root.string(); }
    fs::path m_root;
};

TEST_F(FilesTest, ResolvesSeparatorsAndCase)
{
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {Root() + "/Tracks/Foo.XM", Root() + "/Tracks/Foo.XM"},
        {Root() + "\\Tracks\\Foo.XM", Root() + "/Tracks/Foo.XM"},
        {Root() + "\\tracks\\foo.xm", Root() + "/Tracks/Foo.XM"},
        {Root() + "/TRACKS/new.pd", Root() + "/Tracks/new.pd"}, // a new file keeps its name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32ResolvePath(c.path.c_str()), c.expected) << c.path;
    // A null path resolves to an empty string instead of crashing.
    EXPECT_EQ(Win32ResolvePath(nullptr), "");
}

TEST_F(FilesTest, OpensCaseInsensitively)
{
    FILE* file = Win32Fopen((Root() + "\\tracks\\FOO.xm").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Two characters are read into three zeroed ones, so the text stays terminated for the string
    // comparison.
    char text[3] = {};
    EXPECT_EQ(std::fread(text, 1, 2, file), 2u);
    EXPECT_STREQ(text, "xm");
    std::fclose(file);
    // Opening for reading must not create the missing file; it gives null.
    EXPECT_EQ(Win32Fopen((Root() + "\\tracks\\missing.xm").c_str(), "rb"), nullptr);
}

} // namespace
