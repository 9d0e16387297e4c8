// The whole playlist played to its ends, in the test's process: SDL's disk audio driver
// with no delay consumes the sound as fast as it is mixed, so the songs run at many
// times their speed through the real player (auto-advance on every end, note data
// loaded at each change, particles and pulses fed by the row syncs). Leaks and misuse
// are the sanitizers' to report when the program ends.
#include "tests/support/DiskSession.h"

#include "bass/Bass.h"
#include "disk/player/DiskCommands.h"
#include "disk/player/Playlist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A row sync of the test's own on every song the player loads, beside the player's:
// it counts the rows it is called for, and the calls for a music the player has
// already freed (none may come once BASS_MusicFree has returned).
struct SyncWatch {
    std::mutex lock;
    std::set<DWORD> freed;
    long rows = 0;
    long afterFree = 0;

    static void OnRow(HSYNC, DWORD channel, DWORD, void* user)
    {
        auto* self = static_cast<SyncWatch*>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        ++self->rows;
        if (self->freed.count(channel) != 0)
            ++self->afterFree;
    }
    void Freed(DWORD music)
    {
        std::lock_guard<std::mutex> hold(lock);
        freed.insert(music);
    }
};

class PlaythroughTest : public ::testing::Test, protected disktest::DiskSession {
protected:
    PlaythroughTest() : DiskSession("disk_playthrough_")
    {
        // After the run folder chose the dummy driver (which plays in real time).
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    ~PlaythroughTest() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    using DiskSession::Run;
};

TEST_F(PlaythroughTest, EverySongPlaysToItsEndInOrderAndTheListComesRound)
{
    static SyncWatch watch; // outlives every music and its syncs
    std::vector<int> order{0};
    std::set<HMUSIC> musics;
    int particlesSeen = 0;
    Run([&] {
        const auto end = std::chrono::steady_clock::now() + 8min;
        auto songStart = std::chrono::steady_clock::now();
        HMUSIC watched = 0;
        while (std::chrono::steady_clock::now() < end && !(order.size() == PLAYLIST_COUNT + 1 && order.back() == 0)) {
            int song = 0;
            int particles = 0;
            OnUi([&] {
                song = Window().Player().GetSong();
                particles = Window().Notes().GetParticleSystem().GetCount();
                const HMUSIC music = Window().Player().GetMusic();
                if (music != watched) {
                    // The player frees a song's music before it loads the next.
                    if (watched != 0)
                        watch.Freed(watched);
                    if (music != 0) {
                        EXPECT_NE(BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF,
                                                      &SyncWatch::OnRow, &watch),
                                  0u);
                        musics.insert(music);
                    }
                    watched = music;
                }
            });
            particlesSeen += particles > 0 ? 1 : 0;
            const auto now = std::chrono::steady_clock::now();
            if (song != order.back()) {
                order.push_back(song);
                songStart = now;
            } else if ((g_playlist[song].iFlags & BASS_MUSIC_LOOP) && now - songStart > 3s) {
                // A looping song has no end of its own: after minutes of its music (3 s at
                // these speeds), on to the next as a listener would.
                OnUi([&] { Window().RunDiskCommand(DiskCommand::Next); });
                songStart = now;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    std::vector<int> expected;
    for (int i = 0; i < PLAYLIST_COUNT; ++i)
        expected.push_back(i);
    expected.push_back(0);
    EXPECT_EQ(order, expected) << "every song once, in order, each end advancing by one";
    EXPECT_GT(particlesSeen, 0) << "the notes fed the particles";
    EXPECT_GE(musics.size(), static_cast<size_t>(PLAYLIST_COUNT)) << "a music of its own for every song";
    std::lock_guard<std::mutex> hold(watch.lock);
    EXPECT_GT(watch.rows, 1000) << "the rows of every song were mixed";
    EXPECT_EQ(watch.afterFree, 0) << "a row sync ran for a music already freed";
}

} // namespace
