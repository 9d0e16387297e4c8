// The notes made visible in the whole disk: a constructed song whose particle instrument
// plays on known rows shoots particles into the view after those rows, a song whose
// instrument never plays shows none, and the pulse instrument's rows shake the camera.
// The sound library's mixing thread runs the note handler while the test's thread runs
// the frames (the ThreadSanitizer build runs this program).
#include "tests/support/ModuleBuilder.h"
#include "tests/support/RunFolder.h"

#include "disk/DiskApp.h"
#include "disk/notes/NoteHandler.h"
#include "disk/player/Playlist.h"
#include "engine/error/Error.h"
#include "engine/render/StateStack.h"
#include "win32/Win32.h"
#include "d3d9_hooks/D3D9Hooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testmodules::Cell;
using testmodules::Module;
using testmodules::Pattern;

constexpr int kRows = 32;
constexpr DWORD kRowMs = 120; // speed 6 at 125 BPM

// The first song of the playlist (particles: instrument 2, pulses: 4 and 1), rebuilt: a
// pattern of silence (instrument 3 plays, which drives nothing), then patterns where
// channel 0 plays `instrument` every 8 rows, over and over.
Module ConstructedSong(int instrument)
{
    Module song;
    song.channels = 4;
    song.speed = 6;
    song.tempo = 125;
    song.packXmCells = false;
    for (int i = 0; i < 4; ++i) {
        testmodules::Instrument square;
        square.name = "square";
        for (int f = 0; f < 64; ++f)
            square.sample.frames.push_back(f < 32 ? 60 : -60);
        square.sample.loopStart = 0;
        square.sample.loopLength = 64;
        song.instruments.push_back(square);
    }
    Pattern quiet = Pattern::Grid(kRows, song.channels);
    Pattern notes = Pattern::Grid(kRows, song.channels);
    for (int row = 0; row < kRows; row += 8) {
        quiet.At(row, 1) = Cell{49, 3, 0x40};
        notes.At(row, 1) = Cell{49, 3, 0x40};
        notes.At(row, 0) = Cell{49 + row / 8, instrument, 0x50};
    }
    song.patterns = {quiet, notes};
    song.orders = {0, 1, 1, 1, 1, 1};
    return song;
}

// What the frames showed: trail-coloured pixels of each presented frame.
struct PresentedFrames {
    std::mutex lock;
    int trailPixels = 0;

    static void Hook(HWND, const void* bgra, int width, int height, int pitch, void* context)
    {
        auto* self = static_cast<PresentedFrames*>(context);
        int count = 0;
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch;
            for (int x = 0; x < width; ++x) {
                const int b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
                // Pale green over the white of an empty sky: green well above red.
                count += g > 180 && g - r > 24 && g - b > 8 ? 1 : 0;
            }
        }
        std::lock_guard<std::mutex> guard(self->lock);
        self->trailPixels = count;
    }
    int Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(trailPixels, 0);
    }
};

class NotesProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        D3D9SetPresentHook(nullptr, nullptr);
        if (window && window->IsAlive())
            window->DestroyWindow();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        m_app.reset();
    }
    // The first song's module and its playback copy become the constructed song; no
    // gfx/: the view is an empty, white sky box, on which the trails stand out.
    void Start(const Module& song)
    {
        const std::vector<std::uint8_t> bytes = testmodules::XmFile(song);
        for (const char* name : {"cyberclub.it", "cyberclub.mo3"}) {
            fs::remove(m_folder.Track(name));
            std::ofstream(m_folder.Track(name), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_EQ(g_playlist[0].abInstruments[0], 2);
        ASSERT_EQ(g_playlist[0].abInstruments[1], 4);
        m_start = timeGetTime();
        m_app = std::make_unique<CDiskApp>();
        try {
            ASSERT_TRUE(m_app->InitInstance());
        } catch (const qex::CCommonError& error) {
            FAIL() << error.m_strMessage.c_str();
        }
        window = &m_app->GetMainWindow();
        D3D9SetPresentHook(&PresentedFrames::Hook, &m_frames);
    }
    // Runs frames until `done` holds after the opening iris, or the song has played
    // `limitMs`. Returns the frame time at which it held, or 0.
    template <class Done>
    DWORD FramesUntil(Done done, DWORD limitMs)
    {
        while (timeGetTime() - m_start < limitMs) {
            window->RenderFrame();
            const int trail = m_frames.Take();
            if (!window->View().GetIntro().IsActive() && done(trail))
                return window->View().GetView()->m_dwFrameTime;
        }
        return 0;
    }
    // The earliest a row's note may show: its mixing, at most the mixing-ahead distance
    // before it is heard, plus the wait.
    DWORD Earliest(int row, DWORD wait) const
    {
        return m_start + static_cast<DWORD>(row) * kRowMs - BASS_GetConfig(BASS_CONFIG_BUFFER) + wait;
    }

    disktest::RunFolder m_folder{"disk_notes_"};
    std::unique_ptr<CDiskApp> m_app;
    CMainWindow* window = nullptr;
    PresentedFrames m_frames;
    DWORD m_start = 0;
};

TEST_F(NotesProgramTest, ParticlesFlyAfterTheParticleInstrumentsRows)
{
    Start(ConstructedSong(2));
    // The mixing-ahead distance the visuals are timed for.
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), SOUND_LEAD_MS);
    int most = 0;
    const DWORD seen = FramesUntil(
        [&](int trail) {
            most = std::max(most, trail);
            return trail > 20;
        },
        20000);
    ASSERT_NE(seen, 0u) << "no trail in the view; most trail pixels in a frame: " << most;
    EXPECT_GE(seen, Earliest(kRows, 300));
    EXPECT_GT(window->Notes().GetParticleSystem().GetCount(), 0);
    EXPECT_LE(window->Notes().GetParticleSystem().GetCount(), 30);
    EXPECT_EQ(window->View().GetShake(), 0.0f) << "instrument 2 drives no pulse";
}

TEST_F(NotesProgramTest, NoParticlesWhenTheInstrumentNeverPlays)
{
    Start(ConstructedSong(3));
    int frames = 0;
    int trailPixels = 0;
    // Well past the rows where the particles would have flown.
    const DWORD end = Earliest(kRows + 24, 1500);
    const DWORD finished = FramesUntil(
        [&](int trail) {
            ++frames;
            trailPixels += trail;
            EXPECT_EQ(window->Notes().GetParticleSystem().GetCount(), 0);
            EXPECT_EQ(window->View().GetShake(), 0.0f);
            return timeGetTime() > end;
        },
        20000);
    EXPECT_NE(finished, 0u);
    EXPECT_GT(frames, 10);
    EXPECT_EQ(trailPixels, 0) << "trail pixels in a song without the particle instrument";
    EXPECT_EQ(window->Notes().GetNoteFeed().GetPulseCount(), 0u);
}

TEST_F(NotesProgramTest, ThePulseInstrumentShakesTheCamera)
{
    Start(ConstructedSong(4));
    const DWORD shaken = FramesUntil([&](int) { return window->View().GetShake() > 0.0f; }, 20000);
    ASSERT_NE(shaken, 0u) << "the camera never shook";
    EXPECT_GE(shaken, Earliest(kRows, 400));
    EXPECT_EQ(window->Notes().GetParticleSystem().GetCount(), 0);
}

} // namespace
