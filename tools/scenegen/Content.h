// Writes the disk's whole 3D content into a gfx folder: the two scene files, their
// textures and the sky box.
#pragma once

#include <string>

namespace scenegen {

struct ContentOptions {
    bool textMarkup = false; // scene files as text markup instead of compiled
    int skySize = 512;       // pixels along a sky-box face
};

// Throws std::runtime_error when a file cannot be written.
void WriteContent(const std::string& gfxDir, const ContentOptions& options);

// The scene files' text markup, as written before compiling.
std::string TreeSceneText();
std::string ButterflySceneText();

} // namespace scenegen
