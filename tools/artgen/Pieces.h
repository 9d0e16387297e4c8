// The small bitmaps drawn on their own: the speech bubble's pieces and the volume knob.
#pragma once

#include "tools/artgen/Bitmap.h"

namespace artgen {

// 13 x 19: rows 0..12 the bubble body (3-pixel caps, uniform middle columns so that they
// stretch), rows 13..18 the tail at x 3..9; black (0) is transparent.
CArtBitmap BuildBubblePieces();
// 10 x 8: a red toadstool on magenta, the transparent key.
CArtBitmap BuildVolumeKnob();

} // namespace artgen
