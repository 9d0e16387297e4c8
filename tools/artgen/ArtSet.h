// Every bitmap resource of the disk, drawn and encoded as BMP files.
#pragma once

#include "tools/artgen/Bitmap.h"

#include <cstdint>
#include <vector>

namespace artgen {

struct ArtResource {
    int id;
    CArtBitmap bitmap;
};

// Draws all resources, in id order. Deterministic: the same bitmaps on every run.
std::vector<ArtResource> GenerateArt();

} // namespace artgen
