// The playlist and scroller: files present, names derived as the player does, texts drawable.
#include "PlayedInstruments.h"

#include "disk/player/Playlist.h"
#include "engine/core/String.h"
#include "win32/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kCharset = "abcdefghijklmnopqrstuvwxyz1234567890!?/-+:,.\"'() ";

bool Drawable(const char* text)
{
    for (const char* p = text; *p; ++p) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if (kCharset.find(c) == std::string::npos)
            return false;
    }
    return true;
}

std::set<std::string> TracksOfTheContent()
{
    std::ifstream in(std::string(DISK_SOURCE_DIR) + "/content/songs.tsv");
    std::set<std::string> tracks;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        tracks.insert(line.substr(0, line.find('\t')));
    }
    return tracks;
}

TEST(Playlist, RowsNameSongsOfTheContent)
{
    std::set<std::string> tracks = TracksOfTheContent();
    std::set<std::string> playbackNames;
    for (int i = 0; i < PLAYLIST_COUNT; ++i) {
        const PlaylistEntry& entry = g_playlist[i];
        SCOPED_TRACE(entry.pszFile);
        std::string file = entry.pszFile;
        ASSERT_EQ(file.rfind("tracks\\", 0), 0u);
        std::string name = file.substr(7);
        EXPECT_TRUE(tracks.count(name)) << "not in content/songs.tsv";
        CString lower = CString(entry.pszFile).ToLower();
        std::string ext = lower.c_str() + lower.GetLength() - std::min(lower.GetLength(), 4);
        EXPECT_TRUE(ext == ".mod" || ext.substr(1) == ".xm" || ext.substr(1) == ".it" || ext == ".xm" || ext == ".it");

        // The playback name, as the player derives it, must be unique.
        lower.ReplaceAll(".xm", ".mo3");
        lower.ReplaceAll(".it", ".mo3");
        lower.ReplaceAll(".mod", ".mo3");
        EXPECT_TRUE(playbackNames.insert(lower.c_str()).second) << lower.c_str();

        EXPECT_TRUE(Drawable(entry.pszArtist)) << entry.pszArtist;
        EXPECT_TRUE(Drawable(entry.pszTitle)) << entry.pszTitle;
        EXPECT_EQ(entry.abInstruments[3], 0);
        EXPECT_GT(entry.fLevelDiv, 0.0f);
    }
    EXPECT_EQ(tracks.size(), static_cast<std::size_t>(PLAYLIST_COUNT));
}

// Instrument numbers of the playlist's table that its song never plays. No song of the
// three Debian packages plays an instrument above 32, so these rows keep their songs
// (another song would not make them play) and their visuals react to the other numbers.
struct Unplayed {
    int row;
    int instrument;
};
const Unplayed kUnplayed[] = {
    {6, 52}, {6, 54}, {6, 51}, {8, 64}, {9, 61}, {14, 54}, {15, 51}, {17, 61}, {17, 64}, {27, 55},
};

bool ListedUnplayed(int row, int instrument)
{
    for (const Unplayed& u : kUnplayed) {
        if (u.row == row && u.instrument == instrument)
            return true;
    }
    return false;
}

// Every row's three instrument numbers are ones its song plays (its note data holds a
// cell of that instrument in a pattern the order list plays; 0 is every empty cell), or
// are listed above: a row that stops playing one, or starts to, fails.
TEST(Playlist, EffectInstrumentsArePlayed)
{
    for (int i = 0; i < PLAYLIST_COUNT; ++i) {
        const PlaylistEntry& entry = g_playlist[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << entry.pszFile);
        const std::string path = std::string(DISK_RUN_DIR) + "/tracks/" + std::string(entry.pszFile).substr(7);
        std::set<int> played = PlayedInstruments(path);
        ASSERT_FALSE(played.empty()) << path;
        played.insert(0);
        for (int k = 0; k < 3; ++k) {
            const int instrument = entry.abInstruments[k];
            if (instrument < 0)
                continue; // matches nothing, by design
            EXPECT_EQ(played.count(instrument) == 0, ListedUnplayed(i, instrument)) << "instrument " << instrument;
        }
    }
}

TEST(Playlist, ScrollerIsDrawableText)
{
    std::string text = g_pszScroller;
    EXPECT_GT(text.size(), 2000u);
    EXPECT_TRUE(Drawable(g_pszScroller));
    EXPECT_EQ(text, CString(g_pszScroller).ToLower().c_str()); // written in lower case
}

} // namespace
