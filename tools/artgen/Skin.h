// The skin: a hollow tree stump with a hedgehog on the rim of its hole, a sign for the
// title, a plank of buttons, a firefly lantern for the level meter and a root with the
// volume groove. Also the window and view masks cut from the same drawing.
#pragma once

#include "tools/artgen/Bitmap.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

enum class ButtonLook { Normal, Lit, Pressed };

// What varies between the skin and the bitmaps cut from variants of it.
struct SkinState {
    bool eyesClosed = false;
    bool meterFull = false;
    ButtonLook buttons = ButtonLook::Normal;
};

// The whole 530 x 356 drawing; alpha tells where the artwork is.
CCanvas RenderSkin(const SkinState& state);

// The hedgehog alone, drawn as on the skin (same place, same strokes) on a canvas of the
// skin's size that is transparent elsewhere; the disk's icons are made from it.
CCanvas RenderHedgehog();

// The canvas as a 24-bit bitmap (outside the artwork: the ink colour, so that edge
// pixels kept by the mask read as outline).
CArtBitmap CanvasToBitmap(const CCanvas& canvas);
// Black where the artwork covers at least half a pixel, white (outside) elsewhere.
CArtBitmap WindowMaskFrom(const CCanvas& canvas);
// The hole's opening at the view's origin, 318 x 198, black inside; the hedgehog on
// the rim is cut out so that it sits in front of the 3D view.
CArtBitmap BuildViewMask();

} // namespace artgen
