// The disk's hand-lettered bitmap font: 48 glyphs, 7 pixels high, in one strip.
#pragma once

#include "tools/artgen/Bitmap.h"

namespace artgen {

// Palette of the strip: 0 the transparent key, 1 the separator, 2 the ink.
constexpr std::uint32_t kFontKey = 0xFF00FF;
constexpr std::uint32_t kFontSeparator = 0x0000FF;
constexpr std::uint32_t kFontInk = 0x000000;

// The 336 x 7 strip: glyphs in charset order, each followed by a pure-blue separator
// pixel in row 0 (except the last). Throws when the glyph table does not fill the
// strip exactly.
CArtBitmap BuildFontStrip();

} // namespace artgen
