// Fuzz target: DrawTextEx on arbitrary text with arbitrary flags and box, seen through the
// lines it hands to DrawText. Input: flags, box width (signed 16 bits), font size choice,
// then the text.
#include "engine/error/Error.h"
#include "engine/render/2DAPI.h"
#include "engine/render/Font.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr const char* FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Records nothing but checks what DrawTextEx asks of DrawText.
class CLineChecker : public C2DAPI {
public:
    CRect DrawText(int x, int y, const char* text, CFont* pFont, D3DCOLOR, float, float wordSpacing) override
    {
        // Every line is a piece of the text (or of it with "..."), with a finite spacing;
        // wrapped lines are never empty.
        if (!text || (wrapping && !*text) || std::strlen(text) > limit + 3 || wordSpacing != wordSpacing)
            __builtin_trap();
        ++lines;
        return pFont->MeasureText(text).Offsetted(x, y);
    }
    std::size_t limit = 0;
    bool wrapping = false;
    std::size_t lines = 0;
};

CFont* Font(int choice)
{
    static CFont fonts[3];
    static const int sizes[3] = {6, 16, 48};
    CFont& font = fonts[choice % 3];
    if (!font.IsOpen())
        font.LoadFile(FONT_PATH, sizes[choice % 3]);
    return &font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || size > 4096)
        return 0;
    const unsigned flags = data[0] & 0x7F;
    const int width = static_cast<std::int16_t>(data[1] | data[2] << 8);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    CFont* font = nullptr;
    try {
        font = Font(data[3]);
    } catch (const qex::CErrorData&) {
        return 0;
    }
    auto* checker = new CLineChecker;
    checker->limit = std::strlen(text.c_str());
    checker->wrapping = (flags & C2DAPI::TEXT_WRAP) && (flags & C2DAPI::TEXT_ELLIPSIS) != C2DAPI::TEXT_ELLIPSIS;
    // Text ends at its first zero byte, as a C string does.
    const CRect box = checker->DrawTextEx(CRect(-5, 7, -5 + width, 107), text.c_str(), font, 0xFFFFFFFF, flags);
    if ((flags & C2DAPI::TEXT_WRAP) && !(flags & 0x08) && box.left != -5 && !(flags & C2DAPI::TEXT_HCENTER))
        __builtin_trap();
    // A line per glyph at the very most, plus the empty ones line feeds make.
    if (checker->lines > std::strlen(text.c_str()) + 1)
        __builtin_trap();
    checker->Release();
    return 0;
}
