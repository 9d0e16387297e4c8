// What the desktop's media controls show of the player: a snapshot taken on the
// user-interface thread, handed to whichever thread shows it.
#pragma once

#include <cstdint>

struct DiskPlayerState {
    int iSong = -1; // index in g_playlist; -1 before the first song
    bool bStopped = true;
    bool bPaused = true;
    float fVolume = 1.0f;
    float fLength = 0.0f; // seconds
    // Played time of the song when the snapshot was taken; it moves on by itself while
    // the song plays, so it is no change to announce.
    std::uint32_t dwElapsedMs = 0;

    // Equal in everything but the played time.
    bool SameAnnounced(const DiskPlayerState& other) const
    {
        return iSong == other.iSong && bStopped == other.bStopped && bPaused == other.bPaused &&
               fVolume == other.fVolume && fLength == other.fLength;
    }
};
