// A picture of the disk's window, composed by the disk's own drawing classes the way the
// main window's start-up and frame draw each element.
#include "tools/artgen/Preview.h"

#include "disk/BitmapFont.h"
#include "disk/Playlist.h"
#include "disk/SkinLayout.h"
#include "disk/TimeText.h"
#include "engine/app/Bitmap.h"
#include "engine/app/DC.h"
#include "engine/app/String.h"
#include "tools/artgen/Layout.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace artgen {

namespace {

constexpr COLORREF BLACK = 0x000000;
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF SCROLLER_INK = 0xD2FF96; // (210, 255, 150)
// The main window's own title and version, lettered onto the skin at start-up.
constexpr const char* kWindowTitle = "thornwick - velmor";
constexpr const char* kVersion = "v1.3";

void Load(CBitmap& bitmap, int id, int width, int height)
{
    if (!bitmap.Load(id))
        throw std::runtime_error("bitmap resource " + std::to_string(id) + " is not compiled in or cannot be read");
    if (bitmap.Width() != width || bitmap.Height() != height)
        throw std::runtime_error("bitmap " + std::to_string(id) + " is " + std::to_string(bitmap.Width()) + " x " +
                                 std::to_string(bitmap.Height()) + ", expected " + std::to_string(width) + " x " +
                                 std::to_string(height));
}

// The main window's artwork and back buffer, without the window: each method draws one
// element with the same calls as the CMainWindow method of the same name.
class CPreviewWindow {
public:
    // A memory context stands in for the window's: the back buffer over it is the same
    // 32-bit DIB section of the client size.
    CPreviewWindow() : m_backBuffer(CreateCompatibleDC(nullptr), true)
    {
        Load(m_skin, skin::IDB_SKIN, kSkinWidth, kSkinHeight);
        Load(m_windowMask, skin::IDB_WINDOWMASK, kSkinWidth, kSkinHeight);
        Load(m_viewMask, skin::IDB_VIEWMASK, kViewMaskWidth, kViewMaskHeight);
        Load(m_meter, skin::IDB_METER, kMeterWidth, kMeterHeight);
        Load(m_eyesClosed, skin::IDB_EYES_CLOSED, kEyesWidth, kEyesHeight);
        Load(m_bubble, skin::IDB_BUBBLE, kBubblePiecesWidth, kBubblePiecesHeight);
        Load(m_knob, skin::IDB_KNOB, kKnobWidth, kKnobHeight);
        Load(m_hoverStrip, skin::IDB_BUTTONS_HOVER, kButtonStripWidth, kButtonStripHeight);
        Load(m_pressedStrip, skin::IDB_BUTTONS_PRESSED, kButtonStripWidth, kButtonStripHeight);
        m_rcMeter = CRect::BySize(skin::METER_LEFT, skin::METER_TOP, m_meter.Width(), m_meter.Height());
        m_rcEyes = CRect::BySize(skin::EYES_LEFT, skin::EYES_TOP, m_eyesClosed.Width(), m_eyesClosed.Height());

        if (!m_backBuffer.BeginBuffer(CRect(0, 0, m_skin.Width(), m_skin.Height()), false, true) ||
            !m_backBuffer.GetBits())
            throw std::runtime_error("the preview's back buffer could not be created");
        m_backBuffer.SetBkMode(TRANSPARENT);
        m_backBuffer.SetTextColor(0xFFFFFF);

        if (!m_font.LoadStrip(skin::IDB_FONT) || m_font.GlyphHeight() != kFontStripHeight)
            throw std::runtime_error("bitmap resource " + std::to_string(skin::IDB_FONT) + " is not a font strip");
        m_font.SetCharset(skin::FONT_CHARSET);
        m_font.SetLowerCase(true);
    }

    CPreviewWindow(const CPreviewWindow&) = delete;
    CPreviewWindow& operator=(const CPreviewWindow&) = delete;

    // The skin with its title and version, as the window opens.
    void PaintStartup()
    {
        m_skin.Draw(m_backBuffer, 0, 0, m_skin.Width(), m_skin.Height(), 0, 0);
        const CRect& title = skin::kTitleText;
        m_font.DrawString(m_backBuffer, title.left + title.Width() / 2, title.top + title.Height() / 2 + 1, kWindowTitle,
                          WHITE, 5);
        const CRect& version = skin::kVersionText;
        m_font.DrawString(m_backBuffer, version.left + version.Width() / 2, version.top + version.Height() / 2, kVersion,
                          0x1B4934, 5);
    }

    // The last frame of the bubble's growth round a title; a title too wide for the
    // bubble is shown at the start of its scroll.
    void PaintBubble(const CString& title)
    {
        const CRect& rect = skin::kBubble;
        const int titleWidth = m_font.TextWidth(title);
        int width = titleWidth + 4 > 20 ? titleWidth + 4 : 20;
        const bool bScrolls = rect.Width() - 4 < width;
        if (bScrolls)
            width = rect.Width() - 4;
        Restore(rect);
        DrawBubbleBody(rect.left + rect.Width() / 2 - width / 2, width, true);
        if (!bScrolls) {
            m_font.DrawString(m_backBuffer, rect.left + rect.Width() / 2, rect.top + 10, title, BLACK, 1);
        } else {
            const CRect clip(rect.left + 4, rect.top + 2, rect.right - 4, rect.top + 10);
            m_font.DrawClipped(m_backBuffer, clip, 0, title, BLACK);
        }
    }

    // One frame of the scroller with the text at a scroll position and wave phase.
    void PaintScroller(const char* pszText, int iScrollPosition, float fWavePhase)
    {
        const CRect& rect = skin::kScroller;
        Restore(CRect(rect.left, rect.top, rect.right, rect.bottom + 1));
        const int advanceBlank = m_font.GetSpaceWidth() + m_font.GetSpacing();
        for (int pass = 0; pass < 2; ++pass) {
            const bool bShadow = pass == 0;
            int p = 0;
            for (const char* c = pszText; *c; ++c) {
                if (*c == ' ') {
                    p += advanceBlank;
                    continue;
                }
                const int glyph = m_font.GlyphIndex(*c);
                if (glyph < 0)
                    continue;
                const int x = rect.right - iScrollPosition + p;
                const int w = static_cast<int>(8.0 * std::sin(fWavePhase + x * 0.0625));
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
        Restore(CRect(rect.left - 20, rect.top, rect.left, rect.bottom));
        Restore(CRect(rect.right, rect.top, rect.right + 20, rect.bottom));
    }

    void PaintTime(const CString& text)
    {
        const CRect& rect = skin::kTimeText;
        Restore(rect);
        m_font.DrawString(m_backBuffer, rect.left + rect.Width() / 2, rect.bottom, text, BLACK, 1);
    }

    void CloseEyes()
    {
        m_eyesClosed.Draw(m_backBuffer, m_rcEyes.left, m_rcEyes.top, m_rcEyes.Width(), m_rcEyes.Height(), 0, 0);
    }

    void DrawMeter(int iLeft, int iRight)
    {
        const CRect& m = m_rcMeter;
        const int half = m.Width() / 2;
        m_meter.Draw(m_backBuffer, m.left, m.top, m.Width(), m.Height(), 0, 0);
        m_skin.Draw(m_backBuffer, m.left, m.top, half, m.Height() - m.Height() * iLeft / 128, m.left, m.top);
        m_skin.Draw(m_backBuffer, m.left + half, m.top, half, m.Height() - m.Height() * iRight / 128, m.left + half, m.top);
    }

    void DrawButton(int iButton, bool bPressed)
    {
        const CBitmap& strip = bPressed ? m_pressedStrip : m_hoverStrip;
        const CRect& button = skin::kButtons[iButton];
        strip.Draw(m_backBuffer, button.left, button.top, button.Width(), button.Height(), button.left - skin::STRIP_LEFT,
                   button.top - skin::STRIP_TOP);
    }

    void DrawKnob(float fVolume)
    {
        Restore(skin::kVolumeSlider);
        const int x = skin::kVolumeSlider.left + static_cast<int>(skin::KNOB_TRAVEL * fVolume);
        TransparentBlt(m_backBuffer, x, skin::kVolumeSlider.top, m_knob.Width(), m_knob.Height(), m_knob.GetDC(), 0, 0,
                       m_knob.Width(), m_knob.Height(), skin::KEY_MAGENTA);
    }

    const CBitmapFont& Font() const { return m_font; }

    // The back buffer as RGBA, cut by the window's mask, the view's area black.
    RgbaImage Picture(int scale) const
    {
        const int width = m_skin.Width();
        const int height = m_skin.Height();
        const BITMAP& info = m_backBuffer.BufferInfo();
        if (info.bmWidth != width || info.bmHeight != height || info.bmBitsPixel != 32)
            throw std::runtime_error("the preview's back buffer is not a 32-bit picture of the skin's size");
        const auto* bits = static_cast<const std::uint8_t*>(m_backBuffer.GetBits());
        const std::size_t stride = static_cast<std::size_t>(info.bmWidthBytes);
        HDC windowMask = m_windowMask.GetDC();
        HDC viewMask = m_viewMask.GetDC();

        RgbaImage image;
        image.width = width * scale;
        image.height = height * scale;
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
        for (int y = 0; y < height; ++y) {
            // Bottom-up rows, each pixel blue, green, red, unused.
            const std::uint8_t* row = bits + static_cast<std::size_t>(height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                std::uint32_t rgb = static_cast<std::uint32_t>(row[x * 4 + 2]) << 16 |
                                    static_cast<std::uint32_t>(row[x * 4 + 1]) << 8 | row[x * 4];
                const int vx = x - skin::VIEW_LEFT, vy = y - skin::VIEW_TOP;
                if (GetPixel(windowMask, x, y) == WHITE)
                    rgb = kPreviewBackground;
                else if (vx >= 0 && vy >= 0 && vx < m_viewMask.Width() && vy < m_viewMask.Height() &&
                         GetPixel(viewMask, vx, vy) != WHITE)
                    rgb = 0x000000;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const std::size_t i = (static_cast<std::size_t>(y * scale + sy) * static_cast<std::size_t>(image.width) +
                                               static_cast<std::size_t>(x * scale + sx)) * 4;
                        image.pixels[i] = static_cast<std::uint8_t>(rgb >> 16);
                        image.pixels[i + 1] = static_cast<std::uint8_t>(rgb >> 8);
                        image.pixels[i + 2] = static_cast<std::uint8_t>(rgb);
                        image.pixels[i + 3] = 255;
                    }
            }
        }
        return image;
    }

private:
    void Restore(const CRect& rect)
    {
        m_skin.Draw(m_backBuffer, rect.left, rect.top, rect.Width(), rect.Height(), rect.left, rect.top);
    }

    void DrawBubbleBody(int x0, int width, bool bTail)
    {
        const CRect& rect = skin::kBubble;
        const int bw = m_bubble.Width();
        HDC src = m_bubble.GetDC();
        // Black is transparent in the bubble's pieces.
        TransparentBlt(m_backBuffer, x0, rect.top, 3, 13, src, 0, 0, 3, 13, BLACK);
        TransparentBlt(m_backBuffer, x0 + width - 3, rect.top, 3, 13, src, bw - 3, 0, 3, 13, BLACK);
        TransparentBlt(m_backBuffer, x0 + 3, rect.top, width - 6, 13, src, 4, 0, bw - 8, 13, BLACK);
        if (bTail)
            TransparentBlt(m_backBuffer, rect.left + rect.Width() / 2, rect.top + 13, 7, 6, src, 3, 13, 7, 6, BLACK);
    }

    CBitmap m_skin;
    CBitmap m_windowMask;
    CBitmap m_viewMask;
    CBitmap m_hoverStrip;
    CBitmap m_pressedStrip;
    CBitmap m_meter;
    CBitmap m_eyesClosed;
    CBitmap m_bubble;
    CBitmap m_knob;
    CBitmapFont m_font;
    CRect m_rcMeter;
    CRect m_rcEyes;
    CDC m_backBuffer;
};

// The first song's title that fits the bubble, joined the way the player joins it, so the
// preview shows the centred title; the first song's when none fits.
CString SampleTitle(const CBitmapFont& font)
{
    for (const PlaylistEntry& entry : g_playlist) {
        CString title = CString::Format(1024, "%s - %s", entry.pszArtist, entry.pszTitle);
        if (font.TextWidth(title) + 4 <= skin::kBubble.Width() - 4)
            return title;
    }
    return CString::Format(1024, "%s - %s", g_playlist[0].pszArtist, g_playlist[0].pszTitle);
}

} // namespace

RgbaImage ComposePreview(int scale)
{
    if (scale < 1 || scale > 8)
        throw std::runtime_error("preview scale must be 1 to 8");
    CPreviewWindow window;
    window.PaintStartup();
    window.DrawKnob(0.75f);
    window.PaintBubble(SampleTitle(window.Font()));
    // The text's start a little inside the slot, the wave part way round.
    window.PaintScroller(g_pszScroller, skin::kScroller.Width() - 12, 1.1f);
    // 61 s into a 3-minute song.
    window.PaintTime(FormatTimeText(180.0f, 61000, 0, false));
    window.CloseEyes();
    window.DrawMeter(64, 100);
    window.DrawButton(skin::BUTTON_NEXT, false);
    window.DrawButton(skin::BUTTON_PLAY, true);
    return window.Picture(scale);
}

} // namespace artgen
