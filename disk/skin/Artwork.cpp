// CArtwork: loading the artwork and drawing each element of the window.
#include "disk/skin/Artwork.h"

#include "disk/skin/SkinLayout.h"

#include <cmath>

namespace {

// Loads the window's bitmaps and font, then composes the window's elements into a single back
// buffer. The load methods and BeginBackBuffer have to run first, because the drawing methods read
// the loaded bitmaps, the rectangles measured from them and the buffer. Moving elements are erased
// by copying the same rectangle back from the skin, whose coordinates equal the buffer's, before
// they are drawn anew. Text goes through the shared font, which is recoloured on each draw.
constexpr COLORREF BLACK = 0x000000;
constexpr COLORREF WHITE = 0xFFFFFF;
// The font reads these values as 0xRRGGBB despite the COLORREF type, so this is red 0x1B, green
// 0x49, blue 0x34. Black and white read the same either way, which lets BLACK also serve as a
// TransparentBlt key.
constexpr COLORREF VERSION_INK = 0x1B4934;
constexpr COLORREF SCROLLER_INK = 0xD2FF96; // (210, 255, 150)

} // namespace

bool CArtwork::LoadPieces()
{
    // The results are combined with &=, which does not short-circuit, so one failed load still
    // lets the remaining pieces load.
    bool ok = m_skin.Load(skin::IDB_SKIN);
    ok &= m_windowMask.Load(skin::IDB_WINDOWMASK);
    ok &= m_viewMask.Load(skin::IDB_VIEWMASK);
    ok &= m_meter.Load(skin::IDB_METER);
    ok &= m_eyesClosed.Load(skin::IDB_EYES_CLOSED);
    ok &= m_bubble.Load(skin::IDB_BUBBLE);
    ok &= m_knob.Load(skin::IDB_KNOB);
    // The meter and eyes take their size from the loaded bitmaps, so these rectangles are valid
    // only after the loads above.
    m_rcMeter = CRect::BySize(skin::METER_LEFT, skin::METER_TOP, m_meter.Width(), m_meter.Height());
    m_rcEyes = CRect::BySize(skin::EYES_LEFT, skin::EYES_TOP, m_eyesClosed.Width(), m_eyesClosed.Height());
    return ok;
}

bool CArtwork::LoadButtonStrips()
{
    bool ok = m_hoverStrip.Load(skin::IDB_BUTTONS_HOVER);
    ok &= m_pressedStrip.Load(skin::IDB_BUTTONS_PRESSED);
    // Measured from the lit strip alone; the pressed strip is drawn with the same offsets and so
    // must share its layout.
    m_rcStrip = CRect::BySize(skin::STRIP_LEFT, skin::STRIP_TOP, m_hoverStrip.Width(), m_hoverStrip.Height());
    return ok;
}

bool CArtwork::LoadFont()
{
    const bool ok = m_font.LoadStrip(skin::IDB_FONT);
    // SetCharset appends, so calling this twice lengthens the charset; lookups still find the
    // first position of each character.
    m_font.SetCharset(skin::FONT_CHARSET);
    m_font.SetLowerCase(true);
    return ok;
}

HDC CArtwork::BeginBackBuffer(HDC hTarget, const CRect& rect)
{
    m_backBuffer.Attach(hTarget);
    HDC hBuffer = m_backBuffer.BeginBuffer(rect, false, true);
    if (hBuffer) {
        m_backBuffer.SetBkMode(TRANSPARENT);
        m_backBuffer.SetTextColor(WHITE);
    }
    return hBuffer;
}

void CArtwork::Restore(const CRect& rect)
{
    m_skin.Draw(m_backBuffer, rect.left, rect.top, rect.Width(), rect.Height(), rect.left, rect.top);
}

void CArtwork::PaintSkin()
{
    m_skin.Draw(m_backBuffer, 0, 0, m_skin.Width(), m_skin.Height(), 0, 0);
}

void CArtwork::LetterTitleAndVersion(const char* pszTitle)
{
    // Both centred horizontally and vertically in their rectangles.
    const CRect& title = skin::kTitleText;
    m_font.DrawString(m_backBuffer, title.left + title.Width() / 2, title.top + title.Height() / 2 + 1, pszTitle, WHITE,
                      CBitmapFont::DRAW_CENTERED | CBitmapFont::DRAW_VCENTERED);
    const CRect& version = skin::kVersionText;
    m_font.DrawString(m_backBuffer, version.left + version.Width() / 2, version.top + version.Height() / 2, "v1.3",
                      VERSION_INK, CBitmapFont::DRAW_CENTERED | CBitmapFont::DRAW_VCENTERED);
}

void CArtwork::DrawButton(int iButton, bool bPressed)
{
    const CBitmap& strip = bPressed ? m_pressedStrip : m_hoverStrip;
    const CRect& button = skin::kButtons[iButton];
    // The strips begin at the strip corner, not the window's, so the source is the button's offset
    // from it. Button 0 at (368, 68) is read from (10, 6).
    strip.Draw(m_backBuffer, button.left, button.top, button.Width(), button.Height(), button.left - skin::STRIP_LEFT,
               button.top - skin::STRIP_TOP);
}

void CArtwork::RestoreButtons()
{
    Restore(m_rcStrip);
}

void CArtwork::DrawKnob(float fVolume)
{
    // Erases the knob at its old position, which is not remembered anywhere.
    Restore(skin::kVolumeSlider);
    // Volume 0.5 gives 441 + 25 = 466; volume 1 gives 491, where a 10-pixel knob ends exactly at
    // the slider's right edge, 501.
    const int x = skin::kVolumeSlider.left + static_cast<int>(skin::KNOB_TRAVEL * fVolume);
    TransparentBlt(m_backBuffer, x, skin::kVolumeSlider.top, m_knob.Width(), m_knob.Height(), m_knob.GetDC(), 0, 0,
                   m_knob.Width(), m_knob.Height(), skin::KEY_MAGENTA);
}

void CArtwork::DrawBubbleBody(int iWidth, bool bTail)
{
    const CRect& rect = skin::kBubble;
    // A width of 100 gives x0 = 100 + 91 - 50 = 141: caps at 141 and 238, with 94 stretched pixels
    // between them.
    const int x0 = rect.left + rect.Width() / 2 - iWidth / 2;
    const int bw = m_bubble.Width();
    HDC src = m_bubble.GetDC();
    // Black is transparent in the bubble's pieces: caps, the stretched middle, the tail.
    TransparentBlt(m_backBuffer, x0, rect.top, 3, 13, src, 0, 0, 3, 13, BLACK);
    TransparentBlt(m_backBuffer, x0 + iWidth - 3, rect.top, 3, 13, src, bw - 3, 0, 3, 13, BLACK);
    // The width must exceed 6 or no middle remains; CSkinAnimation keeps it at 20 or more.
    TransparentBlt(m_backBuffer, x0 + 3, rect.top, iWidth - 6, 13, src, 4, 0, bw - 8, 13, BLACK);
    if (bTail)
        TransparentBlt(m_backBuffer, rect.left + rect.Width() / 2, rect.top + 13, 7, 6, src, 3, 13, 7, 6, BLACK);
}

void CArtwork::DrawBubbleTitle(const char* pszTitle)
{
    const CRect& rect = skin::kBubble;
    m_font.DrawString(m_backBuffer, rect.left + rect.Width() / 2, rect.top + 10, pszTitle, BLACK,
                      CBitmapFont::DRAW_CENTERED);
}

void CArtwork::DrawBubbleClipped(const char* pszTitle, int iOffset)
{
    const CRect& rect = skin::kBubble;
    // The clip is 8 pixels narrower than the bubble, and PaintBubble uses the same figure to find
    // where scrolling ends. Change both together.
    const CRect clip(rect.left + 4, rect.top + 2, rect.right - 4, rect.top + 10);
    m_font.DrawClipped(m_backBuffer, clip, iOffset, pszTitle, BLACK);
}

void CArtwork::DrawScroller(const char* pszText, int iScrollPosition, float fWavePhase)
{
    const CRect& rect = skin::kScroller;
    Restore(CRect(rect.left, rect.top, rect.right, rect.bottom + 1));
    // Blanks advance exactly as in CBitmapFont::TextWidth, which supplies the length after which
    // the scroll restarts.
    const int advanceBlank = m_font.GetSpaceWidth() + m_font.GetSpacing();
    // The shadow first, then the text, each glyph riding the wave.
    for (int pass = 0; pass < 2; ++pass) {
        const bool bShadow = pass == 0;
        // Each pass starts the pen again, so shadow and text follow identical positions.
        int p = 0;
        for (const char* c = pszText; *c; ++c) {
            if (*c == ' ') {
                p += advanceBlank;
                continue;
            }
            const int glyph = m_font.GlyphIndex(*c);
            if (glyph < 0)
                continue;
            // At scroll position 0 the text starts at the right edge; at 100 its first glyph
            // stands at 415 - 100 = 315.
            const int x = rect.right - iScrollPosition + p;
            // The height depends on the screen x, so glyphs ride up and down as they move left.
            // One wave spans about 100 pixels (2 pi / 0.0625).
            const int w = static_cast<int>(8.0 * std::sin(fWavePhase + x * 0.0625));
            // The pen only moves right, so nothing after this glyph can be visible.
            if (x > rect.right)
                break;
            if (x >= rect.left - 10) {
                if (bShadow)
                    m_font.DrawGlyph(m_backBuffer, x + 1, rect.bottom + w - 7, *c, BLACK);
                else
                    m_font.DrawGlyph(m_backBuffer, x, rect.bottom + w - 8, *c, SCROLLER_INK);
            }
            p += m_font.GlyphWidth(glyph) + m_font.GetSpacing();
        }
    }
    // Glyphs that reached past the scroller's ends are wiped off.
    Restore(CRect(rect.left - 20, rect.top, rect.left, rect.bottom));
    Restore(CRect(rect.right, rect.top, rect.right + 20, rect.bottom));
}

void CArtwork::DrawTime(const char* pszText)
{
    const CRect& rect = skin::kTimeText;
    Restore(rect);
    m_font.DrawString(m_backBuffer, rect.left + rect.Width() / 2, rect.bottom, pszText, BLACK, CBitmapFont::DRAW_CENTERED);
}

void CArtwork::DrawEyes(bool bClosed)
{
    if (bClosed)
        m_eyesClosed.Draw(m_backBuffer, m_rcEyes.left, m_rcEyes.top, m_rcEyes.Width(), m_rcEyes.Height(), 0, 0);
    else
        Restore(m_rcEyes);
}

void CArtwork::DrawMeter(int iLeft, int iRight)
{
    // The full-scale bars, then the skin again above each channel's level.
    const CRect& m = m_rcMeter;
    // Each channel owns one half of the width. At level 64 and height 71 the skin covers 71 - 35 =
    // 36 rows, leaving 35 rows of bar; level 128 leaves the bar whole.
    const int half = m.Width() / 2;
    m_meter.Draw(m_backBuffer, m.left, m.top, m.Width(), m.Height(), 0, 0);
    m_skin.Draw(m_backBuffer, m.left, m.top, half, m.Height() - m.Height() * iLeft / 128, m.left, m.top);
    m_skin.Draw(m_backBuffer, m.left + half, m.top, half, m.Height() - m.Height() * iRight / 128, m.left + half, m.top);
}
