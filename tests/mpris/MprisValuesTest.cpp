// The player's state in MPRIS terms: status names, track ids, lengths, positions, and text
// made fit for the bus.
#include "mpris/MprisValues.h"

#include "disk/player/Playlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace mpris;

// Checks the conversions from the player's state to what the bus carries: DiskPlayerState to a
// status and a position, playlist indexes to track ids, seconds to microseconds, and raw bytes to
// UTF-8. This helper builds song 3 in a chosen state, by default at its start and 10 seconds long,
// and the tests vary one input at a time.
DiskPlayerState State(bool stopped, bool paused, std::uint32_t elapsedMs = 0, float length = 10.0f)
{
    DiskPlayerState s;
    s.iSong = 3;
    s.bStopped = stopped;
    s.bPaused = paused;
    s.dwElapsedMs = elapsedMs;
    s.fLength = length;
    return s;
}

TEST(MprisValues, StatusTrackIdAndLength)
{
    EXPECT_STREQ(PlaybackStatus(State(false, false)), "Playing");
    EXPECT_STREQ(PlaybackStatus(State(false, true)), "Paused");
    // Stopped wins when both flags are set.
    EXPECT_STREQ(PlaybackStatus(State(true, true)), "Stopped");

    EXPECT_EQ(TrackId(0), "/org/thornwick/velmor/track/0");
    EXPECT_EQ(TrackId(PLAYLIST_COUNT - 1), "/org/thornwick/velmor/track/29");
    EXPECT_EQ(TrackId(-1), kNoTrack);
    EXPECT_EQ(TrackId(PLAYLIST_COUNT), kNoTrack);

    EXPECT_EQ(Microseconds(153.6), 153600000);
    // Lengths without a usable value, and those too large for 64 bits of microseconds, become 0.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(Microseconds(bad), 0) << bad;
}

TEST(MprisValues, PositionMovesOnOnlyWhilePlayingAndStaysWithinTheSong)
{
    // 2000 ms elapsed plus 500 ms since then is 2.5 s, or 2500000 microseconds.
    EXPECT_EQ(PositionAt(State(false, false, 2000), 500), 2500000);
    EXPECT_EQ(PositionAt(State(false, true, 2000), 500), 2000000) << "paused";
    EXPECT_EQ(PositionAt(State(true, true, 2000), 500), 0) << "stopped";
    // 9 s plus 5 s would be 14 s, past the song's 10.
    EXPECT_EQ(PositionAt(State(false, false, 9000), 5000), 10000000) << "held at the length";
    EXPECT_EQ(PositionAt(State(false, false, 2000), -50), 2000000) << "a clock going back";
    EXPECT_EQ(PositionAt(State(false, false, 2000, std::nanf("")), 10), 0) << "no length";
}

TEST(MprisValues, BusTextIsUtf8)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The literal "a\x81" "b" is split because a hex escape takes every hex digit that follows,
    // and b is one.
    const Case cases[] = {
        {"Cyber Club", "Cyber Club"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                 // UTF-8 kept
        {"caf\xE9", "caf\xC3\xA9"},                     // Windows-1252 e acute
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"}, // its curly quotes
        {"a\x81" "b", "ab"},                            // unassigned in Windows-1252
        {"tab\there\x7F", "tabhere"},                   // control characters
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},               // an overlong form read as two characters
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate likewise
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},           // cut short
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusText(c.in), c.out) << c.in;
    EXPECT_EQ(BusText(nullptr), "");
    // The real playlist must pass unchanged, so its text has to be valid UTF-8 without control
    // characters.
    for (const PlaylistEntry& entry : g_playlist) {
        EXPECT_EQ(BusText(entry.pszTitle), entry.pszTitle);
        EXPECT_EQ(BusText(entry.pszArtist), entry.pszArtist);
    }
}

} // namespace
