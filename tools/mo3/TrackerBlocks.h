// Readers of the blocks ModPlug and OpenMPT add to XM and IT files: mix plugins and
// their channel routing, instrument extensions ("XTPM") and song extensions ("STPM").
//
// Each reader stops exactly where libopenmpt's loaders stop reading, and keeps the
// blocks as stored (Module::blocks), so that the copy's own plugin block and "OMPT"
// chunk give libopenmpt the same values. Truncated extension data is refused rather
// than guessed at.
#pragma once

#include "tools/mo3/Module.h"
#include "tools/mo3/ModuleInput.h"

#include <cstddef>

namespace mo3 {

// Plugin chunks from the current position up to `end`: "FXnn"/"Fnnn" plugins, "CHFX"
// channel routing; other chunks are passed over. Stops before an instrument, sample or
// extension block, and before a chunk that does not fit. Returns true when a "MODU"
// chunk marks the file as BeRoTracker's (whose playback settings stay as they are).
bool ReadMixPlugins(CModuleInput& in, std::size_t end, Module& module);

// The instrument extension block at the current position, if there is one; each of its
// fields holds one value for each of `instrumentCount` instruments.
bool ReadInstrumentExtensions(CModuleInput& in, std::size_t instrumentCount, Module& module);

// The song extension block at the current position, if there is one. Its presence
// clears the playback flags (only its "MSF." field sets them again). `readChannelCount`:
// whether its channel count raises the module's (IT files) or is ignored (XM files).
bool ReadSongExtensions(CModuleInput& in, bool readChannelCount, Module& module);

} // namespace mo3
