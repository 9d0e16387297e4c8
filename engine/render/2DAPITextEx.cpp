// C2DAPI::DrawTextEx: text laid out in a rectangle (wrapping, justifying, centring, an
// ellipsis), drawn line by line with DrawText or only measured.
#include "engine/render/2DAPI.h"

#include "engine/error/Error.h"
#include "engine/render/Font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

LONG ToLong(std::int64_t value)
{
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int64_t Width(const CRect& rect)
{
    return std::int64_t{rect.right} - rect.left;
}

// One line's bytes of the text.
struct CLine {
    std::size_t start = 0;
    std::size_t length = 0;
    // Ended by '\n' or by the end of the text, not by wrapping.
    bool bHardEnd = false;
};

// The next line from `start`: up to '\n', the end of the text, or the byte whose glyph
// would pass `width`. A wrapped line breaks after its last space (dropped) or '-' (kept),
// else before that byte; the first glyph of a line always stays on it, so every line
// moves on. `next` receives where the following line starts.
CLine NextLine(CFont* pFont, const char* text, std::size_t length, std::size_t start, std::int64_t width,
               std::size_t& next)
{
    CLine line;
    line.start = start;
    std::int64_t sum = 0;
    std::size_t lastBreak = std::string::npos;
    for (std::size_t i = start;; ++i) {
        if (i == length || text[i] == '\n') {
            line.length = i - start;
            line.bHardEnd = true;
            next = i == length ? length : i + 1;
            return line;
        }
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const CGlyphMetrics& m = pFont->GetGlyphMetrics(pFont->GetGlyphIndex(byte));
        if (i > start && sum + m.left + m.width > width) {
            if (lastBreak == std::string::npos) {
                line.length = i - start;
                next = i;
            } else {
                line.length = lastBreak - start + (text[lastBreak] == '-' ? 1 : 0);
                next = lastBreak + 1;
            }
            return line;
        }
        sum += m.advance;
        if (byte == ' ' || byte == '-')
            lastBreak = i;
    }
}

} // namespace

CRect C2DAPI::DrawTextEx(const CRect& rect, const char* text, CFont* pFont, D3DCOLOR color, unsigned flags)
{
    QEX_VERIFY(pFont != nullptr && pFont->IsOpen());
    if (!text)
        text = "";
    const bool bMeasureOnly = (flags & TEXT_MEASURE) != 0;
    const std::int64_t rectWidth = Width(rect);

    if (flags & TEXT_HCENTER) {
        const CRect measured = DrawTextEx(rect, text, pFont, color, (flags & ~TEXT_HCENTER) | TEXT_MEASURE);
        const std::int64_t width = Width(measured);
        // The span is exactly as wide as the text, so that laying it out again in the span
        // wraps it the same way.
        const std::int64_t left = std::int64_t{rect.left} + rectWidth / 2 - width / 2;
        const CRect span(ToLong(left), rect.top, ToLong(left + width), rect.bottom);
        if (bMeasureOnly)
            return span;
        return DrawTextEx(span, text, pFont, color, flags & ~TEXT_HCENTER);
    }

    const std::int64_t ascender = pFont->GetAscender();
    const std::int64_t descender = pFont->GetDescender();
    std::int64_t baseline = std::int64_t{rect.top} + ascender + descender;
    if ((flags & TEXT_VCENTER) == TEXT_VCENTER) {
        const std::int64_t twiceDescender = pFont->m_face->size->metrics.descender >> 5;
        baseline = std::int64_t{rect.top} + (std::int64_t{rect.bottom} - rect.top) / 2 + (twiceDescender + ascender) / 2;
    }
    const std::size_t length = std::strlen(text);

    // Draws or measures a piece of the text with its pen starting at (rect.left, y).
    auto place = [&](const char* piece, std::int64_t y, float wordSpacing) {
        if (bMeasureOnly)
            return pFont->MeasureText(piece).Offsetted(rect.left, ToLong(y));
        return DrawText(rect.left, ToLong(y), piece, pFont, color, 0.0f, wordSpacing);
    };

    if ((flags & TEXT_ELLIPSIS) == TEXT_ELLIPSIS) {
        const std::int64_t dots = pFont->MeasureText("...").right;
        std::int64_t sum = 0;
        std::size_t lastFit = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (sum + dots <= rectWidth)
                lastFit = i;
            const CGlyphMetrics& m = pFont->GetGlyphMetrics(pFont->GetGlyphIndex(static_cast<unsigned char>(text[i])));
            if (sum + m.left + m.width > rectWidth)
                return place((std::string(text, lastFit) + "...").c_str(), baseline, 0.0f);
            sum += m.advance;
        }
        return place(text, baseline, 0.0f);
    }

    if (flags & TEXT_WRAP) {
        const std::int64_t lineHeight = pFont->GetLineHeight();
        std::int64_t y = std::int64_t{rect.top} + ascender + descender;
        std::int64_t widestRight = rect.left;
        std::size_t start = 0;
        for (;;) {
            std::size_t next = 0;
            const CLine line = NextLine(pFont, text, length, start, rectWidth, next);
            const std::string piece(text + line.start, line.length);
            const CRect box = pFont->MeasureText(piece.c_str());
            widestRight = std::max<std::int64_t>(widestRight, std::int64_t{rect.left} + box.right);
            if (!piece.empty()) {
                float wordSpacing = 0.0f;
                const auto spaces = std::count(piece.begin(), piece.end(), ' ');
                if ((flags & TEXT_JUSTIFY) && !line.bHardEnd && spaces > 0)
                    wordSpacing = static_cast<float>(rectWidth - box.right) / static_cast<float>(spaces);
                if (!bMeasureOnly)
                    DrawText(rect.left, ToLong(y), piece.c_str(), pFont, color, 0.0f, wordSpacing);
            }
            if (line.bHardEnd && next == length && line.start + line.length == length)
                break;
            start = next;
            y += lineHeight;
        }
        return CRect(rect.left, rect.top, ToLong(widestRight), ToLong(y));
    }

    return place(text, baseline, 0.0f);
}
