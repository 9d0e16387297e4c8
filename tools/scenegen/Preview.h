// Headless previews of written content, drawn with the Direct3D 9 and D3DX 9
// stand-ins the way the disk's scene draws (fixed-function lighting, an opaque pass,
// the sky box, then the alpha-tested transparent pass), from points of the disk's
// camera path, plus close views of the butterfly and the whole tree. Writes PNGs.
#pragma once

#include <string>

namespace scenegen {

// False (with a message on standard error) when the device or the files fail.
bool WritePreviews(const std::string& gfxDir, const std::string& outDir);

} // namespace scenegen
