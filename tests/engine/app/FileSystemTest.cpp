// The virtual file system: path normalisation, mount order, whole-file reads, escapes.
#include "engine/app/FileSystem.h"
#include "engine/error/ErrorLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exercises the virtual file system against real files in a temporary folder. Path normalisation
// is checked on its own; the other tests use a fixture that builds the folder tree, points
// g_pFileSystem at its own CFileSystem and restores the old pointer afterwards. Most reads go from
// a CFileData record through the global file system to the mounts, while the streaming tests call
// a CDirectoryMount directly. Tests that need the shared file system must mount a folder first,
// since the fixture starts without mounts.
TEST(CFileSystem, NormalisesPaths)
{
    struct Case {
        const char* path;
        const char* normal;
    } cases[] = {
        {"gfx\\tree.jpg", "/gfx/tree.jpg"},
        {"/gfx/tree.jpg", "/gfx/tree.jpg"},
        {"C:/gfx/tree.jpg", "/gfx/tree.jpg"},
        {"c:\\gfx\\tree.jpg", "/gfx/tree.jpg"},
        {"/gfx//tree.jpg", "/gfx/tree.jpg"},
        {"gfx\\\\\\tree.jpg", "/gfx/tree.jpg"},
        {"", "/"},
        {"x", "/x"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CFileSystem::NormalisePath(c.path).c_str(), c.normal) << c.path;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_root = fs::temp_directory_path() / ("vfs_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "run" / "gfx");
        fs::create_directories(m_root / "other");
        Write("run/gfx/a.jpg", "root a");
        Write("run/gfx/b.jpg", "root b");
        Write("run/gfx/empty.jpg", "");
        Write("other/a.jpg", "other a");
        Write("secret.txt", "outside");
        // The CFileData records name no file system when they load, so the global has to point at
        // this fixture's one for the length of the test.
        m_previous = g_pFileSystem;
        g_pFileSystem = &m_fs;
    }
    void TearDown() override
    {
        g_pFileSystem = m_previous;
        fs::remove_all(m_root);
    }
    void Write(const char* name, const std::string& text) { std::ofstream(m_root / name, std::ios::binary) << text; }
    // The mount is handed to m_fs and not deleted by the fixture; a test that keeps the pointer
    // only borrows it.
    void Mount(const fs::path& folder, const char* prefix)
    {
        auto* mount = new CDirectoryMount;
        mount->Mount(folder.string().c_str(), prefix);
        m_fs.AddMount(mount);
    }
    // A failed load gives "(none)", which keeps a missing or refused file apart from an empty one,
    // whose result is "".
    std::string Read(const char* path)
    {
        CFileData record(path);
        if (!record.Load())
            return "(none)";
        return std::string(reinterpret_cast<const char*>(record.m_contents.GetData()), record.m_contents.GetSize());
    }

    CErrorLog m_log;
    CFileSystem m_fs;
    CFileSystem* m_previous = nullptr;
    fs::path m_root;
};

TEST_F(FileSystemTest, LaterMountsComeFirstAndFallBack)
{
    Mount(m_root / "run", "/");
    // The prefix is replaced by the folder, so /gfx/a.jpg becomes other/a.jpg here and
    // run/gfx/a.jpg in the first mount. Both files exist, and their texts tell which mount
    // answered.
    Mount(m_root / "other", "/gfx");
    EXPECT_EQ(Read("/gfx/a.jpg"), "other a");
    EXPECT_EQ(Read("/gfx/b.jpg"), "root b");   // not in the later mount
    EXPECT_EQ(Read("gfx\\B.JPG"), "root b");   // host names resolve case-insensitively
    EXPECT_EQ(Read("/gfx/missing.jpg"), "(none)");

    // With no record passed in, ReadFile returns a new one that the caller deletes. Its name is
    // the normalised path, not the text that was asked for.
    CFileData* record = m_fs.ReadFile("gfx\\\\a.jpg", nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->m_strName.c_str(), "/gfx/a.jpg");
    delete record;
}

TEST_F(FileSystemTest, PrefixesCompareCaseSensitively)
{
    Mount(m_root / "other", "/GFX");
    EXPECT_EQ(Read("/gfx/a.jpg"), "(none)");
    EXPECT_EQ(Read("/GFX/a.jpg"), "other a");
}

TEST_F(FileSystemTest, RelativeFoldersAreTakenAtMountTime)
{
    fs::path previous = fs::current_path();
    fs::current_path(m_root / "run");
    auto* mount = new CDirectoryMount;
    mount->Mount(".", "/");
    m_fs.AddMount(mount);
    // The working directory is put back before the read, so the file is found only if "." was
    // resolved while Mount ran.
    fs::current_path(previous);
    EXPECT_EQ(Read("/gfx/a.jpg"), "root a");
    EXPECT_TRUE(fs::path(mount->GetFolder().c_str()).is_absolute());
}

TEST_F(FileSystemTest, LoadedRecordsAreNotReadAgainButEmptyOnesAre)
{
    Mount(m_root / "run", "/");
    CFileData record("/gfx/a.jpg");
    ASSERT_TRUE(record.Load());
    Write("run/gfx/a.jpg", "changed");
    ASSERT_TRUE(record.Load());
    // "root a" has 6 bytes and "changed" has 7, so a size of 6 proves that the second Load kept
    // the old contents.
    EXPECT_EQ(record.m_contents.GetSize(), 6u);

    CFileData empty("/gfx/empty.jpg");
    EXPECT_TRUE(empty.Load());
    EXPECT_EQ(empty.m_contents.GetSize(), 0u);
    Write("run/gfx/empty.jpg", "now full");
    EXPECT_TRUE(empty.Load());
    EXPECT_EQ(empty.m_contents.GetSize(), 8u);
}

TEST_F(FileSystemTest, PathsThatClimbOutOfTheFolderAreRefused)
{
    Mount(m_root / "run", "/");
    // Each path leads to secret.txt beside the mounted folder. That file exists, so "(none)" means
    // the path was refused and not that nothing was there.
    for (const char* path : {"/../secret.txt", "/gfx/../../secret.txt", "..\\secret.txt", "/gfx/./../../secret.txt"})
        EXPECT_EQ(Read(path), "(none)") << path;
    // A ".." that stays within the folder is still allowed.
    EXPECT_EQ(Read("/gfx/../gfx/a.jpg"), "root a");
    CDirectoryMount mount;
    mount.Mount((m_root / "run").string().c_str(), "/");
    EXPECT_FALSE(mount.Exists("../secret.txt"));
    EXPECT_EQ(mount.Open("../secret.txt"), -1);
}

TEST_F(FileSystemTest, StreamingThroughADirectoryMount)
{
    CDirectoryMount mount;
    mount.Mount((m_root / "run").string().c_str(), "/");
    EXPECT_TRUE(mount.Exists("gfx/a.jpg"));
    EXPECT_FALSE(mount.Exists("gfx/none.jpg"));
    int a = mount.Open("gfx/a.jpg");
    int b = mount.Open("gfx/b.jpg");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    char text[8] = {};
    // The file holds the 6 bytes "root a". One back from the end is offset 5, so a read of 4 bytes
    // gets just the final 'a'. The origin codes are 0 for start, 1 for end and 2 for current
    // position, which is not the numbering of SEEK_CUR and SEEK_END.
    EXPECT_EQ(mount.Seek(a, -1, 1), 0); // from the end
    EXPECT_EQ(mount.Read(a, text, 4), 1u);
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(mount.Seek(a, 2, 0), 0);
    EXPECT_EQ(mount.Seek(a, 1, 2), 0); // from the current position
    EXPECT_EQ(mount.Tell(a), 3);
    EXPECT_TRUE(mount.Close(a));
    EXPECT_FALSE(mount.Close(a));      // no longer open
    EXPECT_EQ(mount.Read(a, text, 4), 0u);
    EXPECT_EQ(mount.Open("gfx/a.jpg"), 0); // the first empty slot is reused
    // Handles outside the table answer with 0 and raise nothing.
    EXPECT_EQ(mount.Read(99, text, 4), 0u);
    EXPECT_EQ(mount.Tell(-1), 0);
}

TEST_F(FileSystemTest, MountsWithoutStreamingRaise)
{
    // Implements just what it must to be instantiated, so Open and Tell run the base class
    // versions.
    struct Bare : CMountPoint {
        CFileData* ReadFile(const char*, CFileData*) override { return nullptr; }
        bool Exists(const char*) override { return false; }
        bool Mount(const char*, const char*) override { return true; }
        bool IsAvailable() override { return false; }
    } bare;
    try {
        bare.Open("x");
        FAIL();
    } catch (const qex::CErrorData& error) {
        EXPECT_STREQ(error.m_strMessage.c_str(), "Unsupported function by this mount point.");
    }
    EXPECT_THROW(bare.Tell(0), qex::CErrorData);
}

} // namespace
