// Previews drawn by the engine itself: the written scene files loaded into a CScene
// with a sky box and a camera on an offscreen view window, set up and drawn in the
// order the disk's view uses, from points of the disk's camera path. Writes PNGs.
#pragma once

#include <string>

namespace scenegen {

// `runDir` holds gfx/; false (with a message on standard error) on failure.
bool WriteEnginePreviews(const std::string& runDir, const std::string& outDir);

} // namespace scenegen
