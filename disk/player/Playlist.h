// The disk's playlist and scroller text: compiled-in content.
#pragma once

#include <cstdint>

struct PlaylistEntry {
    // "tracks\" + name + ".xm", ".it" or ".mod"; the MO3 copy of the same name plays.
    const char* pszFile;
    const char* pszArtist;
    const char* pszTitle;
    // Shape of the level-driven spin: (level / fLevelDiv) ^ fLevelExp.
    float fLevelDiv;
    float fLevelExp;
    // Targets of the per-song colour fade, ARGB.
    std::uint32_t dwColor1;
    std::uint32_t dwColor2;
    // BASS music flags for playback; BASS_MUSIC_LOOP (4) also means "never advance".
    std::int32_t iFlags;
    // BASS amplification, 0..100 (50 is unity).
    std::uint32_t dwAmp;
    // Instruments whose notes trigger effects: [0] particle, [1] and [2] pulses, [3] 0.
    // -1 matches no instrument.
    std::int8_t abInstruments[4];
};

constexpr int PLAYLIST_COUNT = 30;

extern const PlaylistEntry g_playlist[PLAYLIST_COUNT];
extern const char* const g_pszScroller;
