// The module player on the real songs: song changes, the state table, time bookkeeping,
// syncs and every failure message, on SDL's dummy audio driver (a real mixing thread).
#include "disk/DiskMessages.h"
#include "disk/player/ModulePlayer.h"

#include "disk/player/Playlist.h"
#include "engine/app/Application.h"
#include "engine/error/Error.h"
#include "tests/support/RunFolder.h"

#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The application queue the end sync posts to.
class QueueApp : public CApplication {
public:
    // Opens the queue to the tests. Taking the messages empties it, so a call whose result is
    // dropped serves to clear it.
    std::vector<AppMessage> Pending() { return TakePending(); }
};

// What the player hands its listener (the window, in the disk), with a clock the test sets.
class TestListener : public IPlayerListener {
public:
    // Time stands still until a test moves it, which makes the expected start and pause times
    // exact. The starting value is not zero, so it cannot be mistaken for a cleared time.
    DWORD clock = 100000;
    std::vector<std::string> titles;
    std::vector<int> begun;

    // Returns a copy made under the lock, so a test can index it while the mixing thread goes on
    // adding rows.
    std::vector<DWORD> Rows()
    {
        std::lock_guard<std::mutex> guard(m_rowLock);
        return m_rows;
    }
    // Waits at most 1000 * 10 ms, about ten seconds, and returns as soon as there are enough rows.
    // The lock is held only inside Rows, never during the sleep, so the callback is not kept out.
    bool WaitForRows(std::size_t count)
    {
        for (int i = 0; i < 1000; ++i) {
            if (Rows().size() >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void ClearRows()
    {
        std::lock_guard<std::mutex> guard(m_rowLock);
        m_rows.clear();
    }

protected:
    DWORD GetFrameClock() const override { return clock; }
    // The title is copied and both lists grow together, so their last entries belong to the same
    // song change.
    void OnSongChanged(int iSong, const char* pszTitle) override
    {
        titles.emplace_back(pszTitle);
        begun.push_back(iSong);
    }
    // The value packs the order in its low word and the row in its high word: row 1 of order 0
    // arrives as 65536.
    void OnPatternRow(DWORD dwOrderRow) override
    {
        std::lock_guard<std::mutex> guard(m_rowLock);
        m_rows.push_back(dwOrderRow);
    }

private:
    std::mutex m_rowLock;
    std::vector<DWORD> m_rows;
};

// The player with its listener, its state open to the test.
class TestPlayer : public TestListener, public CModulePlayer {
public:
    // The listener is the first base, so it is complete before the player receives the reference
    // and is destroyed after the player.
    TestPlayer() : CModulePlayer(static_cast<TestListener&>(*this)) {}

    using CModulePlayer::m_bPaused;
    using CModulePlayer::m_bStopped;
    using CModulePlayer::m_dwPauseStart;
    using CModulePlayer::m_dwSongStart;
    using CModulePlayer::m_endSync;
    using CModulePlayer::m_fLength;
    using CModulePlayer::m_fVolume;
    using CModulePlayer::m_hMusic;
    using CModulePlayer::m_iSong;
    using CModulePlayer::m_noteData;
    using CModulePlayer::m_posSync;
};

// The message of the engine error the call raises, or "" when it raises none.
std::string RaisedBy(const std::function<void()>& call)
{
    // An exception of another type passes through and fails the test. The text is copied into the
    // result, as the error object ends with the handler.
    try {
        call();
    } catch (const qex::CErrorData& error) {
        return error.m_strMessage.c_str();
    }
    return "";
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { player.InitAudio(nullptr); }
    // Runs after a failed test as well, so the next SetUp does not meet an audio library that is
    // still initialised.
    void TearDown() override { player.ShutdownAudio(); }

    // Replaces a linked file of tracks/ with the given bytes (or removes it).
    void Damage(const std::string& name, const std::string* bytes)
    {
        // The link has to go before anything is written: opening it for writing would follow it
        // and overwrite the file it points to, which other tests share.
        fs::remove(folder.Track(name));
        if (bytes)
            WriteFile(name, *bytes);
    }
    void WriteFile(const std::string& name, const std::string& bytes)
    {
        FILE* file = fopen(folder.Track(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    bool Exists(const std::string& name) const { return fs::exists(folder.Track(name)); }

    // Members are destroyed in reverse order, so the folder and the queue outlive the player that
    // uses them.
    disktest::RunFolder folder{"disk_player_"};
    QueueApp app;
    TestPlayer player;
};

constexpr int kLoopingRow = 6;   // "tracks\overruled.it", iFlags BASS_MUSIC_LOOP
constexpr int kMixedCaseRow = 23; // "tracks\Caeros.XM"

TEST(PlaybackPath, EveryModuleExtensionBecomesMo3)
{
    // The whole path is lowered, and each module extension in it is replaced, not just the last,
    // as a.it.xm shows. A name without one passes unchanged.
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"tracks\\heroes01.xm", "tracks\\heroes01.mo3"},
        {"tracks\\Caeros.XM", "tracks\\caeros.mo3"},
        {"tracks\\cyberclub.it", "tracks\\cyberclub.mo3"},
        {"tracks\\Old.MOD", "tracks\\old.mo3"},
        {"a.it.xm", "a.mo3.mo3"},
        {"tracks\\t-tt-ttt.it", "tracks\\t-tt-ttt.mo3"},
        {"tracks\\noext", "tracks\\noext"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CModulePlayer::PlaybackPath(c.file).c_str(), c.expected) << c.file;
}

TEST_F(PlayerTest, LoadSongWrapsAnyIndexAndLeavesTheSongStopped)
{
    const struct {
        int index;
        // The index is taken modulo the 30 songs and brought back above zero: -31 % 30 is -1 in
        // C++, which has to become 29.
        int song;
    } cases[] = {{0, 0}, {-1, 29}, {30, 0}, {-31, 29}, {59, 29}, {31, 1}};
    for (const auto& c : cases) {
        player.LoadSong(c.index);
        EXPECT_EQ(player.m_iSong, c.song) << c.index;
        EXPECT_NE(player.m_hMusic, 0u);
        EXPECT_TRUE(player.m_bStopped);
        // A stopped song counts as paused too, so both flags are set after every load.
        EXPECT_TRUE(player.m_bPaused);
        // Looked up by the wrapped number, as the index passed in may be negative or past the end.
        const PlaylistEntry& entry = g_playlist[c.song];
        EXPECT_EQ(player.titles.back(), std::string(entry.pszArtist) + " - " + entry.pszTitle);
        EXPECT_EQ(player.begun.back(), c.song);
    }
    EXPECT_TRUE(player.Rows().empty()) << "nothing plays before Play";
}

TEST_F(PlayerTest, PreviousAndNextWrapAroundThePlaylist)
{
    player.LoadSong(0);
    // Unlike LoadSong, the steps to the previous and next song also start it, although the song
    // before was stopped.
    player.PrevSong();
    EXPECT_EQ(player.m_iSong, 29);
    EXPECT_FALSE(player.m_bStopped);
    EXPECT_FALSE(player.m_bPaused);
    player.NextSong();
    EXPECT_EQ(player.m_iSong, 0);
    EXPECT_FALSE(player.m_bStopped);
    ASSERT_TRUE(player.WaitForRows(1));
}

TEST_F(PlayerTest, PlayStartsFromTheFirstRowAndKeepsTheTime)
{
    player.LoadSong(1);
    player.clock = 5000;
    player.Play();
    EXPECT_EQ(player.m_dwSongStart, 5000u);
    EXPECT_GT(player.m_fLength, 10.0f) << "a real song lasts";
    EXPECT_NE(player.m_endSync, 0u);
    EXPECT_NE(player.m_posSync, 0u);
    ASSERT_TRUE(player.WaitForRows(3));
    const std::vector<DWORD> rows = player.Rows();
    // The first row of all must be reported, so the row sync has to be in place before the music
    // starts.
    EXPECT_EQ(rows[0], MAKELONG(0, 0));
    EXPECT_EQ(rows[1], MAKELONG(0, 1));

    // Play while playing changes nothing, not even the start time.
    player.clock = 9000;
    // Taking the start time again here would throw away the four seconds already played.
    player.Play();
    EXPECT_EQ(player.m_dwSongStart, 5000u);
    EXPECT_FALSE(player.m_bPaused);
}

TEST_F(PlayerTest, ElapsedTimeContinuesAcrossAPause)
{
    player.LoadSong(2);
    player.clock = 1000;
    player.Play();
    ASSERT_TRUE(player.WaitForRows(1));
    player.clock = 4000; // 3 s played
    player.Pause();
    EXPECT_TRUE(player.m_bPaused);
    EXPECT_FALSE(player.m_bStopped);
    EXPECT_EQ(player.m_dwPauseStart, 4000u);
    std::this_thread::sleep_for(100ms); // a mixing round under way ends
    // Counted only after the wait, since rows from a mixing round begun before the pause may still
    // arrive.
    const std::size_t held = player.Rows().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(player.Rows().size(), held) << "rows went on while paused";

    player.clock = 14000; // a pause of 10 s
    // Resuming moves the start forward by the length of the pause: 1000 + (14000 - 4000) = 11000,
    // so the elapsed time is 14000 - 11000 = 3000, as when the pause began.
    player.Pause();       // resumes
    EXPECT_FALSE(player.m_bPaused);
    EXPECT_EQ(player.clock - player.m_dwSongStart, 3000u) << "the pause does not count";
    ASSERT_TRUE(player.WaitForRows(held + 2));
}

TEST_F(PlayerTest, PauseOnAStoppedSongStartsItFromTheBeginning)
{
    player.LoadSong(3);
    player.Play();
    // The song must be well past its first row, or the check for row 0 below would not prove that
    // it was rewound.
    ASSERT_TRUE(player.WaitForRows(4));
    player.Stop();
    EXPECT_TRUE(player.m_bStopped);
    EXPECT_TRUE(player.m_bPaused);
    EXPECT_EQ(player.m_dwSongStart, 0u);
    EXPECT_EQ(player.m_dwPauseStart, 0u);
    EXPECT_EQ(player.m_endSync, 0u);
    EXPECT_EQ(player.m_posSync, 0u);
    player.Stop(); // nothing
    // Drops the rows of the first run, so the front one is the first after the restart.
    player.ClearRows();
    player.clock = 7777;
    player.Pause();
    EXPECT_FALSE(player.m_bStopped);
    EXPECT_FALSE(player.m_bPaused);
    EXPECT_EQ(player.m_dwSongStart, 7777u);
    ASSERT_TRUE(player.WaitForRows(1));
    EXPECT_EQ(player.Rows().front(), MAKELONG(0, 0)) << "rewound";
}

TEST_F(PlayerTest, OnlySongsThatEndGetAnEndSync)
{
    // The looping song goes first, so its missing end sync is tested on a player that has not had
    // one yet.
    player.LoadSong(kLoopingRow);
    player.Play();
    EXPECT_EQ(player.m_endSync, 0u) << "a looping song never advances";
    EXPECT_NE(player.m_posSync, 0u);
    player.LoadSong(kLoopingRow + 1);
    player.Play();
    EXPECT_NE(player.m_endSync, 0u);
}

TEST_F(PlayerTest, TheEndOfASongAsksTheQueueForTheNextOne)
{
    (void)app.Pending();
    // The callback is called directly, which saves playing a song to its end. It only posts a
    // message, and the arguments 1, 2 and 3 must not turn up in the message's parameters.
    CModulePlayer::SyncEndProc(1, 2, 3, &player);
    const std::vector<AppMessage> pending = app.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, APPMSG_NEXTSONG);
    EXPECT_EQ(pending[0].param1, 0u);
    EXPECT_EQ(pending[0].param2, 0u);
}

TEST_F(PlayerTest, MixedCaseNamePlaysTheLowerCaseCopyAndKeepsItsNoteData)
{
    // Makes sure that the file found after the load was written by it.
    ASSERT_FALSE(Exists("Caeros.XM.pd"));
    player.LoadSong(kMixedCaseRow);
    EXPECT_NE(player.m_hMusic, 0u);
    // The music comes from the lower-case copy, but the note data is stored under the module's own
    // mixed-case name.
    EXPECT_TRUE(Exists("Caeros.XM.pd"));
    EXPECT_GT(player.m_noteData.GetPatternCount(), 0);
    player.Play();
    ASSERT_TRUE(player.WaitForRows(1));
}

TEST_F(PlayerTest, DamagedNoteDataIsMadeAgainFromTheModule)
{
    player.LoadSong(4);
    const int patterns = player.m_noteData.GetPatternCount();
    // The second load has to notice that these bytes are no note data and export them again; the
    // equal pattern count shows that it did not go on with an empty set.
    WriteFile("analogwastelands.xm.pd", "not note data");
    player.LoadSong(4);
    EXPECT_EQ(player.m_noteData.GetPatternCount(), patterns);
}

TEST_F(PlayerTest, SetVolumeTruncatesToTheLibrarysScale)
{
    const struct {
        float volume;
        DWORD bass;
    } cases[] = {{0.75f, 75}, {1.0f, 100}, {0.0f, 0}, {0.999f, 99}, {0.5f, 50}};
    for (const auto& c : cases) {
        // The product is cut, not rounded: 0.999 * 100 is 99.9 and becomes 99. The player keeps
        // the value it was given, so the loss does not build up.
        player.SetVolume(c.volume);
        EXPECT_EQ(player.m_fVolume, c.volume);
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), c.bass) << c.volume;
    }
}

TEST_F(PlayerTest, LoadFailuresRaiseTheirMessagesAndKeepTheStateSoFar)
{
    // A playing song gives the failed load below something to stop and release.
    player.LoadSong(8);
    player.Play();

    // No MO3 copy: the previous song is gone and stopped, the row does not change.
    Damage("song7.mo3", nullptr);
    Damage("bigbadboss.mo3", nullptr);
    EXPECT_EQ(RaisedBy([&] { player.LoadSong(9); }),
              "m_hMusic=BASS_MusicLoad(FALSE, fn, 0, 0, BASS_MUSIC_CALCLEN, 0) failed.");
    EXPECT_EQ(player.m_hMusic, 0u);
    EXPECT_TRUE(player.m_bStopped);
    EXPECT_TRUE(player.m_bPaused);
    // The row is stored only once the music has loaded, while the old music is released before.
    // After a failure the player therefore names song 8 but holds no music.
    EXPECT_EQ(player.m_iSong, 8);
    // Playing then finds no music to amplify.
    EXPECT_EQ(RaisedBy([&] { player.Play(); }), "BASS_MusicSetAmplify(m_hMusic, g_playlist[m_iSong].dwAmp) failed.");

    // An MO3 copy that is no MO3 fails the same way.
    const std::string notMo3 = "MO3\x05 and then nothing a decoder could use";
    // The copy is already gone by now; removing a missing file does nothing, and the file is then
    // created.
    Damage("song7.mo3", &notMo3);
    EXPECT_EQ(RaisedBy([&] { player.LoadSong(8); }),
              "m_hMusic=BASS_MusicLoad(FALSE, fn, 0, 0, BASS_MUSIC_CALCLEN, 0) failed.");
    EXPECT_EQ(player.m_hMusic, 0u);

    // A module that is no module, with no note data: nothing to export.
    const std::string junk = "this is not a module";
    Damage("heroes09.xm", &junk);
    // The damage is in the module, not in its MO3 copy, so this failure comes from the note data.
    EXPECT_EQ(RaisedBy([&] { player.LoadSong(10); }), "Still can't load notedata even after export!");
}

// The music freed behind the player's back: every later call on it fails.
TEST_F(PlayerTest, CallsOnAVanishedMusicRaiseTheirMessages)
{
    // The message names the first library call that fails, so the rows also fix the order of the
    // calls: Stop begins by removing the end sync.
    const struct {
        bool paused;
        std::function<void(TestPlayer&)> action;
        const char* message;
    } cases[] = {
        {false, [](TestPlayer& p) { p.Pause(); }, "BASS_ChannelPause(m_hMusic) failed."},
        {false, [](TestPlayer& p) { p.Stop(); }, "BASS_ChannelRemoveSync(m_hMusic, m_endSync) failed."},
        {true, [](TestPlayer& p) { p.Play(); }, "BASS_ChannelResume(m_hMusic) failed."},
    };
    for (const auto& c : cases) {
        player.LoadSong(11);
        player.Play();
        // Play does nothing on a song that is already playing, so that row needs the pause to
        // reach the resume call.
        if (c.paused)
            player.Pause();
        // The player's handle keeps its old value, so it cannot tell that the music is gone until
        // a call fails.
        ASSERT_TRUE(BASS_MusicFree(player.m_hMusic));
        EXPECT_EQ(RaisedBy([&] { c.action(player); }), c.message);
        // Start over from a clean state for the next case.
        player.m_hMusic = 0;
        // Left as they were, the old handles and flags would make the next load, or TearDown, work
        // on music that no longer exists and raise outside RaisedBy.
        player.m_endSync = 0;
        player.m_posSync = 0;
        player.m_bStopped = true;
        player.m_bPaused = true;
    }
}

TEST_F(PlayerTest, InitTwiceRaisesTheInitMessage)
{
    // SetUp has already initialised the library, so this call is the second one.
    EXPECT_EQ(RaisedBy([&] { player.InitAudio(nullptr); }), "BASS_Init(1, 48000, 0, m_hWnd, NULL) failed.");
}

} // namespace
