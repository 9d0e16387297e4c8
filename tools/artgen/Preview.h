// A picture of the disk's window for judging the art, drawn by the disk's own classes.
//
// The artwork is composed through CBitmap, CDC, CBitmapFont and the Win32 stand-in's
// GDI, exactly as the main window draws it, so the picture shows what the disk shows.
// The resources come from the program's compiled-in bitmap table (link disk_art).
#pragma once

#include "tools/artgen/Png.h"

#include <cstdint>

namespace artgen {

// The colour (0xRRGGBB) shown where the window mask leaves the window out.
constexpr std::uint32_t kPreviewBackground = 0x808080;

// The window as it opens and plays, in one 530 x 356 picture: skin, title and version
// lettering, the bubble grown round the first song's title, a time, the wavy scroller,
// closed eyes, the meter, one button lit and one pressed, the knob at 0.75; the 3D view's
// area black, everything outside the window's mask kPreviewBackground. `scale` (1..8)
// enlarges pixels. Throws std::runtime_error when a resource is missing or misshapen.
RgbaImage ComposePreview(int scale);

} // namespace artgen
