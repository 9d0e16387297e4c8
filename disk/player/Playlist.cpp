// The disk's playlist: thirty songs with their playback and visual settings.
//
// Songs come from Debian's heroes-sound-tracks (GPL-2+), biniax2-data (zlib licence)
// and pekka-kana-2-data (BSD-2-Clause); content/songs.tsv names each source file and
// where its credit comes from. Composers are credited from the modules' own texts and,
// for the Heroes songs, the game's sound.conf, one spelling each: Alexel (Alexandre
// Liverneaux), ToalNkor (who signs "TNK" too) and Jordan Tuzsuzov (Mordred). The Pekka
// Kana 2 modules name no composer and the package names only its copyright holder
// (Janne Kivilahti / Piste Gamez), so those rows say so; "Not Too Fat" is signed by
// Alexel in the module and credited to ToalNkor by sound.conf, and names both. Titles
// are the modules' own; untitled modules take sound.conf's names.
//
// Instrument numbers above 32 (rows 6, 8, 9, 14, 15, 17 and 27) are ones no song of the
// three packages plays; those effects stay silent (see tests/disk/PlaylistTest.cpp).
#include "disk/player/Playlist.h"

namespace {

// The Pekka Kana 2 songs: their modules and package name no composer.
constexpr const char* kPekkaKana = "Pekka Kana 2 (composer unnamed)";

} // namespace

const PlaylistEntry g_playlist[PLAYLIST_COUNT] = {
    {"tracks\\cyberclub.it", "Jordan Tuzsuzov", "Cyber Club", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {2, 4, 1, 0}},
    {"tracks\\heroes01.xm", "Alexel", "Corridor 1", 8.0f, 3.0f, 0xFF000A00, 0xFFC03764, 0, 50, {7, 2, 6, 0}},
    {"tracks\\mapsong.xm", kPekkaKana, "Map Song", 15.0f, 2.85f, 0xFF101010, 0xFF303030, 0, 50, {1, 2, 3, 0}},
    {"tracks\\nottoofat.xm", "Alexel or ToalNkor", "Not Too Fat", 8.0f, 3.0f, 0xFF1C1055, 0xFF495420, 0, 50, {1, 7, 5, 0}},
    {"tracks\\analogwastelands.xm", "ToalNkor", "Analog Wastelands", 8.0f, 2.65f, 0xFF400010, 0xFF001800, 0, 50, {1, 2, 3, 0}},
    {"tracks\\electricdream.xm", "ToalNkor", "Electric Dream", 14.0f, 2.8f, 0xFF000080, 0xFF404040, 0x10000, 50, {5, 2, 3, 0}},
    {"tracks\\overruled.it", "Jordan Tuzsuzov", "Overruled", 14.0f, 2.7f, 0xFF404000, 0xFF00000A, 0x4, 50, {52, 54, 51, 0}},
    {"tracks\\siderurgy.xm", "ToalNkor", "Siderurgy", 20.0f, 2.85f, 0xFF201800, 0xFF000010, 0, 50, {2, 8, 9, 0}},
    {"tracks\\song7.xm", kPekkaKana, "Song 7", 8.0f, 3.0f, 0xFF003E4A, 0xFF100000, 0, 50, {64, 9, 11, 0}},
    {"tracks\\bigbadboss.xm", kPekkaKana, "Big Bad Boss", 24.0f, 2.7f, 0xFF000000, 0xFF000000, 0, 25, {23, 5, 61, 0}},
    {"tracks\\heroes09.xm", "Alexel", "Corridor 3", 8.0f, 3.0f, 0xFF000000, 0xFF000000, 0, 50, {10, 4, 1, 0}},
    {"tracks\\nanny.xm", "Alexel", "Nanny (short vers.)", 13.0f, 2.6f, 0xFF408040, 0xFF001018, 0, 50, {1, 12, 15, 0}},
    {"tracks\\theme.xm", kPekkaKana, "Song 9 (Theme)", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {1, 0, 0, 0}},
    {"tracks\\song.it", "Jordan Tuzsuzov", "Song...", 14.0f, 2.7f, 0xFF202018, 0xFF000000, 0, 50, {4, 10, 11, 0}},
    {"tracks\\incizif.xm", "Alexel", "Inci Zif", 14.0f, 3.0f, 0xFF182000, 0xFF00000A, 0x4, 50, {54, 9, 54, 0}},
    {"tracks\\gargl.it", "Jordan Tuzsuzov", "Gargl", 18.0f, 2.5f, 0xFF200010, 0xFF96C08C, 0, 50, {2, 7, 51, 0}},
    {"tracks\\heroes10.xm", "Alexel", "Sweet Dream", 14.0f, 2.8f, 0xFF201008, 0xFF805C48, 0x4, 50, {7, 1, 6, 0}},
    {"tracks\\mania.it", "Jordan Tuzsuzov", "Mania", 8.0f, 3.0f, 0xFF000000, 0xFF000000, 0, 50, {61, 64, 61, 0}},
    {"tracks\\varia.xm", "Alexel", "Varia", 12.0f, 2.8f, 0xFF081000, 0xFF5C40C0, 0, 50, {14, 17, 18, 0}},
    {"tracks\\heavyindustria.it", "Jordan Tuzsuzov", "Heavy Industria", 8.0f, 3.0f, 0xFF800000, 0xFF001808, 0, 50, {3, 1, 2, 0}},
    {"tracks\\t-tt-ttt.it", "Jordan Tuzsuzov", "T-tt-ttt", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {4, 3, 6, 0}},
    {"tracks\\hiscore.xm", kPekkaKana, "Hiscore", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {6, 2, 5, 0}},
    {"tracks\\robochickens.xm", kPekkaKana, "Robochickens", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {2, 4, 1, 0}},
    {"tracks\\Caeros.XM", "ToalNkor", "Caeros", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {2, 10, 12, 0}},
    {"tracks\\song1.xm", kPekkaKana, "Song 1", 16.0f, 2.8f, 0xFF000000, 0xFF000000, 0, 50, {5, 3, 21, 0}},
    {"tracks\\pekkakana.xm", kPekkaKana, "Pekka Kana", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0x4, 50, {3, 0, 0, 0}},
    {"tracks\\song3.xm", kPekkaKana, "Song 3", 15.0f, 3.85f, 0xFF000018, 0xFF404000, 0, 50, {7, 2, 5, 0}},
    {"tracks\\frogs.xm", kPekkaKana, "Frogs", 10.0f, 3.85f, 0xFF101000, 0xFF8080DC, 0, 50, {8, 5, 55, 0}},
    {"tracks\\song6.xm", kPekkaKana, "Song 6", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {5, 3, 4, 0}},
    {"tracks\\heroesmenu.xm", "Alexel", "Heroes Menu", 15.0f, 2.85f, 0xFF000000, 0xFF000000, 0, 50, {6, 2, 5, 0}},
};
