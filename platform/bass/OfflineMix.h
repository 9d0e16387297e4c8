// BASS stand-in: mixing a music without an output device, as fast as it decodes.
//
// For tools and tests: the channel goes through the same mixing steps and fires the same
// syncs as on the mixing thread; only the clock differs (nothing waits for a device, so
// what is mixed counts as heard at once and every sync fires on the calling thread).
#pragma once

#include "bass/Bass.h"

#include <cstdint>
#include <vector>

constexpr QWORD kBassMixOfflineError = ~QWORD{0};

// Mixes a playing music (BASS_MusicPlayEx) of the no-sound device (BASS_Init device 0)
// on the calling thread until it ends, is stopped or paused (by a sync, say), or
// `maxBytes` have been mixed. Returns the bytes mixed; `samples` (when given) receives
// them, 16-bit stereo interleaved. kBassMixOfflineError when the handle is not a music
// of the no-sound device.
QWORD BassMixOffline(HMUSIC handle, QWORD maxBytes, std::vector<std::int16_t>* samples = nullptr);
