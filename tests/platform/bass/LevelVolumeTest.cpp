// Tests of the BASS stand-in: levels, amplification, the music volume and mixing flags.
#include "BassTestSupport.h"
#include "support/ModuleBuilder.h"
#include "support/Songs.h"

#include "bass/OfflineMix.h"

#include <algorithm>
#include <cstdlib>

namespace basstest {

using testmodules::PlainSong;
using testmodules::XmFile;

namespace {

constexpr QWORD kHalfSecond = 48000 * 4 / 2;

class LevelVolumeTest : public OfflineBass {
protected:
    void TearDown() override
    {
        BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, 100);
        OfflineBass::TearDown();
    }
    // Half a second of the square-wave song, mixed with the given settings.
    std::vector<std::int16_t> Mix(DWORD amp, DWORD volume, int flags = BASS_MUSIC_RAMP)
    {
        HMUSIC music = LoadMemory(XmFile(PlainSong(1, 16, 6, 125, true)));
        EXPECT_NE(music, 0u);
        EXPECT_TRUE(BASS_MusicSetAmplify(music, amp));
        EXPECT_NE(BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, volume), 0xFFFFFFFFu);
        EXPECT_TRUE(BASS_MusicPlayEx(music, 0, flags, TRUE));
        std::vector<std::int16_t> samples;
        BassMixOffline(music, kHalfSecond, &samples);
        BASS_MusicFree(music);
        return samples;
    }
    static int Peak(const std::vector<std::int16_t>& samples)
    {
        int peak = 0;
        for (std::int16_t s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
};

TEST_F(LevelVolumeTest, LevelIsZeroForSilenceAndRisesWithSound)
{
    HMUSIC silent = LoadMemory(XmFile(PlainSong(1, 16, 6, 125, false)));
    HMUSIC loud = LoadMemory(XmFile(PlainSong(1, 16, 6, 125, true)));
    ASSERT_NE(silent, 0u);
    ASSERT_NE(loud, 0u);
    EXPECT_EQ(BASS_ChannelGetLevel(loud), 0xFFFFFFFFu) << "not started";
    ASSERT_TRUE(BASS_MusicPlayEx(silent, 0, 0, TRUE));
    ASSERT_TRUE(BASS_MusicPlayEx(loud, 0, 0, TRUE));
    BassMixOffline(silent, kHalfSecond);
    BassMixOffline(loud, kHalfSecond);
    EXPECT_EQ(BASS_ChannelGetLevel(silent), 0u);
    const DWORD level = BASS_ChannelGetLevel(loud);
    EXPECT_GT(LOWORD(level), 0);
    EXPECT_GT(HIWORD(level), 0);
    EXPECT_LE(LOWORD(level), 128);
    EXPECT_LE(HIWORD(level), 128);
    ASSERT_TRUE(BASS_ChannelPause(loud));
    EXPECT_EQ(BASS_ChannelGetLevel(loud), 0xFFFFFFFFu) << "paused";
    ASSERT_TRUE(BASS_ChannelStop(loud));
    EXPECT_EQ(BASS_ChannelGetLevel(loud), 0xFFFFFFFFu) << "stopped";
}

// Amplification 50 and volume 100 are the music's own level; both scale linearly.
TEST_F(LevelVolumeTest, AmplifyAndMusicVolumeScaleTheSound)
{
    const std::vector<std::int16_t> unity = Mix(50, 100);
    ASSERT_GT(Peak(unity), 1000);
    struct Setting {
        DWORD amp;
        DWORD volume;
        double factor;
    };
    for (Setting setting : {Setting{25, 100, 0.5}, Setting{50, 50, 0.5}, Setting{100, 50, 1.0}, Setting{50, 25, 0.25},
                            Setting{0, 100, 0.0}, Setting{50, 0, 0.0}}) {
        const std::vector<std::int16_t> scaled = Mix(setting.amp, setting.volume);
        ASSERT_EQ(scaled.size(), unity.size());
        int worst = 0;
        for (std::size_t i = 0; i < unity.size(); ++i)
            worst = std::max(worst, std::abs(scaled[i] - static_cast<int>(unity[i] * setting.factor)));
        EXPECT_LE(worst, 1) << "amp " << setting.amp << ", volume " << setting.volume;
    }
    // Amplification above the music's level clips at full scale instead of wrapping.
    const std::vector<std::int16_t> doubled = Mix(100, 100);
    for (std::size_t i = 0; i < unity.size(); ++i) {
        const int want = std::clamp(unity[i] * 2, -32768, 32767);
        ASSERT_LE(std::abs(doubled[i] - want), 2) << "sample " << i;
    }
}

TEST_F(LevelVolumeTest, MixingFlagsReachTheMixer)
{
    const std::vector<std::int16_t> ramped = Mix(50, 100, BASS_MUSIC_RAMP);
    const std::vector<std::int16_t> plain = Mix(50, 100, 0);
    const std::vector<std::int16_t> nearest = Mix(50, 100, BASS_MUSIC_RAMP | BASS_MUSIC_NONINTER);
    EXPECT_NE(ramped, plain);
    EXPECT_NE(ramped, nearest);
    EXPECT_EQ(Mix(50, 100, BASS_MUSIC_RAMP | BASS_MUSIC_NONINTER), nearest) << "mixing is repeatable";
}

} // namespace
} // namespace basstest
