// Where an installed disk finds its content, and the run folder of links it keeps in the
// user's cache when it may not write beside its songs.
#include "app/ContentFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds a small installed disk in a temporary folder and checks how its content is found, how a
// cache folder of links mirrors it, and when that cache is not needed. Calling LinkRunFolder
// repeatedly on the same cache shows which links and note data survive each change to the
// installation. The last test covers the cache location, which depends on environment variables
// rather than on the fixture.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Each test starts from a fresh tree. The cache path is only named, not created, so a test can
// tell whether the code under test made it.
class ContentFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("disk_content_" + std::to_string(getpid()));
        fs::remove_all(root);
        content = root / "prefix" / "share" / "musicdisk";
        Write(content / "tracks" / "Song.XM", "song");
        Write(content / "tracks" / "song.mo3", "mo3");
        Write(content / "tracks" / "stray.xm.pd", "installed note data is not linked");
        Write(content / "gfx" / "tree6.tkml", "tree");
        cache = root / "cache" / "musicdisk";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, content, cache;
};

TEST_F(ContentFolderTest, InstalledContentIsFoundBesideTheProgramOnly)
{
    // From prefix/bin, "../share" leads to prefix/share, where musicdisk lies. The program file
    // itself is never created, so only its path matters.
    EXPECT_EQ(FindInstalledContent(root / "prefix" / "bin" / "musicdisk", "../share"), fs::canonical(content));
    // From prefix, the same relative path leads to root/share, which does not exist.
    EXPECT_EQ(FindInstalledContent(root / "prefix" / "musicdisk", "../share"), std::nullopt) << "another folder";
    fs::remove_all(content / "tracks");
    EXPECT_EQ(FindInstalledContent(root / "prefix" / "bin" / "musicdisk", "../share"), std::nullopt) << "no songs";
}

TEST_F(ContentFolderTest, ARunFolderOfLinksKeepsNoteDataOfUnchangedSongsOnly)
{
    LinkRunFolder(content, cache);
    // read_symlink compares the stored target, so a copied song would fail here even with the same
    // content.
    EXPECT_EQ(fs::read_symlink(cache / "tracks" / "Song.XM"), content / "tracks" / "Song.XM");
    EXPECT_EQ(fs::read_symlink(cache / "tracks" / "song.mo3"), content / "tracks" / "song.mo3");
    // The graphics folder is one link, while tracks is a real folder with a link for each song, so
    // note data written there stays in the cache.
    EXPECT_EQ(fs::read_symlink(cache / "gfx"), content / "gfx");
    // symlink_status does not follow links, so even a dangling link would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache / "tracks" / "stray.xm.pd")));
    std::ifstream linked(cache / "gfx" / "tree6.tkml");
    std::string tree;
    linked >> tree;
    EXPECT_EQ(tree, "tree");

    // Note data the disk wrote: kept while its song stays as it was.
    Write(cache / "tracks" / "Song.XM.pd", "notes");
    LinkRunFolder(content, cache);
    EXPECT_TRUE(fs::exists(cache / "tracks" / "Song.XM.pd"));

    // The song installed again, newer than the note data: the note data goes.
    fs::last_write_time(content / "tracks" / "Song.XM", fs::last_write_time(cache / "tracks" / "Song.XM.pd") + std::chrono::seconds(5));
    LinkRunFolder(content, cache);
    EXPECT_FALSE(fs::exists(cache / "tracks" / "Song.XM.pd"));

    // A link to another installation (any spelling of the note data goes with it).
    Write(cache / "tracks" / "song.xm.PD", "notes");
    // Removes the link, not the installed song; create_symlink fails if the name is still taken.
    // The new target does not exist, so the link dangles.
    fs::remove(cache / "tracks" / "Song.XM");
    fs::create_symlink(root / "elsewhere" / "Song.XM", cache / "tracks" / "Song.XM");
    LinkRunFolder(content, cache);
    EXPECT_EQ(fs::read_symlink(cache / "tracks" / "Song.XM"), content / "tracks" / "Song.XM");
    EXPECT_FALSE(fs::exists(cache / "tracks" / "song.xm.PD"));

    // A song no longer installed: its link and note data go.
    Write(cache / "tracks" / "song.mo3.pd", "notes");
    fs::remove(content / "tracks" / "song.mo3");
    LinkRunFolder(content, cache);
    // With the song gone, a leftover link would dangle and a plain exists would miss it, hence
    // symlink_status.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache / "tracks" / "song.mo3")));
    EXPECT_FALSE(fs::exists(cache / "tracks" / "song.mo3.pd"));
}

TEST_F(ContentFolderTest, SomethingInTheWayIsReportedNotReplaced)
{
    Write(cache / "tracks" / "Song.XM", "a file of the user's");
    try {
        LinkRunFolder(content, cache);
        // Reached only when nothing was thrown.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("something else is in the way"), std::string::npos) << error.what();
    }
    std::ifstream kept(cache / "tracks" / "Song.XM");
    std::string word;
    kept >> word;
    // Extraction stops at the first space, so the user's text yields "a"; the installed song would
    // have given "song".
    EXPECT_EQ(word, "a");
}

TEST_F(ContentFolderTest, WritableContentIsUsedAsItIs)
{
    EXPECT_EQ(ChooseRunFolder(content, cache), content);
    // With writable content, having no cache folder at all is no obstacle.
    EXPECT_EQ(ChooseRunFolder(content, std::nullopt), content);
    EXPECT_FALSE(fs::exists(cache)) << "no links made";
}

TEST(UserCacheFolder, FollowsXdgCacheHomeThenHome)
{
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned. The old pointers are
    // later only tested for null, which tells an unset variable from an empty one.
    const std::string savedCache = oldCache ? oldCache : "", savedHome = oldHome ? oldHome : "";
    setenv("XDG_CACHE_HOME", "/x/cache", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(UserCacheFolder(), fs::path("/x/cache/musicdisk"));
    setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored, as the XDG base directory rules say
    EXPECT_EQ(UserCacheFolder(), fs::path("/h/.cache/musicdisk"));
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(UserCacheFolder(), fs::path("/h/.cache/musicdisk"));
    unsetenv("HOME");
    EXPECT_EQ(UserCacheFolder(), std::nullopt);
    // A variable that was unset before needs no restoring, since the test has already unset both
    // by now.
    if (oldCache)
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
