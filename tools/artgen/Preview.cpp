// A picture of the disk's window, composed by the disk's own drawing classes the way the
// main window's start-up and frame draw each element.
#include "tools/artgen/Preview.h"

#include "disk/skin/Artwork.h"
#include "disk/player/Playlist.h"
#include "disk/skin/SkinLayout.h"
#include "disk/skin/TimeText.h"
#include "engine/core/String.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace artgen {

namespace {

constexpr COLORREF WHITE = 0xFFFFFF;
// The main window's own title, lettered onto the skin at start-up.
constexpr const char* kWindowTitle = "thornwick - velmor";

// The main window's artwork and back buffer without the window: the elements are drawn
// by the same CArtwork the window draws its frame with, at chosen moments.
class CPreviewWindow {
public:
    // A memory context stands in for the window's: the back buffer over it is the same
    // 32-bit DIB section of the client size.
    CPreviewWindow() : m_memory(CreateCompatibleDC(nullptr))
    {
        if (!m_art.LoadPieces() || !m_art.LoadButtonStrips())
            throw std::runtime_error("a bitmap resource of the artwork is not compiled in or cannot be read");
        Expect(m_art.Skin(), skin::IDB_SKIN, skin::SKIN_WIDTH, skin::SKIN_HEIGHT);
        Expect(m_art.WindowMask(), skin::IDB_WINDOWMASK, skin::SKIN_WIDTH, skin::SKIN_HEIGHT);
        Expect(m_art.ViewMask(), skin::IDB_VIEWMASK, skin::VIEW_MASK_WIDTH, skin::VIEW_MASK_HEIGHT);
        Expect(m_art.Meter(), skin::IDB_METER, skin::METER_WIDTH, skin::METER_HEIGHT);
        Expect(m_art.HoverStrip(), skin::IDB_BUTTONS_HOVER, skin::STRIP_WIDTH, skin::STRIP_HEIGHT);
        if (!m_memory || !m_art.BeginBackBuffer(m_memory, CRect(0, 0, m_art.Skin().Width(), m_art.Skin().Height())) ||
            !m_art.BackBuffer().GetBits())
            throw std::runtime_error("the preview's back buffer could not be created");
        if (!m_art.LoadFont() || m_art.Font().GlyphHeight() != skin::FONT_STRIP_HEIGHT)
            throw std::runtime_error("bitmap resource " + std::to_string(skin::IDB_FONT) + " is not a font strip");
    }
    ~CPreviewWindow()
    {
        m_art.BackBuffer().Cleanup();
        if (m_memory)
            DeleteDC(m_memory);
    }

    CPreviewWindow(const CPreviewWindow&) = delete;
    CPreviewWindow& operator=(const CPreviewWindow&) = delete;

    CArtwork& Art() { return m_art; }

    // The last frame of the bubble's growth round a title; a title too wide for the
    // bubble is shown at the start of its scroll.
    void PaintBubble(const CString& title)
    {
        const CRect& rect = skin::kBubble;
        const int titleWidth = m_art.Font().TextWidth(title);
        int width = titleWidth + 4 > 20 ? titleWidth + 4 : 20;
        const bool bScrolls = rect.Width() - 4 < width;
        if (bScrolls)
            width = rect.Width() - 4;
        m_art.Restore(rect);
        m_art.DrawBubbleBody(width, true);
        if (!bScrolls)
            m_art.DrawBubbleTitle(title.c_str());
        else
            m_art.DrawBubbleClipped(title.c_str(), 0);
    }

    // The back buffer as RGBA, cut by the window's mask, the view's area black.
    RgbaImage Picture(int scale)
    {
        const CBitmap& skinBitmap = m_art.Skin();
        const int width = skinBitmap.Width();
        const int height = skinBitmap.Height();
        const BITMAP& info = m_art.BackBuffer().BufferInfo();
        if (info.bmWidth != width || info.bmHeight != height || info.bmBitsPixel != 32)
            throw std::runtime_error("the preview's back buffer is not a 32-bit picture of the skin's size");
        const auto* bits = static_cast<const std::uint8_t*>(m_art.BackBuffer().GetBits());
        const std::size_t stride = static_cast<std::size_t>(info.bmWidthBytes);
        HDC windowMask = m_art.WindowMask().GetDC();
        HDC viewMask = m_art.ViewMask().GetDC();
        const int viewWidth = m_art.ViewMask().Width();
        const int viewHeight = m_art.ViewMask().Height();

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
                else if (vx >= 0 && vy >= 0 && vx < viewWidth && vy < viewHeight && GetPixel(viewMask, vx, vy) != WHITE)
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
    static void Expect(const CBitmap& bitmap, int id, int width, int height)
    {
        if (bitmap.Width() != width || bitmap.Height() != height)
            throw std::runtime_error("bitmap " + std::to_string(id) + " is " + std::to_string(bitmap.Width()) + " x " +
                                     std::to_string(bitmap.Height()) + ", expected " + std::to_string(width) + " x " +
                                     std::to_string(height));
    }

    HDC m_memory;
    CArtwork m_art;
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
    CArtwork& art = window.Art();
    art.PaintSkin();
    art.LetterTitleAndVersion(kWindowTitle);
    art.DrawKnob(0.75f);
    window.PaintBubble(SampleTitle(art.Font()));
    // The text's start a little inside the slot, the wave part way round.
    art.DrawScroller(g_pszScroller, skin::kScroller.Width() - 12, 1.1f);
    // 61 s into a 3-minute song.
    art.DrawTime(FormatTimeText(180.0f, 61000, 0, false).c_str());
    art.DrawEyes(true);
    art.DrawMeter(64, 100);
    art.DrawButton(skin::BUTTON_NEXT, false);
    art.DrawButton(skin::BUTTON_PLAY, true);
    return window.Picture(scale);
}

} // namespace artgen
