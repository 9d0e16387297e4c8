// The disk's key table and the volume steps the keys and the media controls share.
#include "disk/player/DiskCommands.h"
#include "disk/player/KeyCommands.h"
#include "win32/User.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The second argument of CommandForKey tells whether the key press is a repeat of a held key. Each
// key is asked both ways: a first press must give its command, and a repeat must give one only
// where the row says so.
TEST(KeyCommands, EachKeyRunsItsCommandAndOnlyTheVolumeKeysRepeat)
{
    struct Row {
        unsigned key;
        DiskCommand command;
        bool repeats;
    };
    const Row rows[] = {
        {VK_SPACE, DiskCommand::PlayPause, false},
        {VK_MEDIA_PLAY_PAUSE, DiskCommand::PlayPause, false},
        {VK_LEFT, DiskCommand::Previous, false},
        {VK_MEDIA_PREV_TRACK, DiskCommand::Previous, false},
        {VK_RIGHT, DiskCommand::Next, false},
        {VK_MEDIA_NEXT_TRACK, DiskCommand::Next, false},
        {'S', DiskCommand::Stop, false},
        {VK_MEDIA_STOP, DiskCommand::Stop, false},
        {'T', DiskCommand::ToggleTime, false},
        {VK_UP, DiskCommand::VolumeUp, true},
        {VK_DOWN, DiskCommand::VolumeDown, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(CommandForKey(row.key, false), row.command);
        EXPECT_EQ(CommandForKey(row.key, true).has_value(), row.repeats);
    }
    // Letter keys arrive as their upper-case codes. 's' is 0x73, which as a virtual key is F4, so
    // it must not act as 'S' (0x53).
    for (unsigned other : {unsigned{VK_RETURN}, unsigned{VK_ESCAPE}, unsigned{'Q'}, unsigned{'s'}, 0u, 0xFFFFu})
        EXPECT_FALSE(CommandForKey(other, false).has_value()) << other;
}

// The level the sound library is given for a volume, as the player computes it.
int Level(float volume)
{
    return static_cast<int>(volume * 100.0f);
}

// Each step starts from the previous result, so a rounding error that built up over the steps
// would show as a wrong level.
TEST(VolumeSteps, EveryStepLandsOnItsLevelAndStopsAtTheEnds)
{
    float volume = 0.75f;
    for (int expected = 80; expected <= 100; expected += 5) {
        volume = SteppedVolume(volume, 1);
        EXPECT_EQ(Level(volume), expected);
    }
    EXPECT_EQ(SteppedVolume(volume, 1), 1.0f);
    // Twenty steps lead from 100 down to 0; the one after them must stay at 0.
    for (int expected = 95; expected >= 0; expected -= 5) {
        volume = SteppedVolume(volume, -1);
        EXPECT_EQ(Level(volume), expected);
    }
    EXPECT_EQ(SteppedVolume(volume, -1), 0.0f);
    // From a slider position that is no multiple of 5, and levels whose plain hundredths
    // would truncate one too low (0.53 x 100 = 52.99...).
    EXPECT_EQ(Level(SteppedVolume(0.48f, 1)), 53);
    // A step keeps the offset from the multiples of 5: 64 goes to 59, not to 60.
    EXPECT_EQ(Level(SteppedVolume(0.64f, -1)), 59);
    // Comparisons with NaN are false, so a NaN result fails this check too.
    for (float outside : {-3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(SteppedVolume(outside, 1) >= 0.0f && SteppedVolume(outside, 1) <= 1.0f) << outside;
}

// The second argument is the volume to fall back on. It is used for NaN alone; infinities go to
// the nearer end like other values out of range.
TEST(VolumeSteps, VolumesFromOutsideAreClamped)
{
    EXPECT_EQ(ClampedVolume(0.25, 0.75f), 0.25f);
    EXPECT_EQ(ClampedVolume(-0.5, 0.75f), 0.0f);
    EXPECT_EQ(ClampedVolume(1.5, 0.75f), 1.0f);
    EXPECT_EQ(ClampedVolume(-std::numeric_limits<double>::infinity(), 0.75f), 0.0f);
    EXPECT_EQ(ClampedVolume(std::numeric_limits<double>::infinity(), 0.75f), 1.0f);
    EXPECT_EQ(ClampedVolume(std::nan(""), 0.75f), 0.75f) << "NaN keeps the volume";
}

} // namespace
