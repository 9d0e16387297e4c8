// disktool disk: prepares a run folder's note data for every playlist song, with a report.
#include "tools/disktool/Command.h"

#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/player/Playlist.h"
#include "engine/core/String.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Loads a song's note data the way the player does at a song change: the cached file
// first, a fresh export when it is missing or damaged.
int Prepare(const char* runFolder)
{
    // Changing the directory makes relative paths below resolve inside the run folder. Nothing
    // changes back, so the process stays there after this function returns.
    if (::chdir(runFolder) != 0)
        return disktool::Fail("cannot enter the run folder \"%s\"", runFolder);
    std::printf("Preparing note data in %s\n", runFolder);
    int failures = 0;
    int exported = 0;
    for (int i = 0; i < PLAYLIST_COUNT; ++i) {
        const PlaylistEntry& entry = g_playlist[i];
        // The extension is appended, not substituted: an entry "a.b" gives "a.b.pd".
        CString notePath = CString::Format(512, "%s.pd", entry.pszFile);
        CNoteData notes;
        const char* how = "cached";
        if (!notes.Load(notePath.c_str())) {
            // The export's outcome is not examined here; the second Load decides. If that fails
            // too, the song is counted as failed and the loop goes on, so one bad song does not
            // hide the others.
            ExportNoteData(entry.pszFile, notePath.c_str());
            how = "exported";
            if (!notes.Load(notePath.c_str())) {
                std::printf("%2d  %-24s FAILED: no note data\n", i, entry.pszFile);
                ++failures;
                continue;
            }
            ++exported;
        }
        // A cell counts once however many of its three fields are set, and a cell with all three
        // zero is not an event.
        long events = 0;
        for (int p = 0; p < notes.GetPatternCount(); ++p) {
            const CCellGrid<NoteCell>* grid = notes.GetPattern(p);
            for (int r = 0; r < grid->GetHeight(); ++r) {
                for (int c = 0; c < grid->GetWidth(); ++c) {
                    const NoteCell* cell = grid->Get(c, r);
                    if (cell->note || cell->instrument || cell->volume)
                        ++events;
                }
            }
        }
        std::printf("%2d  %-24s %-8s %3u orders %3d patterns %6ld events  %s - %s\n", i, entry.pszFile, how,
                    notes.GetOrderList().GetSize(), notes.GetPatternCount(), events, entry.pszArtist, entry.pszTitle);
    }
    std::printf("%d songs, %d note-data files exported, %d failed\n", PLAYLIST_COUNT, exported, failures);
    // One failed song is enough for exit code 1, even when the others were prepared.
    return failures ? 1 : 0;
}

int RunDisk(int argc, char** argv)
{
    // The group's name is already stripped, so argv[0] is the subcommand and argv[1] the folder.
    if (argc == 2 && std::strcmp(argv[0], "prepare") == 0)
        return Prepare(argv[1]);
    return disktool::Usage("disk");
}

const disktool::CommandRegistrar kDisk({
    "disk",
    "  disktool disk prepare RUNDIR          load or export the note data of every playlist song\n",
    RunDisk,
});

} // namespace
