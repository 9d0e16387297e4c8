// CGlyphMetrics: where a rendered glyph's bitmap sits relative to the pen, and how far the
// pen moves after it.
#pragma once

struct CGlyphMetrics {
    // Offset of the bitmap's left column from the pen.
    int left = 0;
    // Offset of the bitmap's top row from the baseline (negative above it).
    int top = 0;
    // Size of the bitmap in pixels.
    int width = 0;
    int height = 0;
    // Horizontal advance of the pen in whole pixels.
    int advance = 0;
};
