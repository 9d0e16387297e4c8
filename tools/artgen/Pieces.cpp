// The small bitmaps drawn on their own: the speech bubble's pieces and the volume knob.
#include "tools/artgen/Pieces.h"

#include "tools/artgen/Canvas.h"
#include "disk/skin/SkinLayout.h"
#include "tools/artgen/Palette.h"
#include "tools/artgen/Shapes.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

void PaintPath(CCanvas& canvas, const Path& path, std::uint32_t colour)
{
    CCoverage coverage(canvas.Width(), canvas.Height());
    FillPolygon(coverage, path);
    canvas.Paint(coverage, Hex(colour));
}

void InkPath(CCanvas& canvas, const Path& path, bool closed, float width, std::uint32_t seed)
{
    CCoverage coverage(canvas.Width(), canvas.Height());
    StrokeStyle style;
    style.width = width;
    style.widthJitter = 0.2f;
    style.jitter = 0.1f;
    style.taper = 0.0f;
    style.seed = seed;
    StrokePath(coverage, path, style, closed);
    canvas.Paint(coverage, Hex(kInk));
}

// Pixels covered at least half keep their colour, nudged off the key if they happen to
// hit it exactly; the rest become the key.
CArtBitmap Keyed(const CCanvas& canvas, std::uint32_t key)
{
    CArtBitmap bitmap = CArtBitmap::Rgb(canvas.Width(), canvas.Height(), key);
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            if (canvas.Alpha(x, y) < 0.5f)
                continue;
            const Rgb c = canvas.Colour(x, y);
            std::uint32_t rgb = channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
            if (rgb == key)
                rgb ^= 0x010101;
            bitmap.SetPixel(x, y, rgb);
        }
    return bitmap;
}

} // namespace

CArtBitmap BuildBubblePieces()
{
    CCanvas canvas(skin::BUBBLE_PIECES_WIDTH, skin::BUBBLE_PIECES_HEIGHT, Hex(kInk));
    // The body: straight top and bottom edges between the caps.
    const Path body = RoundRect(0.6f, 0.6f, 12.4f, 12.4f, 3.2f);
    CCoverage fill(canvas.Width(), canvas.Height());
    FillPolygon(fill, body);
    canvas.PaintShaded(fill, [](int, int y) { return Mix(Hex(0xFFFBEF), Hex(kParchment), static_cast<float>(y) / 12.0f); });
    CCoverage line(canvas.Width(), canvas.Height());
    StrokeStyle style;
    style.width = 1.2f;
    style.widthJitter = 0.0f;
    style.jitter = 0.0f;
    style.taper = 0.0f;
    StrokePath(line, body, style, true);
    canvas.Paint(line, Hex(kInk));
    // A shadow line along the bottom inside edge, light from above.
    for (int x = 2; x <= 10; ++x)
        canvas.Blend(x, 11, Hex(kParchmentShade), 0.8f);
    // The tail: two dots trailing down and to the right, toward the speaker.
    const Path big = Ellipse(5.2f, 15.0f, 2.4f, 2.2f);
    const Path small = Ellipse(8.4f, 17.7f, 1.2f, 1.1f);
    PaintPath(canvas, big, 0xFFFBEF);
    InkPath(canvas, big, true, 1.0f, 11);
    PaintPath(canvas, small, 0xFFFBEF);
    InkPath(canvas, small, true, 0.9f, 12);
    CArtBitmap bitmap = Keyed(canvas, 0x000000);
    // Every middle column a copy of the centre one, so stretching leaves no seams.
    for (int y = 0; y <= 12; ++y)
        for (int x = 3; x <= 9; ++x)
            bitmap.SetPixel(x, y, bitmap.Pixel(6, y));
    // Only the tail's own columns carry tail pixels.
    for (int y = 13; y < skin::BUBBLE_PIECES_HEIGHT; ++y)
        for (int x = 0; x < skin::BUBBLE_PIECES_WIDTH; ++x)
            if (x < 3 || x > 9)
                bitmap.SetPixel(x, y, 0x000000);
    return bitmap;
}

CArtBitmap BuildVolumeKnob()
{
    CCanvas canvas(skin::KNOB_WIDTH, skin::KNOB_HEIGHT, Hex(kInk));
    const Path stem = RoundRect(3.2f, 4.0f, 6.8f, 7.6f, 0.8f);
    CCoverage stemFill(canvas.Width(), canvas.Height());
    FillPolygon(stemFill, stem);
    canvas.PaintShaded(stemFill, [](int x, int) { return x < 5 ? Hex(kCream) : Hex(kParchmentShade); });
    InkPath(canvas, stem, true, 0.9f, 21);
    Path cap;
    for (int i = 0; i <= 16; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 16.0f;
        cap.push_back({5.0f - 4.6f * std::cos(a), 5.2f - 4.7f * std::sin(a)});
    }
    CCoverage capFill(canvas.Width(), canvas.Height());
    FillPolygon(capFill, cap);
    canvas.PaintShaded(capFill, [](int x, int y) {
        return Mix(Hex(0xE06650), Hex(kRedDark), std::clamp((static_cast<float>(x) + static_cast<float>(y) * 1.5f) / 14.0f, 0.0f, 1.0f));
    });
    canvas.Blend(3, 2, Hex(kCream), 0.9f);
    canvas.Blend(6, 3, Hex(kCream), 0.7f);
    InkPath(canvas, cap, true, 1.0f, 22);
    return Keyed(canvas, 0xFF00FF);
}

} // namespace artgen
