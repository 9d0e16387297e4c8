// BASS 2.0 stand-in: the sound-library calls the disk makes, on libopenmpt and SDL2 audio.
//
// What is emulated: one output device (SDL2 audio, or none), MOD-music channels
// (BASS_MusicLoad: MO3 and every format libopenmpt reads), playing, pausing, resuming,
// stopping and rewinding them, amplification and the global music volume, levels of
// what is being heard, and position/end syncs. Nothing else of BASS exists here:
// no samples, streams, recording, effects, 3D or error codes.
//
// How it maps:
//  - BASS_Init(-1 or 1, freq) opens SDL's default audio output at freq, 16-bit stereo.
//    Device 0 is BASS's "no sound" device: no output and no mixing thread; channels
//    then advance only through BassMixOffline (bass/OfflineMix.h), as fast as they
//    decode.
//  - A mixing thread renders every playing channel ahead of the output into a ring of
//    BASS_CONFIG_BUFFER milliseconds (default 500). SDL's audio callback only copies
//    from the rings and sums them.
//  - libopenmpt renders in steps shorter than any row, so that every row's position
//    sync fires on the mixing thread as the row is mixed, in playing order.
//  - Syncs without BASS_SYNC_MIXTIME (the end sync) fire on the mixing thread when the
//    moment they mark is heard, not when it is mixed.
//  - Removing a sync or freeing a music waits for a callback of it that is running on
//    another thread, so that no callback of a removed sync runs after the call returns.
#pragma once

#include "win32/Types.h"

#include <cstdint>

using QWORD = std::uint64_t;
using HMUSIC = DWORD;
using HSYNC = DWORD;

// Sync callback: sync handle, channel, data (for BASS_SYNC_POS on a music, the order in
// the low word and the row in the high word), user value. The user value is
// pointer-sized so that an object pointer survives on 64-bit Linux.
using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);

// BASS_SetConfig options.
constexpr DWORD BASS_CONFIG_BUFFER = 0;     // milliseconds of mixing buffer, 10..5000
constexpr DWORD BASS_CONFIG_GVOL_MUSIC = 6; // global music volume, 0..100

// BASS_MusicLoad and BASS_MusicPlayEx flags.
constexpr DWORD BASS_MUSIC_LOOP = 0x4;
constexpr DWORD BASS_MUSIC_RAMP = 0x200;
constexpr DWORD BASS_MUSIC_CALCLEN = 0x8000;
constexpr DWORD BASS_MUSIC_NONINTER = 0x10000;

// BASS_ChannelSetSync types.
constexpr DWORD BASS_SYNC_POS = 0;
constexpr DWORD BASS_SYNC_END = 2;
constexpr DWORD BASS_SYNC_MIXTIME = 0x40000000;

// Version: the low word is the major version, the high word the minor (2.0 gives 2).
DWORD BASS_GetVersion();
// device: -1 or 1 the default output, 0 no sound. win and clsid are not used.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid);
BOOL BASS_Free();
// Returns the option's value now in effect, or 0xFFFFFFFF on error.
DWORD BASS_SetConfig(DWORD option, DWORD value);
// The option's value in effect, or 0xFFFFFFFF for an unknown option.
DWORD BASS_GetConfig(DWORD option);

// mem FALSE: file is a path (either separator, case-insensitive as Windows), offset and
// length (0 = to the end) select a part of it. mem TRUE: file points at length bytes.
// freq is ignored: musics play at the output rate. Returns 0 on failure.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_MusicFree(HMUSIC handle);
// amp 0..100; 50 is the music's own level.
BOOL BASS_MusicSetAmplify(HMUSIC handle, DWORD amp);
// pos: order in the low word, row in the high word; 0xFFFFFFFF keeps the position.
// flags: 0xFFFFFFFF (-1) keeps the current flags. reset: stop sounding notes.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset);
// playlen TRUE: the length in bytes (needs BASS_MUSIC_CALCLEN at load); FALSE: the
// number of orders. 0xFFFFFFFFFFFFFFFF on error.
QWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen);

// Seconds of a byte count of the channel (16-bit stereo at the output rate); negative on
// error. The byte count is 32-bit, as the disk passes it.
float BASS_ChannelBytes2Seconds(DWORD handle, DWORD pos);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelResume(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
// pos: a byte position (0 rewinds to the start); a music restarts at the row
// playing at that time.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos);
// BASS_SYNC_POS param: order in the low word, row in the high word, 0xFFFF = any.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
// Peak of the last 20 ms heard: left in the low word, right in the high word, each
// 0..128. 0xFFFFFFFF when the handle is not valid or the channel is not playing.
DWORD BASS_ChannelGetLevel(DWORD handle);
