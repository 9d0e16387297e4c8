// CBitmapFont: the disk's proportional bitmap font, cut from a glyph strip resource.
//
// The strip is an 8-bit bitmap one glyph high: palette entry 0 magenta (the transparent
// key), 1 pure blue (a separator pixel in row 0 between neighbouring glyphs), 2 the ink.
// Drawing recolours entry 2, so any colour can be drawn. Colours are 0x??RRGGBB (red in
// bits 16..23, the top byte ignored); y is the line the glyphs' bottoms stand on.
#pragma once

#include "engine/app/Bitmap.h"
#include "engine/app/Rect.h"
#include "engine/core/String.h"
#include "win32/Types.h"

#include <vector>

class CBitmapFont {
public:
    // DrawString flags.
    static constexpr DWORD DRAW_CENTERED = 1;   // x is the horizontal centre of the text
    static constexpr DWORD DRAW_VCENTERED = 4;  // y is the vertical centre of the text

    // Loads the strip as a DIB section and derives the glyph table from the separators
    // of its first row. False (no glyphs) when the resource is missing or malformed.
    bool LoadStrip(int nResource);
    // Appends the characters of the glyphs, in strip order.
    void SetCharset(const char* pszText);
    void SetLowerCase(bool bLowerCase) { m_bLowerCase = bLowerCase; }
    bool IsLowerCase() const { return m_bLowerCase; }
    void SetSpaceWidth(int iWidth) { m_iSpaceWidth = iWidth; }
    int GetSpaceWidth() const { return m_iSpaceWidth; }
    void SetSpacing(int iSpacing) { m_iSpacing = iSpacing; }
    int GetSpacing() const { return m_iSpacing; }

    // The glyph of a character (lower-cased first with the flag): its first position in
    // the charset, or -1 when it has none (not in the charset, or beyond the strip's glyphs).
    int GlyphIndex(char character) const;
    int GlyphCount() const { return static_cast<int>(m_aWidths.size()); }
    int GlyphWidth(int iGlyph) const { return m_aWidths.at(static_cast<std::size_t>(iGlyph)); }
    int GlyphOffset(int iGlyph) const { return m_aOffsets.at(static_cast<std::size_t>(iGlyph)); }
    int GlyphHeight() const { return m_strip.Height(); }
    const CString& Charset() const { return m_strCharset; }
    const CBitmap& Strip() const { return m_strip; }

    // Blanks add space width + spacing, glyphs their width + spacing, other characters
    // nothing; minus one spacing at the end ("" gives -spacing).
    int TextWidth(const char* pszText) const;
    int TextWidth(const CString& text) const { return TextWidth(text.c_str()); }

    // Draws pixel by pixel, skipping the key; DRAW_CENTERED and DRAW_VCENTERED place the text.
    void DrawString(HDC hDC, int x, int y, const char* pszText, DWORD dwColour, DWORD dwFlags);
    void DrawString(HDC hDC, int x, int y, const CString& text, DWORD dwColour, DWORD dwFlags)
    {
        DrawString(hDC, x, y, text.c_str(), dwColour, dwFlags);
    }
    // One character with a transparent blit; nothing for a character without a glyph.
    void DrawGlyph(HDC hDC, int x, int y, char character, DWORD dwColour);
    // The text shifted left by iOffset from rect.left, drawn only between rect.left and
    // rect.right (exclusive), bottoms on rect.bottom.
    void DrawClipped(HDC hDC, const CRect& rect, int iOffset, const char* pszText, DWORD dwColour);
    void DrawClipped(HDC hDC, const CRect& rect, int iOffset, const CString& text, DWORD dwColour)
    {
        DrawClipped(hDC, rect, iOffset, text.c_str(), dwColour);
    }

private:
    // Palette entry 2 of the strip takes the colour.
    void Recolour(DWORD dwColour);
    // Transparent blit of columns [iFrom, iTo) of a glyph whose pen is at x.
    void BlitGlyphPart(HDC hDC, int iGlyph, int x, int iFrom, int iTo, int iBottom);

    bool m_bLowerCase = false;
    std::vector<int> m_aOffsets;
    std::vector<int> m_aWidths;
    CBitmap m_strip;
    CString m_strCharset;
    int m_iSpaceWidth = 5;
    int m_iSpacing = 0;
};
