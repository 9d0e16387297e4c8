// disktool rows: every row of a song as the sound library's mixing path reports it.
#include "tools/disktool/Command.h"

#include "bass/Bass.h"
#include "bass/LastError.h"
#include "bass/OfflineMix.h"

#include <cstdio>

namespace {

constexpr DWORD kRate = 48000;
// A song that never ends is cut this long after its measured length.
constexpr QWORD kGraceSeconds = 600;

void PrintRow(HSYNC, DWORD, DWORD data, void*)
{
    std::printf("%u %u\n", static_cast<unsigned>(LOWORD(data)), static_cast<unsigned>(HIWORD(data)));
}

struct LibraryGuard {
    ~LibraryGuard() { BASS_Free(); }
};

int RunRows(int argc, char** argv)
{
    if (argc != 1)
        return disktool::Usage("rows");
    const char* path = argv[0];
    // The no-sound device: the same mixing steps and syncs, with no clock to wait for.
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr))
        return disktool::Fail("cannot start the sound library: %s", BassLastErrorText());
    LibraryGuard guard;
    HMUSIC music = BASS_MusicLoad(FALSE, path, 0, 0, BASS_MUSIC_CALCLEN, 0);
    if (!music)
        return disktool::Fail("cannot load %s: %s", path, BassLastErrorText());
    if (!BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, PrintRow, nullptr))
        return disktool::Fail("cannot set the row sync: %s", BassLastErrorText());
    if (!BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE))
        return disktool::Fail("cannot play %s: %s", path, BassLastErrorText());
    const QWORD limit = BASS_MusicGetLength(music, TRUE) + kGraceSeconds * kRate * 4;
    const QWORD mixed = BassMixOffline(music, limit);
    std::fflush(stdout);
    if (mixed == kBassMixOfflineError)
        return disktool::Fail("cannot mix %s: %s", path, BassLastErrorText());
    if (mixed >= limit)
        return disktool::Fail("%s did not end within %llu seconds of its length", path,
                              static_cast<unsigned long long>(kGraceSeconds));
    return 0;
}

const disktool::CommandRegistrar g_rowsCommand({
    "rows",
    "  disktool rows FILE               print every row the sound library mixes of FILE, as \"order row\"\n",
    RunRows,
});

} // namespace
