// The playlist and scroller: files present, names derived as the player does, texts drawable.
#include "disk/ITModule.h"
#include "disk/Playlist.h"
#include "disk/XMModule.h"
#include "engine/app/String.h"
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

// The instruments that trigger effects are ones the song plays, wherever the song has
// that many instruments (a few rows name instruments above 50, which no song here has).
TEST(Playlist, EffectInstrumentsArePlayed)
{
    for (int i = 0; i < PLAYLIST_COUNT; ++i) {
        const PlaylistEntry& entry = g_playlist[i];
        SCOPED_TRACE(entry.pszFile);
        std::string path = std::string(DISK_RUN_DIR) + "/" + entry.pszFile;
        std::set<int> used;
        CITModule it;
        CXMModule xm;
        if (it.Load(path.c_str())) {
            for (int p = 0; p < it.GetStoredPatternCount(); ++p) {
                const CCellGrid<ITCell>* grid = it.GetPattern(p);
                for (int r = 0; r < grid->GetHeight(); ++r)
                    for (int c = 0; c < grid->GetWidth(); ++c)
                        if (grid->Get(c, r)->flags & ITCell::HAS_INSTRUMENT)
                            used.insert(grid->Get(c, r)->instrument);
            }
        } else {
            ASSERT_TRUE(xm.Load(path.c_str())) << path;
            for (int p = 0; p < xm.GetPatternCount(); ++p) {
                const CCellGrid<XMCell>& grid = xm.GetPattern(p)->cells;
                for (int r = 0; r < grid.GetHeight(); ++r)
                    for (int c = 0; c < grid.GetWidth(); ++c)
                        if (grid.Get(c, r)->note)
                            used.insert(grid.Get(c, r)->instrument);
            }
        }
        for (int k = 0; k < 3; ++k) {
            int instrument = entry.abInstruments[k];
            if (instrument > 0 && instrument < 50) {
                EXPECT_TRUE(used.count(instrument)) << "instrument " << instrument;
            }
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
