// The playback-compatibility flags that libopenmpt stores as a bit field ("MSF.").
//
// Bit numbers are fixed by the file format (OpenMPT writes them into its own files and
// only ever appends new ones). The default sets are those libopenmpt 0.6 gives a
// freshly loaded XM or IT module before any tracker-specific adjustment.
#pragma once

#include <vector>

namespace mo3 {

enum PlaybackFlag : int {
    kFlagCompatiblePlay = 0,
    kFlagFt2VolumeRamping = 4,
    kFlagPeriodsAreHertz = 7,
    kFlagTempoClamp = 8,
    kFlagPerChannelGlobalVolSlide = 9,
    kFlagPanOverride = 10,
    kFlagItFt2PatternLoop = 17,
    kFlagItFt2DontResetNoteOffOnPorta = 40,
    kFlagItShortSampleRetrig = 38,
    kFlagItPanningReset = 48,
    kFlagItDoNotOverrideChannelPan = 102,
    kFlagItPitchPanSeparation = 115,
    kFlagImprecisePingPongLoops = 116,
    kFlagItInstrWithNoteOff = 50,
    kFlagFt2Arpeggio = 51,
    kFlagFt2PortaNoNote = 54,
    kFlagFt2St3OffsetOutOfRange = 57,
    kFlagFt2Periods = 73,
    kFlagItOffset = 27,
    kPlaybackFlagCount = 120,
};

// The flags libopenmpt starts an XM module with (FT2 volume ramping excluded).
std::vector<bool> DefaultXmPlaybackFlags();
// The flags libopenmpt starts an IT module with.
std::vector<bool> DefaultItPlaybackFlags();

} // namespace mo3
