// The scene's textures, painted in the artwork's ink-and-wash manner: bark, a leaf
// atlas with alpha, the meadow's grass and a butterfly wing.
#pragma once

#include "tools/scenegen/Image.h"

namespace scenegen {

// Bark: 128 x 256. Tiles vertically; horizontally it is drawn mirrored (0..1..0
// round a branch), so its left and right edges need not meet.
CImage PaintBark();
// Leaf sprigs: 256 x 256 holding a 2 x 2 atlas of 128-pixel cells, alpha cut.
CImage PaintLeafAtlas();
constexpr int kLeafAtlasCells = 2;
// Meadow grass: 256 x 256, tiles both ways.
CImage PaintGrass();
// One butterfly wing, 128 x 128 with alpha: the hinge on the left edge, the head's
// side at the top; the other wing uses it mirrored.
CImage PaintWing();
// Where the wing meets the body: the row (0..1 from the top) on the image's left edge.
constexpr float kWingHingeRow = 0.5f;

} // namespace scenegen
