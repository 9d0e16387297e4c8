// The scene's textures, painted procedurally from fixed seeds.
#include "tools/scenegen/Textures.h"

#include "tools/artgen/Noise.h"
#include "tools/scenegen/TileNoise.h"

#include <cmath>
#include <vector>

namespace scenegen {

namespace {

// Computes the colour and alpha of four textures pixel by pixel, from noise and simple shapes in
// coordinates that run from 0 to 1. Bark and grass are opaque and painted at their final size. The
// leaf atlas and the wing have cut-out shapes, so they are painted 8 times larger, reduced, and
// then bled into their transparent pixels. Leaves take one more stage: PaintSprig lays out a list
// of leaves for an atlas cell and asks LeafHit what covers each pixel. The painters share no state
// and can run in any order.
Vec3 Mix(Vec3 a, Vec3 b, float t) { return Lerp(a, b, Clamp01(t)); }

void Put(CImage& image, int x, int y, Vec3 c, float a = 1.0f) { image.At(x, y) = {c.x, c.y, c.z, a}; }

} // namespace

CImage PaintBark()
{
    const int w = 128, h = 256;
    CImage image(w, h);
    const Vec3 light = Hex(0xB38A5C), mid = Hex(0x8C6342), dark = Hex(0x5A3C29), ink = Hex(0x2A1D16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The noise calls below scale fy by the same number they pass as the vertical period
            // (3, 4, 5, 8 and 6), so the bottom row runs on into the top row when the texture
            // repeats. Change one and the other must follow, or a seam appears. Across the width
            // the period is 0.
            const float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
            // Plates between ink furrows running up the trunk, broken here and there,
            // as on an old oak. The furrows stay nearly straight: the texture is
            // mirrored round each branch, and wandering shapes would meet their mirror
            // images in a pattern.
            const float wobble = (TileFbm(fx * 2.0f, fy * 3.0f, 0, 3, 5, 2) - 0.5f) * 0.7f;
            float furrow = 0;
            float side = 0;
            // The first set draws 4 broad furrows across the width, the second 9 finer ones,
            // shifted by 0.37 of a cell so that the two do not line up.
            for (int set = 0; set < 2; ++set) {
                const float lines = set == 0 ? 4.0f : 9.0f;
                const float xs = fx * lines + wobble * (set == 0 ? 1.0f : 1.6f) + (set == 0 ? 0.0f : 0.37f);
                const float cell = std::floor(xs);
                // Distance from the middle of the cell, where the furrow runs, in cell units: xs =
                // 2.4 lies in cell 2 at a distance of 0.1. A cell of the first set is 32 pixels
                // wide, so a width of 0.07 is about 2 pixels on either side.
                const float d = std::fabs(xs - cell - 0.5f);
                const float width = (set == 0 ? 0.07f : 0.05f) + 0.05f * TileNoise(cell * 3.1f, fy * 4.0f, 0, 4, 7 + set);
                // The noise is sampled at one x per cell, so along a furrow it changes only with
                // height and breaks the line into lengths. The second set has higher thresholds
                // and is therefore interrupted more often.
                const float gate = SmoothStep(set == 0 ? 0.25f : 0.5f, set == 0 ? 0.4f : 0.62f,
                                              TileNoise(cell * 7.3f + 0.5f, fy * 5.0f, 0, 5, 11 + set));
                // Taking the maximum keeps the value within 0 to 1 where furrows of both sets
                // cross; a sum could go beyond it.
                furrow = std::fmax(furrow, (1.0f - SmoothStep(width * 0.45f, width, d)) * gate);
                if (set == 0)
                    side = xs - cell;
            }
            const float plates = TileFbm(fx * 6.0f, fy * 8.0f, 0, 8, 13, 3);
            const float grain = TileNoise(fx * 40.0f, fy * 6.0f, 0, 6, 17);
            Vec3 c = Mix(mid, light, plates * 1.3f - 0.25f);
            // Each plate paler toward its left edge, where the light comes from.
            c = c * (0.86f + 0.22f * grain) * (1.08f - 0.16f * side);
            // Two steps give a furrow soft brown sides and an inked core. At furrow 0.8 the colour
            // goes 68% toward dark, then 35% toward ink; below 0.6 no ink is added.
            c = Mix(c, dark, furrow * 0.85f);
            c = Mix(c, ink, SmoothStep(0.6f, 1.0f, furrow) * 0.7f);
            Put(image, x, y, c);
        }
    return image;
}

namespace {

// One leaf of a sprig, in fractions of the atlas cell, so the layout does not depend on the pixel
// size.
struct Leaf {
    float x, y;      // stalk end, cell units 0..1
    // In radians; image y grows downward, so a growing angle turns clockwise on the picture.
    float angle;     // direction of the blade
    // LeafHit measures width from the midrib to one side, so the blade's full breadth is up to
    // about twice this value.
    float length, width;
    Vec3 color;
};

// Where a point falls on a leaf: 0 outside, 1 blade, 2 outline or midrib (ink).
int LeafHit(const Leaf& leaf, float px, float py, float inkWidth, float& across)
{
    // Moves the point into the leaf's own frame, with both axes divided by the length: along runs
    // from 0 at the stalk to 1 at the tip, and across is the signed offset from the midrib.
    const float dx = px - leaf.x, dy = py - leaf.y;
    const float c = std::cos(leaf.angle), s = std::sin(leaf.angle);
    const float along = (dx * c + dy * s) / leaf.length;
    across = (-dx * s + dy * c) / leaf.length;
    // This test must come before the power below: outside 0 to 1 the sine can be negative, and a
    // negative base with a fractional exponent gives NaN.
    if (along <= 0.0f || along >= 1.0f)
        return 0;
    // Rounded at the stalk, drawn to a point at the tip.
    const float half = leaf.width / leaf.length * std::pow(std::sin(kPi * along), 0.75f) * (1.0f - 0.35f * along);
    const float a = std::fabs(across);
    if (a > half)
        return 0;
    // Dividing by the length gives long and short leaves lines of equal thickness. For a length of
    // 0.4 and an ink width of 0.01 this is 0.025, and the midrib takes 0.45 of that on each side,
    // ending at 85% of the length.
    const float ink = inkWidth / leaf.length;
    if (a > half - ink || (a < ink * 0.45f && along < 0.85f))
        return 2;
    return 1;
}

void PaintSprig(CImage& image, int ox, int oy, int size, std::uint64_t seed)
{
    // The leaves come from one random stream, so adding, removing or reordering a draw changes the
    // leaves that follow it, even for the same seed.
    artgen::CRng rng(seed);
    const Vec3 greens[4] = {Hex(0x7F9A4B), Hex(0xAFC46C), Hex(0x6A8C3E), Hex(0x93B356)};
    const Vec3 ink = Hex(0x3A4A22);
    std::vector<Leaf> leaves;
    // A rosette: leaves fanning out from a knot near the middle, so that a card
    // reads as a round handful of foliage and the crown stays full.
    const float cx = 0.5f + rng.Range(-0.04f, 0.04f), cy = 0.5f + rng.Range(-0.04f, 0.04f);
    const int count = rng.Int(7, 9);
    const float turn = rng.Range(0.0f, 2 * kPi);
    for (int i = 0; i < count; ++i) {
        Leaf leaf;
        // An even fan with some jitter: 8 leaves stand 45 degrees apart, and each may turn up to
        // about 14 degrees either way.
        leaf.angle = turn + 2 * kPi * static_cast<float>(i) / static_cast<float>(count) + rng.Range(-0.25f, 0.25f);
        const float start = rng.Range(0.0f, 0.06f);
        leaf.x = cx + std::cos(leaf.angle) * start;
        leaf.y = cy + std::sin(leaf.angle) * start;
        leaf.length = rng.Range(0.36f, 0.44f);
        leaf.width = leaf.length * rng.Range(0.40f, 0.50f);
        leaf.color = greens[rng.Int(0, 3)] * rng.Range(0.92f, 1.08f);
        leaves.push_back(leaf);
    }
    // A few shorter leaves on top, toward the light, to hide the knot.
    for (int i = 0; i < 3; ++i) {
        Leaf leaf;
        leaf.angle = rng.Range(0.0f, 2 * kPi);
        leaf.x = cx;
        leaf.y = cy;
        leaf.length = rng.Range(0.24f, 0.3f);
        leaf.width = leaf.length * 0.48f;
        leaf.color = greens[1] * rng.Range(0.95f, 1.05f);
        leaves.push_back(leaf);
    }
    const float inkWidth = 0.010f;
    // Only this cell's own pixels are visited, so a leaf that reaches past the edge is clipped and
    // cannot spill into the neighbouring sprig.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) / size, py = (static_cast<float>(y) + 0.5f) / size;
            Rgba out{0, 0, 0, 0};
            // Later leaves lie over earlier ones.
            for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
                float across = 0;
                const int hit = LeafHit(*it, px, py, inkWidth, across);
                if (!hit)
                    continue;
                // Lines keep a quarter of the leaf's own colour, so the ink varies a little from
                // leaf to leaf.
                if (hit == 2) {
                    const Vec3 c = Lerp(it->color, ink, 0.75f);
                    out = {c.x, c.y, c.z, 1};
                } else {
                    // Light from the upper left: the blade's half toward it is paler,
                    // with a wash of noise like uneven watercolour.
                    const float wash = artgen::Fbm2(px * 9.0f, py * 9.0f, static_cast<std::uint32_t>(seed), 3);
                    const float lit = across * std::sin(it->angle) < 0 ? 1.1f : 0.92f;
                    const Vec3 c = it->color * (lit * (0.88f + 0.24f * wash));
                    out = {c.x, c.y, c.z, 1};
                }
                // The list is walked from the top leaf down, so the first hit decides the pixel
                // and hidden leaves cost nothing more.
                break;
            }
            image.At(ox + x, oy + y) = out;
        }
}

} // namespace

CImage PaintLeafAtlas()
{
    constexpr int kScale = 8;
    const int cell = kLeafCellPixels * kScale;
    CImage big(cell * kLeafAtlasCells, cell * kLeafAtlasCells);
    // The seed comes from the cell's row and column and not from a running generator, so the order
    // in which cells are painted does not affect them.
    for (int cy = 0; cy < kLeafAtlasCells; ++cy)
        for (int cx = 0; cx < kLeafAtlasCells; ++cx)
            PaintSprig(big, cx * cell, cy * cell, cell, 0x1EAF00ull + static_cast<std::uint64_t>(cy * 2 + cx) * 7919ull);
    // The bleed follows the reduction because its distance of 4 is meant for the small image; on
    // the large one it would span only half a final pixel.
    CImage image = big.Reduced(kScale);
    image.BleedIntoTransparent(4);
    return image;
}

CImage PaintGrass()
{
    const int n = 256;
    CImage image(n, n);
    const Vec3 base{0.42f, 0.66f, 0.25f}, deep{0.30f, 0.52f, 0.18f}, pale{0.58f, 0.76f, 0.32f};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // As in the bark, scale and period agree in each noise call, here on both axes, so the
            // grass tiles in both directions.
            const float fx = static_cast<float>(x) / n, fy = static_cast<float>(y) / n;
            const float patches = TileFbm(fx * 4, fy * 4, 4, 4, 301, 3);
            // Cells of about 2.7 by 10.7 pixels, tall and narrow, make the noise read as upright
            // blades.
            const float blades = TileNoise(fx * 96, fy * 24, 96, 24, 307);
            const float tufts = TileFbm(fx * 16, fy * 16, 16, 16, 311, 2);
            // The mix is clamped, so patches below 0.125 are plain deep green and those above 0.75
            // plain base green; 0.5 gives 60% base. The pale tufts start only where their noise
            // exceeds 0.55.
            Vec3 c = Mix(deep, base, patches * 1.6f - 0.2f);
            c = Mix(c, pale, (tufts - 0.55f) * 2.0f);
            c = c * (0.92f + 0.16f * blades);
            Put(image, x, y, c);
        }
    return image;
}

CImage PaintWing()
{
    constexpr int kScale = 8;
    const int n = kWingPixels * kScale;
    CImage big(n, n);
    const Vec3 orange{0.96f, 0.55f, 0.13f}, deepOrange{0.78f, 0.30f, 0.08f}, black{0.13f, 0.09f, 0.07f};
    const Vec3 cream{0.99f, 0.95f, 0.84f}, root{0.35f, 0.20f, 0.10f};
    // The hinge sits on the left edge of the image, and the shapes below are polar curves around
    // it: r is the distance from the hinge and a the angle.
    const float hx = 0.0f, hy = kWingHingeRow;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) / n, py = (static_cast<float>(y) + 0.5f) / n;
            // dy is flipped so that up in the image is a positive angle. dx is at least half a
            // pixel, so the angle stays between minus and plus a quarter turn.
            const float dx = px - hx, dy = hy - py;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::atan2(dy, dx);
            // Forewing from a little below level to steeply forward; hindwing behind.
            float outline = 0;
            float t = 0;
            bool fore = false;
            // t runs from 0 to 1 across the wing's angles. The sine's argument then stays between
            // 0.12 and 0.92 of a half turn, so its base is positive and the fractional power is
            // defined.
            if (a > -0.15f && a < 1.05f) {
                t = (a + 0.15f) / 1.2f;
                outline = 0.96f * std::pow(std::sin(kPi * (0.12f + 0.8f * t)), 0.55f) * (1.0f - 0.2f * t);
                fore = true;
            }
            if (a < -0.05f && a > -1.35f) {
                const float th = (a + 1.35f) / 1.3f;
                const float hind = 0.5f * std::pow(std::sin(kPi * (0.08f + 0.86f * th)), 0.6f);
                // The two wings overlap in angle between -0.15 and -0.05, and there the forewing
                // lies on top. At -0.1 it reaches about 0.62 and the hindwing 0.24, so a pixel at
                // r = 0.1 stays forewing.
                if (hind > outline || (fore && r > outline)) {
                    if (r < hind) {
                        outline = hind;
                        t = th;
                        fore = false;
                    }
                }
            }
            // An outline of 0 means that the angle meets neither wing. Leaving here keeps edge
            // positive for the painting below.
            if (outline <= 0 || r >= outline) {
                big.At(x, y) = {0, 0, 0, 0};
                continue;
            }
            const float edge = outline - r;
            Vec3 c = Mix(deepOrange, orange, SmoothStep(0.05f, 0.45f, r));
            c = Mix(root, c, SmoothStep(0.02f, 0.16f, r));
            // Veins fan out from the hinge.
            const float veinSpacing = 0.2f;
            const float phase = a / veinSpacing;
            // The angle to the nearest vein times r is an arc length, so veins keep their
            // thickness instead of widening outward. At a = 0.42 and r = 0.5, phase is 2.1 and the
            // distance 0.01, which gives half black.
            const float vein = std::fabs(phase - std::round(phase)) * veinSpacing * r;
            c = Mix(c, black, 1.0f - SmoothStep(0.006f, 0.014f, vein));
            // A black margin with two rows of cream spots, and a dark forewing tip.
            const float margin = fore ? 0.17f : 0.13f;
            if (edge < margin) {
                c = black;
                // Rounding to half steps centres spots on the veins and midway between them, 0.1
                // radians apart: a = 0.42 belongs to the spot at 0.4.
                const float cell = std::round(phase * 2.0f) / 2.0f;
                const float spotA = cell * veinSpacing;
                for (float row : {0.045f, 0.11f}) {
                    // The rows are measured inward from the outline, so they follow the shape of
                    // the wing; the outer row has the smaller spots.
                    const float sr = outline - row;
                    const float sx = std::cos(spotA) * sr, sy = std::sin(spotA) * sr;
                    const float d = std::hypot(dx - sx, dy - sy);
                    if (d < (row < 0.06f ? 0.018f : 0.024f))
                        c = cream;
                }
            }
            // Runs after the margin, so cream spots within the tip are darkened too.
            if (fore && t > 0.62f && r > outline * 0.6f) {
                c = Mix(c, black, 0.85f);
                const float sx = std::cos(a) * outline * 0.75f, sy = std::sin(a) * outline * 0.75f;
                // The angle is above 0.59 here, so the remainder is not negative. It cuts the
                // orange band into patches: a = 0.7 gives 8.4, and its fraction 0.4 falls inside
                // one.
                const float spot = std::fmod(a * 12.0f, 1.0f);
                if (spot > 0.3f && spot < 0.7f && std::hypot(dx - sx, dy - sy) < 0.05f)
                    c = Mix(c, orange * 1.05f, 0.9f);
            }
            // Ink outline.
            c = Mix(c, black, 1.0f - SmoothStep(0.006f, 0.014f, edge));
            big.At(x, y) = {c.x, c.y, c.z, 1};
        }
    CImage image = big.Reduced(kScale);
    image.BleedIntoTransparent(4);
    return image;
}

} // namespace scenegen
