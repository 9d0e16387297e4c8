// Fuzz target: a font file (after one byte choosing the pixel size) opened as a CFont, then
// every byte's glyph, its metrics and a measured text.
#include "engine/error/Error.h"
#include "engine/render/Font.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const int kSizes[4] = {8, 13, 32, 200};
    CFont font;
    try {
        font.LoadMemory(data + 1, size - 1, kSizes[data[0] & 3]);
    } catch (const qex::CErrorData&) {
        // FreeType refused the file or the size: the font stays closed.
        if (font.IsOpen())
            __builtin_trap();
        return 0;
    }
    try {
        for (int byte = 1; byte < 256; ++byte)
            font.GetGlyphMetrics(font.GetGlyphIndex(static_cast<unsigned char>(byte)));
        const CRect box = font.MeasureText("AVg j.\x80\x81\xFF");
        if (box.left > 0 || box.top > 0 || box.right < 0 || box.bottom < 0)
            __builtin_trap();
    } catch (const qex::CErrorData&) {
        // A glyph FreeType cannot load is reported, not drawn.
    }
    return 0;
}
