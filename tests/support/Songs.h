// Ready-made modules the tests start from.
#pragma once

#include "ModuleBuilder.h"

namespace testmodules {

// Two channels of `patternCount` patterns of `rows` rows, played in order, speed and BPM
// given, cells stored unpacked; when `audible`, instrument 1 is a looping square wave
// (8-bit, full volume) and every row of channel 0 plays a note of it.
Module PlainSong(int patternCount, int rows, int speed, int bpm, bool audible);

// Four channels with a little of everything: two instruments (an 8-bit looping square
// and a 16-bit ping-pong sine), envelopes, notes, volume column and the format's effects
// (XM, or IT when `it`), key-offs and note cuts, over two patterns and three orders.
Module SampleSong(bool it);

} // namespace testmodules
