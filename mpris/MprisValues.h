// The player's state in MPRIS 2 terms: the names and values the media controls report.
#pragma once

#include "disk/player/PlayerState.h"

#include <cstdint>
#include <string>

namespace mpris {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The bus name; a second disk on the same bus takes kBusName + ".instance<pid>".
constexpr const char* kBusName = "org.mpris.MediaPlayer2.musicdisk";
constexpr const char* kIdentity = "thornwick - velmor";
constexpr const char* kDesktopEntry = "org.thornwick.velmor";
// The track id of no track, as MPRIS reserves it.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// "Playing", "Paused" or "Stopped".
const char* PlaybackStatus(const DiskPlayerState& state);
// The object path naming a song of the playlist ("/org/thornwick/velmor/track/<n>"), or
// kNoTrack for an index outside it.
std::string TrackId(int iSong);
// A length or position in seconds as MPRIS counts it, whole microseconds; 0 for
// anything not a finite positive number.
std::int64_t Microseconds(double seconds);
// Where the song is: the snapshot's played time, moved on by `sinceMs` while it plays,
// held within the song's length. Microseconds.
std::int64_t PositionAt(const DiskPlayerState& state, std::int64_t sinceMs);
// Text for a D-Bus string: bytes that are not UTF-8 read as Windows-1252 (the
// system's own code page), control characters dropped.
std::string BusText(const char* text);

} // namespace mpris
