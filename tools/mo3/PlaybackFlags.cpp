// Default playback-compatibility flag sets for XM and IT modules.
#include "tools/mo3/PlaybackFlags.h"

#include <initializer_list>

namespace mo3 {

namespace {

std::vector<bool> FlagSet(std::initializer_list<int> bits)
{
    std::vector<bool> flags(kPlaybackFlagCount, false);
    for (int bit : bits)
        flags[static_cast<std::size_t>(bit)] = true;
    return flags;
}

} // namespace

std::vector<bool> DefaultXmPlaybackFlags()
{
    // Compatible play, tempo clamp, per-channel global volume slide memory, pan
    // override, the shared IT/FT2 loop and note-off rules, the FT2 family (51-76),
    // FT2 note-off flags, row delay with note delay, FT2 tremolo ramp, porta memory,
    // pan sustain release, note delay without instrument, porta reset direction.
    return FlagSet({0, 8, 9, 10, 17, 40, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66,
                    67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 86, 88, 89, 90, 93, 98, 112});
}

std::vector<bool> DefaultItPlaybackFlags()
{
    // Compatible play, Hertz periods, tempo clamp, global slide memory, pan override,
    // the IT family (11-48 and 50), IT pattern loop with jumps, multi-sample instrument
    // numbers, row delay with note delay, note-off with old effects, channel pan,
    // DCT behaviour, pitch/pan separation and filter reset on sample change.
    return FlagSet({0,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  19,  20,  21,  22,  23,  24,  25,
                    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,  39,  40,  41,  42,  43,  44,  45,
                    46, 47, 48, 50, 87, 88, 100, 102, 103, 104, 115, 119});
}

} // namespace mo3
