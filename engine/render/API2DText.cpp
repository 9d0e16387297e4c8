// CDirect3D::API2D: glyphs and text drawn as sprites from the fonts' glyph pages.
#include "engine/render/API2D.h"

#include "engine/error/Error.h"
#include "engine/render/Font.h"
#include "engine/render/GlyphPage.h"

#include <cmath>
#include <cstring>

namespace {

// Draws the glyph at `index` of the page with its bitmap's corner at (x, y); glyphs
// without pixels and positions out of float range draw nothing.
void DrawFromPage(CGlyphPage& page, const POINT& corner, const CGlyphMetrics& m, float x, float y, D3DCOLOR color,
                  int narrower)
{
    // The columns in `narrower` come off the right side. A glyph one pixel wide with narrower = 1
    // is left with an empty rectangle and isn't drawn.
    const RECT source{corner.x, corner.y, corner.x + m.width - narrower, corner.y + m.height};
    if (source.right <= source.left || source.bottom <= source.top || !std::isfinite(x) || !std::isfinite(y))
        return;
    const D3DXVECTOR3 position(x, y, 0.0f);
    page.GetSprite()->Draw(page.GetTexture(), &source, nullptr, &position, color);
}

} // namespace

// Common entry for drawing with a font: it ties the font to this API2D if needed and has the page
// created. A null result means there is no page to draw from, and each caller checks for it.
CGlyphPage* CDirect3D::API2D::PrepareGlyphPage(CFont* pFont, bool keepLocked)
{
    QEX_VERIFY(pFont != nullptr && pFont->IsOpen());
    QEX_VERIFY(m_pDevice != nullptr);
    // A font last used with another API2D is attached to this one before its page is looked up.
    if (pFont->m_pAPI != this)
        AttachFont(pFont);
    CGlyphPage* page = GetGlyphPage(pFont);
    if (!page || !page->Create(m_pDevice, m_fmtFont, keepLocked))
        return nullptr;
    return page;
}

void CDirect3D::API2D::BeginGlyphs(CFont* pFont)
{
    CGlyphPage* page = PrepareGlyphPage(pFont, false);
    // A second BeginGlyphs on the same page does nothing, so the stage is pushed once and a single
    // EndGlyphs closes the run.
    if (!page || page->m_bInGlyphs)
        return;
    page->GetSprite()->Begin(D3DXSPRITE_ALPHABLEND);
    D3DTextureStageStateStack& stage = m_spDirect3D->m_tss[0];
    stage.Push();
    if (m_fmtFont == D3DFMT_A8R8G8B8) {
        stage.Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
        stage.Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        stage.Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    } else {
        stage.Set(D3DTSS_COLOROP, D3DTOP_DISABLE);
        stage.Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    page->m_bInGlyphs = true;
}

void CDirect3D::API2D::EndGlyphs(CFont* pFont)
{
    // The page is looked up without PrepareGlyphPage, so ending a run neither attaches the font
    // nor runs Create. Without an open run the flag is clear and nothing is popped, which keeps
    // push and pop in balance.
    CGlyphPage* page = GetGlyphPage(pFont);
    if (!page || !page->m_bInGlyphs)
        return;
    m_spDirect3D->m_tss[0].Pop();
    page->GetSprite()->End();
    page->m_bInGlyphs = false;
}

CGlyphMetrics CDirect3D::API2D::DrawGlyph(CFont* pFont, int x, int y, unsigned glyphIndex, D3DCOLOR color)
{
    QEX_VERIFY(pFont != nullptr && pFont->IsOpen());
    // Fetched before the page, so the caller gets the metrics back even when nothing can be drawn.
    const CGlyphMetrics metrics = pFont->GetGlyphMetrics(glyphIndex);
    CGlyphPage* page = PrepareGlyphPage(pFont, false);
    if (!page)
        return metrics;
    const POINT* corner = page->Find(glyphIndex);
    if (!corner) {
        // Starting over is tried only when the page holds something: a glyph refused by an empty
        // page would be refused again.
        bool bAdded = page->Add(glyphIndex);
        if (!bAdded && page->GetGlyphCount() > 0) {
            // A full page starts over; what the sprite has queued is drawn first, from the
            // page as it still is.
            page->GetSprite()->Flush();
            page->Clear();
            bAdded = page->Add(glyphIndex);
        }
        // Runs even when the glyph didn't go in, since the page may have been cleared by then.
        page->Upload();
        if (!bAdded)
            return metrics;
        corner = page->Find(glyphIndex);
    }
    // (x, y) is the corner of the bitmap itself; unlike DrawText, no left or top bearing from the
    // metrics is added.
    DrawFromPage(*page, *corner, metrics, static_cast<float>(x) + static_cast<float>(m_ptOrigin.x),
                 static_cast<float>(y) + static_cast<float>(m_ptOrigin.y), color, 0);
    return metrics;
}

CRect CDirect3D::API2D::DrawText(int x, int y, const char* text, CFont* pFont, D3DCOLOR color, float charSpacing,
                                 float wordSpacing)
{
    QEX_VERIFY(pFont != nullptr && pFont->IsOpen());
    if (!text)
        text = "";
    // The page is asked to stay locked because many glyphs may be added before the one upload
    // below; DrawGlyph, which adds at most one, passes false.
    CGlyphPage* page = PrepareGlyphPage(pFont, true);
    // Measured before the page is checked, so the caller gets the text's box even if the page
    // couldn't be made.
    const CRect box = pFont->MeasureText(text);
    if (!page)
        return box.Offsetted(x, y);
    const std::size_t length = std::strlen(text);

    // Every glyph of the text onto the page first, then one upload. When the page fills
    // up, it starts over once with this text's glyphs alone; glyphs of a text that does
    // not fit even then stay off the page and are not drawn.
    const bool bHadOthers = page->GetGlyphCount() > 0;
    bool bCleared = false;
    for (std::size_t i = 0; i < length; ++i) {
        // The cast keeps bytes above 127 positive: 0xE9 is looked up as 233, not as -23 where char
        // is signed.
        const FT_UInt index = pFont->GetGlyphIndex(static_cast<unsigned char>(text[i]));
        if (page->Find(index) || page->Add(index))
            continue;
        // Clearing helps only if glyphs from earlier calls took up room, and bCleared allows it
        // once; without that limit a text too big for the page would restart the loop forever.
        if (bHadOthers && !bCleared) {
            page->GetSprite()->Flush();
            page->Clear();
            bCleared = true;
            // The loop's ++i wraps this round to 0, so the text starts again from its first byte;
            // the glyphs it had already placed went with the Clear and must be added anew.
            i = static_cast<std::size_t>(-1);
        }
    }
    page->Upload();

    ID3DXSprite* sprite = page->GetSprite();
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    D3DTextureStageStateStack& stage = m_spDirect3D->m_tss[0];
    stage.Push();
    if (m_fmtFont == D3DFMT_A8R8G8B8) {
        stage.Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
        stage.Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        stage.Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    } else {
        stage.Set(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        // Here the colour stage doesn't read the texture: it puts out the diffuse alpha in every
        // colour channel.
        stage.Set(D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE);
    }
    const float originX = static_cast<float>(m_ptOrigin.x);
    const float originY = static_cast<float>(m_ptOrigin.y) + static_cast<float>(y);
    const int narrower = m_bDeviceQuirk ? 1 : 0;
    // The pen keeps its fractions and only the drawing position is cut to whole pixels, so
    // rounding doesn't add up. With an advance of 7 and charSpacing 0.5 the pen goes 0, 7.5, 15
    // and the glyphs land at 0, 7, 15.
    float pen = static_cast<float>(x);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const FT_UInt index = pFont->GetGlyphIndex(byte);
        const CGlyphMetrics& m = pFont->GetGlyphMetrics(index);
        if (const POINT* corner = page->Find(index))
            DrawFromPage(*page, *corner, m, std::trunc(pen) + originX + static_cast<float>(m.left),
                         static_cast<float>(m.top) + originY, color, narrower);
        // Moves on even when the glyph isn't on the page, so a missing letter leaves a gap and the
        // following ones keep their places.
        pen += static_cast<float>(m.advance) + charSpacing;
        if (byte == ' ')
            pen += wordSpacing;
    }
    stage.Pop();
    sprite->End();
    return box.Offsetted(x, y);
}
