// BASS stand-in extra (not BASS), for measuring picture against sound: when each row of a
// music leaves for the output device, and when the listener hears it.
//
// A row's first sample leaves when the device's callback takes it: the callback's time
// plus the sample's place in the buffer the callback fills. The listener hears it one
// device buffer later (SDL plays the buffer it was handed after the one it is playing).
// Times are on timeGetTime's clock, with the fraction of a millisecond kept.
#pragma once

#include "bass/Bass.h"

struct BassRowOutput {
    // The order in the low word, the row in the high word, as the row syncs give them.
    DWORD orderRow;
    double leaveMs;
    double heardMs;
};

constexpr DWORD kBassRowOutputError = 0xFFFFFFFF;

// Moves the records of a music's rows that have left for the device since the last call
// into `records`, oldest first, at most `max` of them (a music keeps the last 1024;
// older ones are dropped). Returns how many were moved, or kBassRowOutputError when the
// handle is not a music, or not one of an output device.
DWORD BassTakeRowOutputs(HMUSIC handle, BassRowOutput* records, DWORD max);
