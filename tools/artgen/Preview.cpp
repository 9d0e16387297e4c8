// A picture of the window for judging the art: the skin cut by its mask, with the title,
// version and a sample of every animated element composed the way the disk draws them.
#include "tools/artgen/Preview.h"

#include "tools/artgen/Layout.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace artgen {

namespace {

// A 24-bit frame with blits in the manner of BitBlt, StretchBlt and TransparentBlt.
class CFrame {
public:
    // Always a 24-bit copy, whatever the skin's own format.
    explicit CFrame(const CArtBitmap& skin) : m_frame(skin.Crop(0, 0, skin.Width(), skin.Height())) {}
    CArtBitmap& Bitmap() { return m_frame; }

    void Blit(const CArtBitmap& src, int sx, int sy, int w, int h, int dx, int dy)
    {
        Stretch(src, sx, sy, w, h, dx, dy, w, h, -1);
    }
    void Transparent(const CArtBitmap& src, int sx, int sy, int w, int h, int dx, int dy, int dw, int dh, std::uint32_t key)
    {
        Stretch(src, sx, sy, w, h, dx, dy, dw, dh, static_cast<std::int64_t>(key));
    }
    void Put(int x, int y, std::uint32_t rgb)
    {
        if (x >= 0 && y >= 0 && x < m_frame.Width() && y < m_frame.Height())
            m_frame.SetPixel(x, y, rgb);
    }

private:
    void Stretch(const CArtBitmap& src, int sx, int sy, int w, int h, int dx, int dy, int dw, int dh, std::int64_t key)
    {
        if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0)
            return;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const int px = sx + x * w / dw, py = sy + y * h / dh;
                if (px < 0 || py < 0 || px >= src.Width() || py >= src.Height())
                    continue;
                const std::uint32_t c = src.Pixel(px, py);
                if (key >= 0 && c == static_cast<std::uint32_t>(key))
                    continue;
                Put(dx + x, dy + y, c);
            }
    }

    CArtBitmap m_frame;
};

// The font as the disk reads it: glyph columns between the strip's blue separators.
class CStripFont {
public:
    explicit CStripFont(CArtBitmap strip) : m_strip(std::move(strip))
    {
        int last = 0;
        m_offsets.push_back(0);
        for (int x = 0; x < m_strip.Width(); ++x)
            if (m_strip.Pixel(x, 0) == 0x0000FF) {
                m_widths.push_back(x - last);
                last = x + 1;
                m_offsets.push_back(last);
            }
        m_widths.push_back(m_strip.Width() - last);
    }

    int Glyph(char c) const
    {
        const char* p = std::strchr(kCharset, std::tolower(static_cast<unsigned char>(c)));
        if (!p || c == '\0')
            return -1;
        const int index = static_cast<int>(p - kCharset);
        return index < static_cast<int>(m_widths.size()) ? index : -1;
    }
    int GlyphWidth(int glyph) const { return m_widths[static_cast<std::size_t>(glyph)]; }
    int Height() const { return m_strip.Height(); }

    int TextWidth(const std::string& text) const
    {
        int width = 0;
        for (char c : text) {
            if (c == ' ')
                width += kSpace;
            else if (Glyph(c) >= 0)
                width += GlyphWidth(Glyph(c));
        }
        return width;
    }

    // Glyph bottom on line y; ink pixels only.
    void DrawGlyph(CFrame& frame, int x, int y, int glyph, std::uint32_t colour, int clipLeft = -100000, int clipRight = 100000) const
    {
        const int offset = m_offsets[static_cast<std::size_t>(glyph)];
        for (int row = 0; row < Height(); ++row)
            for (int col = 0; col < GlyphWidth(glyph); ++col) {
                const int px = x + col;
                if (px < clipLeft || px >= clipRight)
                    continue;
                if (m_strip.Pixel(offset + col, row) != 0xFF00FF)
                    frame.Put(px, y - Height() + row, colour);
            }
    }

    // flags 1 centres on x, flags 4 centres vertically on y.
    void DrawString(CFrame& frame, int x, int y, const std::string& text, std::uint32_t colour, int flags) const
    {
        if (flags & 1)
            x -= TextWidth(text) / 2;
        if (flags & 4)
            y += Height() / 2;
        for (char c : text) {
            if (c == ' ') {
                x += kSpace;
                continue;
            }
            const int glyph = Glyph(c);
            if (glyph < 0)
                continue;
            DrawGlyph(frame, x, y, glyph, colour);
            x += GlyphWidth(glyph);
        }
    }

    static constexpr int kSpace = 5;

private:
    CArtBitmap m_strip;
    std::vector<int> m_offsets;
    std::vector<int> m_widths;
};

void DrawBubble(CFrame& frame, const CArtBitmap& pieces, const CStripFont& font, const std::string& title)
{
    const Box& r = kBubble;
    const int width = std::max(std::min(font.TextWidth(title) + 4, r.Width() - 4), 20);
    const int x0 = r.left + r.Width() / 2 - width / 2;
    const int pw = pieces.Width();
    frame.Transparent(pieces, 0, 0, 3, 13, x0, r.top, 3, 13, 0);
    frame.Transparent(pieces, pw - 3, 0, 3, 13, x0 + width - 3, r.top, 3, 13, 0);
    frame.Transparent(pieces, 4, 0, pw - 8, 13, x0 + 3, r.top, width - 6, 13, 0);
    frame.Transparent(pieces, 3, 13, 7, 6, r.left + r.Width() / 2, r.top + 13, 7, 6, 0);
    font.DrawString(frame, r.left + r.Width() / 2, r.top + 10, title, 0x000000, 1);
}

void DrawScroller(CFrame& frame, const CArtBitmap& skin, const CStripFont& font, const std::string& text)
{
    const Box& r = kScroller;
    const int scroll = r.Width() - 6;
    const double phase = 1.1;
    for (int pass = 0; pass < 2; ++pass) {
        int p = 0;
        for (char c : text) {
            if (c == ' ') {
                p += CStripFont::kSpace;
                continue;
            }
            const int glyph = font.Glyph(c);
            if (glyph < 0)
                continue;
            const int x = r.right - scroll + p;
            const int w = static_cast<int>(8.0 * std::sin(phase + x * 0.0625));
            if (x > r.right)
                break;
            if (x >= r.left - 10) {
                if (pass == 0)
                    font.DrawGlyph(frame, x + 1, r.bottom + w - 7, glyph, 0x000000);
                else
                    font.DrawGlyph(frame, x, r.bottom + w - 8, glyph, 0xD2FF96);
            }
            p += font.GlyphWidth(glyph);
        }
    }
    frame.Blit(skin, r.left - 20, r.top, 20, r.Height(), r.left - 20, r.top);
    frame.Blit(skin, r.right, r.top, 20, r.Height(), r.right, r.top);
}

// Stands in for the 3D view: a sky over a meadow, inside the view's mask.
void DrawViewStandIn(CFrame& frame, const CArtBitmap& viewMask)
{
    for (int y = 0; y < viewMask.Height(); ++y)
        for (int x = 0; x < viewMask.Width(); ++x) {
            if (viewMask.Pixel(x, y) == 0xFFFFFF)
                continue;
            const double t = static_cast<double>(y) / viewMask.Height();
            const double hill = 0.68 + 0.05 * std::sin(x * 0.03) + 0.03 * std::sin(x * 0.011 + 1.0);
            auto mix = [](std::uint32_t a, std::uint32_t b, double k) {
                std::uint32_t out = 0;
                for (int s = 0; s < 24; s += 8) {
                    const double v = ((a >> s) & 0xFF) * (1.0 - k) + ((b >> s) & 0xFF) * k;
                    out |= static_cast<std::uint32_t>(std::lround(v)) << s;
                }
                return out;
            };
            const std::uint32_t c = t < hill ? mix(0x6F9FCF, 0xE3EEF0, t / hill) : mix(0x6E9A4C, 0x3F6232, (t - hill) / (1.0 - hill));
            frame.Put(kViewX + x, kViewY + y, c);
        }
}

void AddPanel(RgbaImage& image, CArtBitmap& frame, const CArtBitmap& mask, int left, int scale)
{
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            if (mask.Pixel(x, y) == 0xFFFFFF)
                continue;
            const std::uint32_t c = frame.Pixel(x, y);
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale; ++sx) {
                    const std::size_t i = (static_cast<std::size_t>(y * scale + sy) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(left + x * scale + sx)) * 4;
                    image.pixels[i] = static_cast<std::uint8_t>(c >> 16);
                    image.pixels[i + 1] = static_cast<std::uint8_t>(c >> 8);
                    image.pixels[i + 2] = static_cast<std::uint8_t>(c);
                    image.pixels[i + 3] = 255;
                }
        }
}

void RequireSize(const CArtBitmap& bitmap, int id, int width, int height)
{
    if (bitmap.Width() != width || bitmap.Height() != height)
        throw std::runtime_error("bitmap " + std::to_string(id) + " is " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
                                 ", expected " + std::to_string(width) + " x " + std::to_string(height));
}

} // namespace

RgbaImage ComposePreview(const ResourceLookup& lookup, int scale)
{
    if (scale < 1 || scale > 8)
        throw std::runtime_error("preview scale must be 1 to 8");
    const CArtBitmap skin = lookup(kIdSkin);
    RequireSize(skin, kIdSkin, kSkinWidth, kSkinHeight);
    const CArtBitmap windowMask = lookup(kIdWindowMask);
    RequireSize(windowMask, kIdWindowMask, kSkinWidth, kSkinHeight);
    const CArtBitmap viewMask = lookup(kIdViewMask);
    RequireSize(viewMask, kIdViewMask, kViewMaskWidth, kViewMaskHeight);
    const CArtBitmap pressed = lookup(kIdButtonsPressed);
    RequireSize(pressed, kIdButtonsPressed, kButtonStripWidth, kButtonStripHeight);
    const CArtBitmap lit = lookup(kIdButtonsLit);
    RequireSize(lit, kIdButtonsLit, kButtonStripWidth, kButtonStripHeight);
    const CArtBitmap meter = lookup(kIdLevelMeter);
    RequireSize(meter, kIdLevelMeter, kMeterWidth, kMeterHeight);
    const CArtBitmap eyes = lookup(kIdClosedEyes);
    RequireSize(eyes, kIdClosedEyes, kEyesWidth, kEyesHeight);
    const CArtBitmap bubble = lookup(kIdBubblePieces);
    RequireSize(bubble, kIdBubblePieces, kBubblePiecesWidth, kBubblePiecesHeight);
    const CArtBitmap strip = lookup(kIdFontStrip);
    RequireSize(strip, kIdFontStrip, kFontStripWidth, kFontStripHeight);
    const CArtBitmap knob = lookup(kIdVolumeKnob);
    RequireSize(knob, kIdVolumeKnob, kKnobWidth, kKnobHeight);
    const CStripFont font(strip);

    // As the window opens: title and version painted onto the skin, the knob at 0.75.
    CFrame opening(skin);
    font.DrawString(opening, kTitleText.left + kTitleText.Width() / 2, kTitleText.top + kTitleText.Height() / 2 + 1, "thornwick - velmor", 0xFFFFFF, 5);
    font.DrawString(opening, kVersionText.left + kVersionText.Width() / 2, kVersionText.top + kVersionText.Height() / 2, "v1.3", 0x1B4934, 5);
    const CArtBitmap painted = opening.Bitmap();
    opening.Transparent(knob, 0, 0, kKnobWidth, kKnobHeight, kVolumeSlider.left + static_cast<int>((60 - 10) * 0.75), kVolumeSlider.top, kKnobWidth, kKnobHeight, 0xFF00FF);
    DrawViewStandIn(opening, viewMask);

    // While playing.
    CFrame playing(painted);
    DrawViewStandIn(playing, viewMask);
    DrawBubble(playing, bubble, font, "velmor - old wick");
    font.DrawString(playing, kTimeText.left + kTimeText.Width() / 2, kTimeText.bottom, "1:01/3:00", 0x000000, 1);
    playing.Blit(eyes, 0, 0, kEyesWidth, kEyesHeight, kEyesX, kEyesY);
    playing.Blit(meter, 0, 0, kMeterWidth, kMeterHeight, kMeterX, kMeterY);
    const int levels[2] = {64, 96};
    for (int side = 0; side < 2; ++side) {
        const int half = kMeterWidth / 2;
        playing.Blit(painted, kMeterX + side * half, kMeterY, half, kMeterHeight - kMeterHeight * levels[side] / 128, kMeterX + side * half, kMeterY);
    }
    playing.Blit(lit, 0, 0, kButtonStripWidth, kButtonStripHeight, kButtonStripX, kButtonStripY);
    const Box& play = kButtons[1];
    playing.Blit(pressed, play.left - kButtonStripX, play.top - kButtonStripY, play.Width(), play.Height(), play.left, play.top);
    playing.Transparent(knob, 0, 0, kKnobWidth, kKnobHeight, kVolumeSlider.left + static_cast<int>((60 - 10) * 0.4), kVolumeSlider.top, kKnobWidth, kKnobHeight, 0xFF00FF);
    DrawScroller(playing, painted, font, "hello from the old stump! 1234567890 ?/-+:,.\"'() abcdefghijklmnopqrstuvwxyz");

    constexpr int kGap = 16;
    RgbaImage image;
    image.width = (kSkinWidth * 2 + kGap) * scale;
    image.height = kSkinHeight * scale;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    AddPanel(image, opening.Bitmap(), windowMask, 0, scale);
    AddPanel(image, playing.Bitmap(), windowMask, (kSkinWidth + kGap) * scale, scale);
    return image;
}

} // namespace artgen
