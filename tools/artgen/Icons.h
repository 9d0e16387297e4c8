// The disk's application icon: the skin's hedgehog on the cut face of a tree stump, in the
// sizes of the desktop's hicolor icon theme.
#pragma once

#include "tools/artgen/Png.h"

namespace artgen {

// The sizes a desktop looks for in hicolor/<size>x<size>/apps.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon drawn at 64 x 64 pixels, the hedgehog at the skin's own scale; larger sizes
// repeat its pixels (the disk's pixel look, as its window shows at twice the size),
// smaller ones average them. Straight (not premultiplied) RGBA; transparent around the
// drawing. `size` from 1 to 1024; throws std::invalid_argument otherwise.
RgbaImage RenderIcon(int size);

} // namespace artgen
