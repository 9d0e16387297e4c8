// The disk's application icon: the hedgehog cut from the skin's drawing, sitting on a
// stump drawn in the skin's manner, at 64 pixels and resampled to the other sizes.
#include "tools/artgen/Icons.h"

#include "tools/artgen/Canvas.h"
#include "tools/artgen/Palette.h"
#include "tools/artgen/Shapes.h"
#include "tools/artgen/Skin.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace artgen {

namespace {

constexpr int kMaster = 64;
// Where the 64-pixel square lies on the skin: the hedgehog (centre 208, 101; quills up to
// y = 77, paws down to 116) in the middle, its paws on the stump's face at y = 45.
constexpr int kSkinLeft = 176, kSkinTop = 70;
// The stump's cut face, and how far its bark side reaches below it.
constexpr float kFaceCx = 32.0f, kFaceCy = 45.0f, kFaceRx = 29.0f, kFaceRy = 9.5f, kSideDepth = 7.5f;

CCoverage Cover() { return CCoverage(kMaster, kMaster); }

CCoverage Fill(const Path& path)
{
    CCoverage coverage = Cover();
    FillPolygon(coverage, path);
    return coverage;
}

StrokeStyle Pen(float width, std::uint32_t seed)
{
    StrokeStyle style;
    style.width = width;
    style.widthJitter = 0.3f;
    style.jitter = 0.15f;
    style.taper = 0.2f;
    style.seed = seed;
    return style;
}

void Ink(CCanvas& canvas, const Path& path, bool closed, float width, std::uint32_t seed, std::uint32_t colour = kInk,
         float opacity = 1.0f)
{
    CCoverage line = Cover();
    StrokePath(line, path, Pen(width, seed), closed);
    canvas.Paint(line, Hex(colour), opacity);
}

void DrawStump(CCanvas& canvas)
{
    // The bark side: from the face's rim down to a rounded foot, dark to the right.
    Path side = Ellipse(kFaceCx, kFaceCy, kFaceRx, kFaceRy);
    side.erase(std::remove_if(side.begin(), side.end(), [](const Pt& p) { return p.y < kFaceCy; }), side.end());
    std::sort(side.begin(), side.end(), [](const Pt& a, const Pt& b) { return a.x < b.x; });
    Path outline{{kFaceCx - kFaceRx, kFaceCy}};
    for (const Pt& p : side)
        outline.push_back({p.x, p.y + kSideDepth});
    outline.push_back({kFaceCx + kFaceRx, kFaceCy});
    outline = Wobble(outline, 0.35f, 10.0f, 7101, true);
    canvas.PaintShaded(Fill(outline), [](int x, int) {
        const float k = std::clamp((static_cast<float>(x) - 6.0f) / 54.0f, 0.0f, 1.0f);
        return Mix(Hex(kBarkLight), Hex(kBarkDark), k);
    });
    CCoverage grain = Cover();
    for (int i = 0; i < 9; ++i) {
        const float x = 8.0f + static_cast<float>(i) * 6.0f;
        StrokeLine(grain, {x, kFaceCy + 4.0f}, {x + 0.6f, kFaceCy + kFaceRy + kSideDepth - 1.0f}, Pen(0.7f, 7110u + static_cast<std::uint32_t>(i)));
    }
    canvas.Paint(grain, Hex(kBarkDark), 0.6f);
    Ink(canvas, outline, true, 1.3f, 7102);

    // The cut face: pale heartwood with its growth rings, a little shade at the back.
    const Path face = Wobble(Ellipse(kFaceCx, kFaceCy, kFaceRx, kFaceRy), 0.3f, 12.0f, 7103, true);
    canvas.PaintShaded(Fill(face), [](int x, int y) {
        const float k = std::clamp(0.5f - (static_cast<float>(y) - kFaceCy) / (2.0f * kFaceRy) +
                                       (static_cast<float>(x) - kFaceCx) / (4.0f * kFaceRx),
                                   0.0f, 1.0f);
        return Mix(Scale(Hex(kHeartwood), 1.05f), Hex(kPlankDark), k * 0.6f);
    });
    for (int ring = 1; ring <= 3; ++ring) {
        const float t = static_cast<float>(ring) / 4.0f;
        Ink(canvas, Wobble(Ellipse(kFaceCx + 1.0f, kFaceCy + 0.5f, kFaceRx * t, kFaceRy * t), 0.25f, 8.0f, 7120u + static_cast<std::uint32_t>(ring), true),
            true, 0.6f, 7130u + static_cast<std::uint32_t>(ring), kBarkMid, 0.7f);
    }
    Ink(canvas, face, true, 1.2f, 7104);
}

// The skin's hedgehog over the stump, with the shadow it throws on the face.
void PlaceHedgehog(CCanvas& canvas)
{
    CCoverage shadow = Cover();
    FillPolygon(shadow, Ellipse(kFaceCx + 2.0f, kFaceCy + 0.5f, 19.0f, 3.5f));
    canvas.Paint(shadow, Hex(kInk), 0.35f);
    const CCanvas hedgehog = RenderHedgehog();
    for (int y = 0; y < kMaster; ++y)
        for (int x = 0; x < kMaster; ++x) {
            const float alpha = hedgehog.Alpha(x + kSkinLeft, y + kSkinTop);
            if (alpha > 0.0f)
                canvas.Blend(x, y, hedgehog.Colour(x + kSkinLeft, y + kSkinTop), std::min(alpha, 1.0f));
        }
}

// Premultiplied RGBA floats of the 64-pixel drawing.
std::vector<float> MasterPixels()
{
    CCanvas canvas(kMaster, kMaster, Hex(kInk));
    DrawStump(canvas);
    PlaceHedgehog(canvas);
    std::vector<float> pixels(static_cast<std::size_t>(kMaster) * kMaster * 4);
    for (int y = 0; y < kMaster; ++y)
        for (int x = 0; x < kMaster; ++x) {
            const float a = std::clamp(canvas.Alpha(x, y), 0.0f, 1.0f);
            const Rgb c = canvas.Colour(x, y);
            float* p = &pixels[(static_cast<std::size_t>(y) * kMaster + x) * 4];
            p[0] = std::clamp(c.r, 0.0f, 1.0f) * a;
            p[1] = std::clamp(c.g, 0.0f, 1.0f) * a;
            p[2] = std::clamp(c.b, 0.0f, 1.0f) * a;
            p[3] = a;
        }
    return pixels;
}

std::uint8_t Byte(float v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The share of master pixel `i` (of kMaster) in output pixel `o` of `size`.
float Overlap(int o, int i, int size)
{
    const float scale = static_cast<float>(kMaster) / static_cast<float>(size);
    const float lo = std::max(static_cast<float>(o) * scale, static_cast<float>(i));
    const float hi = std::min(static_cast<float>(o + 1) * scale, static_cast<float>(i + 1));
    return std::max(0.0f, hi - lo);
}

} // namespace

RgbaImage RenderIcon(int size)
{
    if (size < 1 || size > 1024)
        throw std::invalid_argument("icon size " + std::to_string(size) + " is not between 1 and 1024");
    const std::vector<float> master = MasterPixels();
    RgbaImage image;
    image.width = size;
    image.height = size;
    image.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float sum[4] = {0, 0, 0, 0};
            if (size >= kMaster) {
                // Whole pixels of the drawing, repeated.
                const int mx = x * kMaster / size, my = y * kMaster / size;
                for (int c = 0; c < 4; ++c)
                    sum[c] = master[(static_cast<std::size_t>(my) * kMaster + mx) * 4 + c];
            } else {
                // The average of the area each output pixel covers.
                const float area = static_cast<float>(kMaster) / static_cast<float>(size);
                const int x0 = static_cast<int>(std::floor(static_cast<float>(x) * area));
                const int y0 = static_cast<int>(std::floor(static_cast<float>(y) * area));
                const int x1 = std::min(kMaster, static_cast<int>(std::ceil(static_cast<float>(x + 1) * area)));
                const int y1 = std::min(kMaster, static_cast<int>(std::ceil(static_cast<float>(y + 1) * area)));
                for (int my = y0; my < y1; ++my)
                    for (int mx = x0; mx < x1; ++mx) {
                        const float w = Overlap(x, mx, size) * Overlap(y, my, size) / (area * area);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += master[(static_cast<std::size_t>(my) * kMaster + mx) * 4 + c] * w;
                    }
            }
            std::uint8_t* out = &image.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            const float a = sum[3];
            for (int c = 0; c < 3; ++c)
                out[c] = a > 0.0f ? Byte(sum[c] / a) : 0;
            out[3] = Byte(a);
        }
    return image;
}

} // namespace artgen
