// The sky box "blissish": a clear blue sky with soft clouds over green rolling hills.
//
// Every pixel is painted from its direction alone, so the six faces agree along their
// shared edges by construction. The faces' orientation is the contract the scene's sky
// box draws by (which corner of each face is which point of the cube).
#pragma once

#include "tools/scenegen/Image.h"
#include "tools/scenegen/Vec.h"

#include <string>

namespace scenegen {

enum SkyFace { SKY_FRONT, SKY_RIGHT, SKY_BACK, SKY_LEFT, SKY_TOP, SKY_BOTTOM, SKY_FACE_COUNT };

// "front", "right", ... as the files are named.
const char* SkyFaceName(SkyFace face);
// The direction (not normalised) of pixel centre (column i, row j) of an n x n face.
Vec3 SkyFaceDirection(SkyFace face, float i, float j, int n);
// The sky's colour in a direction (any length).
Vec3 SkyColor(Vec3 direction);
// One face, n x n pixels, supersampled.
CImage PaintSkyFace(SkyFace face, int n);
// Writes the six faces as DIR/<name>.jpg.
void WriteSkyBox(const std::string& dir, int n);

// The hills' silhouette: elevation (radians above the horizon) of the ridge of layer
// k (0 farthest) at an azimuth.
float HillRidge(int layer, float azimuth);

} // namespace scenegen
