// A picture of the window for judging the art: the skin cut by its mask, with the title,
// version and a sample of every animated element composed the way the disk draws them.
//
// This composes with its own small blits and font code; once the engine's CBitmapFont
// and the GDI stand-in exist it should draw through them instead.
#pragma once

#include "tools/artgen/Bitmap.h"
#include "tools/artgen/Png.h"

#include <functional>

namespace artgen {

// Looks a bitmap resource up by id; throws when it is missing.
using ResourceLookup = std::function<CArtBitmap(int id)>;

// Two panels side by side on a transparent ground: the window as it opens (title,
// version, knob) and the window while playing (bubble with a title, time, closed eyes,
// meter half full, buttons lit and one pressed, the scroller). `scale` enlarges pixels.
RgbaImage ComposePreview(const ResourceLookup& lookup, int scale);

} // namespace artgen
