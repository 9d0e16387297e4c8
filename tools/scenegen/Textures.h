// The scene's textures, painted in the artwork's ink-and-wash manner: bark, a leaf
// atlas with alpha, the meadow's grass and a butterfly wing.
#pragma once

#include "tools/scenegen/Image.h"

namespace scenegen {

// Bark: 128 x 256. Tiles vertically; horizontally it is drawn mirrored (0..1..0
// round a branch), so its left and right edges need not meet.
CImage PaintBark();
// Leaf rosettes: a 2 x 2 atlas of kLeafCellPixels-pixel cells with alpha. Small on
// purpose: the disk samples without mip-maps, and a card spans some 15 to 60 pixels of
// the view, so larger cells would only sparkle as the camera moves.
CImage PaintLeafAtlas();
constexpr int kLeafAtlasCells = 2;
constexpr int kLeafCellPixels = 64;
// Meadow grass: 256 x 256, tiles both ways.
CImage PaintGrass();
// One butterfly wing, kWingPixels square with alpha: the hinge on the left edge, the
// head's side at the top; the other wing uses it mirrored. Small for the same reason
// as the leaves: a butterfly is rarely more than 30 pixels across in the view.
CImage PaintWing();
// Where the wing meets the body: the row (0..1 from the top) on the image's left edge.
constexpr float kWingHingeRow = 0.5f;
constexpr int kWingPixels = 64;

} // namespace scenegen
