// CBitmapFont: the disk's proportional bitmap font, cut from a glyph strip resource.
#include "disk/skin/BitmapFont.h"

#include <algorithm>

namespace {

// Turns a one-row strip of glyphs into measured and drawn text. LoadStrip finds each glyph's
// offset and width, SetCharset ties characters to glyphs by position, and GlyphIndex joins the two
// for measuring and drawing. The ink is a palette entry of the shared strip, so each public draw
// sets it before copying pixels. An ink equal to the magenta key would draw nothing.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kSeparator = RGB(0, 0, 255);
constexpr UINT kInkEntry = 2;

} // namespace

bool CBitmapFont::LoadStrip(int nResource)
{
    m_aOffsets.clear();
    m_aWidths.clear();
    // SetDIBColorTable works only on a DIB section, so Recolour depends on this flag.
    if (!m_strip.Load(nResource, LR_CREATEDIBSECTION))
        return false;
    HDC strip = m_strip.GetDC();
    const int width = m_strip.Width();
    m_aOffsets.push_back(0);
    for (int x = 0; x < width; ++x) {
        // A separator closes the current glyph and the next starts one column later. Separators at
        // 3 and 7 in a strip 10 wide give offsets 0, 4, 8 and widths 3, 3, 2.
        if (GetPixel(strip, x, 0) == kSeparator) {
            m_aWidths.push_back(x - m_aOffsets.back());
            m_aOffsets.push_back(x + 1);
        }
    }
    // The last glyph has no separator after it and runs to the strip's edge, keeping both tables
    // equally long.
    m_aWidths.push_back(width - m_aOffsets.back());
    return true;
}

void CBitmapFont::SetCharset(const char* pszText)
{
    if (pszText)
        m_strCharset.Append(pszText);
}

int CBitmapFont::GlyphIndex(char character) const
{
    if (m_bLowerCase && character >= 'A' && character <= 'Z')
        character = static_cast<char>(character - 'A' + 'a');
    const char* charset = m_strCharset.c_str();
    for (int i = 0; charset[i]; ++i) {
        // The search stops at the first match, even if that position lies beyond the strip's
        // glyphs.
        if (charset[i] == character)
            return i < GlyphCount() ? i : -1;
    }
    return -1;
}

int CBitmapFont::TextWidth(const char* pszText) const
{
    int width = 0;
    for (const char* p = pszText ? pszText : ""; *p; ++p) {
        if (*p == ' ') {
            width += m_iSpaceWidth + m_iSpacing;
        } else if (int glyph = GlyphIndex(*p); glyph >= 0) {
            width += m_aWidths[glyph] + m_iSpacing;
        }
    }
    // With space width 5, spacing 1 and glyphs 4 and 5 wide, "a b" gives 5 + 6 + 6 - 1 = 16.
    return width - m_iSpacing;
}

void CBitmapFont::Recolour(DWORD dwColour)
{
    // RGBQUAD stores blue first, so the low byte of 0xRRGGBB goes in first.
    RGBQUAD ink{static_cast<BYTE>(dwColour & 0xFF), static_cast<BYTE>((dwColour >> 8) & 0xFF),
                static_cast<BYTE>((dwColour >> 16) & 0xFF), 0};
    if (HDC strip = m_strip.GetDC())
        SetDIBColorTable(strip, kInkEntry, 1, &ink);
}

void CBitmapFont::DrawString(HDC hDC, int x, int y, const char* pszText, DWORD dwColour, DWORD dwFlags)
{
    Recolour(dwColour);
    if (dwFlags & DRAW_CENTERED)
        x -= TextWidth(pszText) / 2;
    const int height = GlyphHeight();
    if (dwFlags & DRAW_VCENTERED)
        y += height / 2;
    HDC strip = m_strip.GetDC();
    for (const char* p = pszText ? pszText : ""; *p; ++p) {
        if (*p == ' ') {
            x += m_iSpaceWidth + m_iSpacing;
            continue;
        }
        int glyph = GlyphIndex(*p);
        if (glyph < 0)
            continue;
        const int offset = m_aOffsets[glyph];
        const int width = m_aWidths[glyph];
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                COLORREF colour = GetPixel(strip, offset + column, row);
                if (colour != kKey && colour != CLR_INVALID)
                    SetPixelV(hDC, x + column, y - height + row, colour);
            }
        }
        x += width + m_iSpacing;
    }
}

void CBitmapFont::BlitGlyphPart(HDC hDC, int iGlyph, int x, int iFrom, int iTo, int iBottom)
{
    // DrawClipped relies on this for glyphs wholly outside its range, whose column range comes out
    // empty.
    if (iFrom >= iTo)
        return;
    const int height = GlyphHeight();
    TransparentBlt(hDC, x + iFrom, iBottom - height, iTo - iFrom, height, m_strip.GetDC(),
                   m_aOffsets[iGlyph] + iFrom, 0, iTo - iFrom, height, kKey);
}

void CBitmapFont::DrawGlyph(HDC hDC, int x, int y, char character, DWORD dwColour)
{
    Recolour(dwColour);
    int glyph = GlyphIndex(character);
    if (glyph >= 0)
        BlitGlyphPart(hDC, glyph, x, 0, m_aWidths[glyph], y);
}

void CBitmapFont::DrawClipped(HDC hDC, const CRect& rect, int iOffset, const char* pszText, DWORD dwColour)
{
    Recolour(dwColour);
    int x = rect.left - iOffset;
    for (const char* p = pszText ? pszText : ""; *p; ++p) {
        if (*p == ' ') {
            x += m_iSpaceWidth + m_iSpacing;
            continue;
        }
        int glyph = GlyphIndex(*p);
        if (glyph < 0)
            continue;
        const int width = m_aWidths[glyph];
        // The columns inside [left, right): a glyph crossing either edge (or both, when it
        // is wider than the range) is cut there.
        const int from = std::max(0, static_cast<int>(rect.left) - x);
        const int to = std::min(width, static_cast<int>(rect.right) - x);
        BlitGlyphPart(hDC, glyph, x, from, to, rect.bottom);
        // The pen advances by the full width even when the glyph was cut or hidden.
        x += width + m_iSpacing;
    }
}
