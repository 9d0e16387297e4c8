// The skin: a hollow tree stump with a hedgehog on the rim of its hole, a sign for the
// title, a plank of buttons, a firefly lantern for the level meter and a root with the
// volume groove. Also the window and view masks cut from the same drawing.
#include "tools/artgen/Skin.h"

#include "disk/skin/SkinLayout.h"
#include "tools/artgen/Noise.h"
#include "tools/artgen/Palette.h"
#include "tools/artgen/Shapes.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

// The light comes from the upper left everywhere: lit faces lean left and up, shadows
// fall to the lower right.
constexpr float kShadowDx = 3.0f, kShadowDy = 3.0f;

// The hole in the stump that the 3D view looks through, and the rim around it.
constexpr float kHoleCx = skin::VIEW_LEFT + skin::VIEW_MASK_WIDTH / 2.0f, kHoleCy = skin::VIEW_TOP + skin::VIEW_MASK_HEIGHT / 2.0f;
// The opening stays two pixels short of the mask rectangle on each side, which leaves room for the
// 0.8 pixel wobble in HoleOpening. BuildViewMask samples just that rectangle, so a larger radius
// would get its edge cut straight.
constexpr float kHoleRx = skin::VIEW_MASK_WIDTH / 2.0f - 2.0f, kHoleRy = skin::VIEW_MASK_HEIGHT / 2.0f - 2.0f;
// Between the plain ellipse of 2 and the rounded box of about 4: the sides run nearly straight
// while the corners stay wide and soft.
constexpr float kHoleExponent = 3.4f;
// How far the outer outline of the rim lies beyond the opening. DrawHole also places its growth
// line at 0.55 of this, 3.85 pixels out.
constexpr float kRimWidth = 7.0f;

// The hedgehog sits on the top of the rim, its eyes where the blink bitmap goes.
constexpr float kHogCx = skin::EYES_LEFT + 7.0f, kHogCy = 101.0f;
// Radii of the body. Quills, bristles and shading are laid out as fractions of these, so changing
// them rescales the coat, while the face, paws and nose have sizes of their own.
constexpr float kHogRx = 19.0f, kHogRy = 14.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float SmoothStep(float a, float b, float v)
{
    // The two edges must differ, or this divides by zero. With edges 372 and 440, v = 389 gives t
    // = 0.25 and a result of 0.0625 * 2.5, about 0.16, so the ramp starts gently instead of with a
    // visible line.
    const float t = Clamp01((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

// Each coverage spans the whole skin, so shapes share one coordinate system and can be
// intersected, subtracted and painted without offsets.
CCoverage NewCoverage() { return CCoverage(skin::SKIN_WIDTH, skin::SKIN_HEIGHT); }

// The defaults differ from those of StrokeStyle: ends are blunt unless a taper is asked for. Equal
// seeds and paths repeat the same line, so callers pass a different seed where strokes should not
// look alike.
StrokeStyle Pen(float width, std::uint32_t seed, float taper = 0.0f, float jitter = 0.35f)
{
    StrokeStyle style;
    style.width = width;
    style.widthJitter = 0.35f;
    style.jitter = jitter;
    style.taper = taper;
    style.seed = seed;
    return style;
}

// The result is often kept by the caller, since the same coverage can be painted first and then
// serve to clip shadows, dots or hatching to the shape.
CCoverage Fill(const Path& path)
{
    CCoverage coverage = NewCoverage();
    FillPolygon(coverage, path);
    return coverage;
}

// The stroke is gathered in a coverage of its own and painted in one go, so the opacity applies to
// the line as a whole. The pen's sideways jitter stays at Pen's default.
void Ink(CCanvas& canvas, const Path& path, bool closed, float width, std::uint32_t seed, float opacity = 1.0f,
         std::uint32_t colour = kInk, float taper = 0.0f)
{
    CCoverage line = NewCoverage();
    StrokePath(line, path, Pen(width, seed, taper), closed);
    canvas.Paint(line, Hex(colour), opacity);
}

// A soft shadow of a shape thrown down and to the right onto what lies under it.
void DropShadow(CCanvas& canvas, const Path& path, const CCoverage& onto, float opacity)
{
    // Call this before painting the shape itself: the shadow is the full shifted shape, not just
    // the part that sticks out, so painted later it would darken the shape too. Clipping to the
    // surface below keeps the shadow from hanging in empty space beside the trunk.
    CCoverage shadow = Fill(Translate(path, kShadowDx, kShadowDy));
    shadow.Intersect(onto);
    canvas.Paint(shadow, Hex(kInk), opacity);
}

Path Wobbly(const Path& path, float amplitude, std::uint32_t seed)
{
    // For closed outlines only, with one wavelength for the larger shapes. Open paths, and small
    // ones such as the buttons, call Wobble directly with their own values.
    return Wobble(path, amplitude, 16.0f, seed, true);
}

// The angle turns clockwise on screen because y grows downwards: 0 points right and -60 points up
// and to the right. The centre is the middle of the leaf, not its stalk.
Path Leaf(float cx, float cy, float length, float width, float angleDegrees)
{
    const float a = angleDegrees * 3.14159265f / 180.0f;
    const float ux = std::cos(a), uy = std::sin(a);
    Path path;
    for (int i = 0; i <= 16; ++i) {
        const float t = static_cast<float>(i) / 16.0f;
        const float along = (t - 0.5f) * length;
        // The sine makes the half width zero at both tips and largest in the middle. This side
        // bulges by 0.5 of the width and the other by 0.4, so a leaf of width 8 is 4 pixels deep
        // on one side and 3.2 on the other.
        const float across = std::sin(t * 3.14159265f) * width * 0.5f;
        path.push_back({cx + ux * along - uy * across, cy + uy * along + ux * across});
    }
    // Walks back along the other edge from 15 to 1. Both tips are already in the path from the
    // first loop, so they are skipped here to avoid duplicate points, which leaves 17 + 15 = 32
    // points.
    for (int i = 15; i > 0; --i) {
        const float t = static_cast<float>(i) / 16.0f;
        const float along = (t - 0.5f) * length;
        const float across = -std::sin(t * 3.14159265f) * width * 0.4f;
        path.push_back({cx + ux * along - uy * across, cy + uy * along + ux * across});
    }
    return path;
}

// ---- the stump ----------------------------------------------------------------

Path StumpOutline()
{
    // The points run once round the stump, from the upper left along the top, down the right side,
    // along the ground and up the left. Keep that order when editing, as the curve is closed from
    // the last point to the first. The narrow peaks at y = 24 and y = 22 are splinters of the torn
    // top edge.
    const Path controls = {
        {70, 58},   {78, 44},   {90, 48},   {98, 36},   {102, 24},  {107, 38},  {114, 46},  {136, 42},  {160, 47},  {190, 44},
        {240, 46},  {290, 43},  {338, 46},  {362, 40},  {384, 47},  {398, 38},  {405, 22},  {411, 36},  {420, 44},  {436, 40},
        {447, 56},  {450, 100}, {446, 160}, {449, 230}, {447, 290}, {452, 322}, {468, 342}, {480, 354},
        {440, 353}, {380, 355}, {300, 353}, {220, 355}, {140, 353}, {80, 355},  {44, 353},  {52, 340},
        {64, 322},  {66, 270},  {62, 200},  {65, 130},
    };
    // Smoothing comes first so that the wobble acts on many closely spaced points; applied to the
    // controls it would shift whole stretches of the outline instead.
    return Wobbly(Smooth(controls, true, 6), 1.0f, 101);
}

Path HoleOpening(float grow)
{
    // The seed is the same for each grow value, so the rings round the hole waver in a similar
    // way. DrawHole and BuildViewMask both ask for a grow of 0 and must get the same outline, or
    // the mask would not fit the drawn hole.
    return Wobbly(SuperEllipse(kHoleCx, kHoleCy, kHoleRx + grow, kHoleRy + grow, kHoleExponent), 0.8f, 202);
}

// Takes skin coordinates, but the light depends only on x, so callers may pass a shifted x to pick
// a brighter or darker part of the trunk, as DrawRoot does.
Rgb BarkColour(int x, int y)
{
    const float u = (static_cast<float>(x) - 62.0f) / 390.0f;
    // The brightest column is at u = 0.25, which is x = 159.5. From there the light falls off
    // evenly on both sides: the left edge still has 0.625, and it reaches zero at about x = 420.
    const float lit = Clamp01(1.0f - std::fabs(u - 0.25f) * 1.5f);
    const float broad = Fbm2(static_cast<float>(x) / 22.0f, static_cast<float>(y) / 46.0f, 11, 3);
    // Dividing x by 1.6 but y by 24 stretches the noise into thin vertical streaks. The broad
    // noise above uses larger steps and shifts the light in patches.
    const float streak = Fbm2(static_cast<float>(x) / 1.6f, static_cast<float>(y) / 24.0f, 12, 2);
    Rgb c = Mix(Hex(kBarkDark), Hex(kBarkLight), Clamp01(lit * 0.9f + (broad - 0.5f) * 0.6f));
    return Scale(c, 0.86f + 0.26f * streak);
}

// Grain runs down the trunk and parts around the hole, as wood does around a knot.
Pt GrainFlow(Pt p)
{
    // The ellipse that the grain bends around is wider and taller than the hole, so that lines
    // begin to part before they reach the rim.
    const float rx = kHoleRx + 16.0f, ry = kHoleRy + 22.0f;
    const float u = (p.x - kHoleCx) / rx, v = (p.y - kHoleCy) / ry;
    // The push is full at the middle of the hole and fades to zero at v = -1 and v = 1, above and
    // below it, and quickly to the sides. With u = 0 and v = 0 it is 1, so the point moves out to
    // u2 = 1, the edge of the ellipse.
    const float push = std::max(0.0f, 1.0f - v * v) * std::exp(-u * u * 2.5f);
    // Adding the push under the root can only move a point away from the centre line, and copysign
    // keeps it on its own side. A point exactly on the centre line goes right. With no push the
    // result is u itself, so grain far from the hole is unchanged.
    const float u2 = std::copysign(std::sqrt(u * u + push), u == 0.0f ? 1.0f : u);
    return {kHoleCx + u2 * rx, p.y};
}

void DrawGrain(CCanvas& canvas, const CCoverage& trunk, std::uint32_t seed)
{
    // One generator feeds the three passes in turn, so changing a count or adding a draw in one
    // pass also rearranges the passes after it. The pen seeds use separate offsets for each pass:
    // 0, 500, 900 and 950 for the forks.
    CRng rng(seed);
    CCoverage grain = NewCoverage();
    for (int i = 0; i < 120; ++i) {
        const float x0 = rng.Range(60.0f, 452.0f);
        const float y0 = rng.Range(30.0f, 330.0f);
        const float length = rng.Range(20.0f, 120.0f);
        // A random phase for each line keeps neighbouring lines from swaying in step.
        const float phase = rng.Range(0.0f, 6.28f);
        Path line;
        for (float t = 0.0f; t <= length; t += 3.0f)
            line.push_back(GrainFlow({x0 + 2.5f * std::sin((y0 + t) / 23.0f + phase), y0 + t}));
        StrokePath(grain, line, Pen(rng.Range(0.6f, 1.3f), seed + static_cast<std::uint32_t>(i), 0.9f, 0.3f), false);
    }
    // Starts and lengths are random over a box larger than the stump: a line from y = 330 may run
    // on to 450, far below the ground line. Clipping here removes whatever falls outside the bark.
    grain.Intersect(trunk);
    canvas.Paint(grain, Hex(kBarkDark), 0.55f);

    // A few pale ridges between the dark furrows.
    CCoverage ridges = NewCoverage();
    for (int i = 0; i < 50; ++i) {
        // Ridges start no further right than 400, while grain may start up to 452, which leaves
        // the shaded right edge darker.
        const float x0 = rng.Range(60.0f, 400.0f);
        const float y0 = rng.Range(30.0f, 330.0f);
        const float length = rng.Range(15.0f, 60.0f);
        Path line;
        for (float t = 0.0f; t <= length; t += 3.0f)
            line.push_back(GrainFlow({x0 + 1.5f * std::sin((y0 + t) / 17.0f), y0 + t}));
        StrokePath(ridges, line, Pen(0.8f, seed + 500u + static_cast<std::uint32_t>(i), 0.9f, 0.3f), false);
    }
    ridges.Intersect(trunk);
    canvas.Paint(ridges, Hex(kHeartwood), 0.35f);

    // Deep furrows in the bark, inked with a heavier pen, some forking.
    CCoverage furrows = NewCoverage();
    for (int i = 0; i < 34; ++i) {
        const float x0 = rng.Range(66.0f, 446.0f);
        const float y0 = rng.Range(44.0f, 300.0f);
        const float length = rng.Range(18.0f, 70.0f);
        Path line;
        for (float t = 0.0f; t <= length; t += 3.0f)
            line.push_back(GrainFlow({x0 + 2.0f * std::sin((y0 + t) / 19.0f + static_cast<float>(i)), y0 + t}));
        const std::uint32_t seedI = seed + 900u + static_cast<std::uint32_t>(i);
        StrokePath(furrows, line, Pen(rng.Range(1.1f, 1.9f), seedI, 1.0f, 0.35f), false);
        // Every third furrow forks at its middle point, 12 of the 34. The shortest furrow, 18
        // pixels, already has 7 points at a step of 3, so the size test matters only if that range
        // is lowered.
        if (i % 3 == 0 && line.size() > 4) {
            const Pt fork = line[line.size() / 2];
            // This number is drawn for forking furrows alone, so changing which ones fork also
            // changes the furrows that follow.
            const float side = rng.Unit() < 0.5f ? -1.0f : 1.0f;
            StrokePath(furrows, Smooth({fork, {fork.x + side * 3.0f, fork.y + 7.0f}, {fork.x + side * 4.0f, fork.y + 15.0f}}, false),
                       Pen(1.0f, seedI + 50u, 1.0f, 0.3f), false);
        }
    }
    furrows.Intersect(trunk);
    canvas.Paint(furrows, Hex(kInk), 0.5f);
}

void DrawKnot(CCanvas& canvas, float cx, float cy, float r, std::uint32_t seed)
{
    // A tall core with two wider, thinner and fainter rings around it. For r = 4 the core is 2.2
    // by 4 and the outer ring 5.2 by 8.4. The seeds from seed to seed + 5 are used.
    const Path core = Wobbly(Ellipse(cx, cy, r * 0.55f, r), 0.4f, seed);
    canvas.Paint(Fill(core), Hex(kBarkDark), 0.9f);
    Ink(canvas, core, true, 1.1f, seed + 1, 0.9f);
    Ink(canvas, Wobbly(Ellipse(cx, cy, r * 0.9f, r * 1.5f), 0.5f, seed + 2), true, 0.8f, seed + 3, 0.6f);
    Ink(canvas, Wobbly(Ellipse(cx, cy, r * 1.3f, r * 2.1f), 0.6f, seed + 4), true, 0.6f, seed + 5, 0.35f);
}

// Cross-hatching on the side turned away from the light.
void ShadeTrunk(CCanvas& canvas, const CCoverage& trunk)
{
    // Starting from the trunk's own coverage and only scaling it down keeps the hatching on the
    // bark, with no separate clipping step.
    CCoverage shade = trunk;
    for (int y = 0; y < skin::SKIN_HEIGHT; ++y)
        for (int x = 0; x < skin::SKIN_WIDTH; ++x) {
            // The darkness rises across the right side, and more weakly towards the ground. At x =
            // 406 and y = 354 the sum is 0.5 + 0.6 = 1.1, which is why it is clamped before use.
            const float k = SmoothStep(372.0f, 440.0f, static_cast<float>(x)) + 0.6f * SmoothStep(330.0f, 354.0f, static_cast<float>(y));
            shade.Set(x, y, shade.Get(x, y) * Clamp01(k));
        }
    CCoverage hatch = NewCoverage();
    Hatch(hatch, shade, 62.0f, 3.2f, 0.75f, 71);
    canvas.Paint(hatch, Hex(kInk), 0.35f);

    // A second layer, confined to the last stretch before the right edge. Its lines slant the
    // other way, so the first hatching turns into cross-hatching where the trunk curves furthest
    // from the light.
    CCoverage deep = trunk;
    for (int y = 0; y < skin::SKIN_HEIGHT; ++y)
        for (int x = 0; x < skin::SKIN_WIDTH; ++x)
            deep.Set(x, y, deep.Get(x, y) * SmoothStep(418.0f, 446.0f, static_cast<float>(x)));
    CCoverage cross = NewCoverage();
    Hatch(cross, deep, -50.0f, 3.4f, 0.7f, 72);
    canvas.Paint(cross, Hex(kInk), 0.3f);
}

// A cushion of moss: overlapping lumps, inked all round by drawing each lump's ink
// disc first and the lumps over them.
void DrawMoss(CCanvas& canvas, float cx, float cy, float rx, float ry, std::uint32_t seed)
{
    CRng rng(seed);
    std::vector<Path> lumps;
    // Wider cushions get more lumps: a radius of 16 gives 4 and a radius of 12 gives 3. The
    // minimum of three also keeps count - 1 above zero in the spacing below.
    const int count = std::max(3, static_cast<int>(rx / 3.5f));
    for (int i = 0; i < count; ++i) {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.5f;
        const float r = ry * rng.Range(0.75f, 1.2f);
        // Lump centres are spread from one radius inside the left end to one radius inside the
        // right, so the outer lumps end near the cushion's edge instead of half a lump beyond it.
        const float x = cx - rx + r + t * (2.0f * rx - 2.0f * r) + rng.Range(-1.0f, 1.0f);
        // The last term lowers lumps towards the ends, by up to 0.3 of ry, which gives the cushion
        // its domed top.
        const float y = cy + rng.Range(-ry * 0.35f, ry * 0.25f) + (std::fabs(t - 0.5f) * ry * 0.6f);
        lumps.push_back(Ellipse(x, y, r * rng.Range(1.0f, 1.4f), r));
    }
    CCoverage area = NewCoverage();
    for (const Path& lump : lumps)
        FillPolygon(area, lump);
    // The ink disc: each lump grown by a pen's width.
    CCoverage ink = NewCoverage();
    for (const Path& lump : lumps) {
        // The mean of the points serves as the centre. That suits an ellipse with evenly spread
        // points, but would not suit an arbitrary outline.
        Pt centre{0, 0};
        for (const Pt& p : lump) {
            centre.x += p.x / static_cast<float>(lump.size());
            centre.y += p.y / static_cast<float>(lump.size());
        }
        Path grown = lump;
        for (Pt& p : grown) {
            // Each point moves outwards by a fixed 1.1 pixels rather than by a factor, so big and
            // small lumps get the same line width. The distance d must not be zero, which holds as
            // long as a lump has a radius.
            const float dx = p.x - centre.x, dy = p.y - centre.y, d = std::hypot(dx, dy);
            p.x += dx / d * 1.1f;
            p.y += dy / d * 1.1f;
        }
        FillPolygon(ink, grown);
    }
    // The ink goes down before the moss. The moss then covers the inside and leaves a dark border
    // round the joined shape, with no lines where lumps overlap.
    canvas.Paint(ink, Hex(kInk), 0.9f);
    canvas.PaintShaded(area, [&](int x, int y) {
        // Runs from 0 at the top of the cushion to 1 near its foot, a span of 2.4 times ry, and
        // moves the colour from light to dark moss.
        const float top = Clamp01((static_cast<float>(y) - (cy - ry * 1.3f)) / (2.4f * ry));
        const float n = Fbm2(static_cast<float>(x) / 2.0f, static_cast<float>(y) / 2.0f, seed, 2);
        // About 0.93 at the left end and 0.27 at the right, so the dark colour sets in sooner on
        // the side away from the light.
        const float lit = Clamp01(0.6f - (static_cast<float>(x) - cx) / (rx * 3.0f));
        return Mix(Mix(Hex(kMossLight), Hex(kMossDark), top * (1.2f - lit * 0.5f)), Hex(kMoss), n * 0.5f);
    });
    CCoverage dots = NewCoverage();
    // The number of dots follows the area: a cushion of 16 by 5 gets 40. The positions cover a box
    // around the cushion, so the clipping below is needed to drop those that miss the moss.
    for (int i = 0; i < static_cast<int>(rx * ry * 0.5f); ++i) {
        const Pt p{cx + rng.Range(-rx, rx), cy + rng.Range(-ry * 1.3f, ry * 1.3f)};
        StrokeLine(dots, p, {p.x + 0.4f, p.y - 0.6f}, Pen(rng.Range(0.5f, 0.9f), seed + static_cast<std::uint32_t>(i)));
    }
    dots.Intersect(area);
    canvas.Paint(dots, Hex(kMossDark), 0.55f);
}

// A bracket fungus growing out of the trunk's left side: a half disc with growth bands.
void DrawBracketFungus(CCanvas& canvas, float rootX, float y, float reach, float thick, std::uint32_t seed)
{
    // A nearly flat top, a rounded outer lip, a shallow underside; inked only where it
    // stands free of the trunk.
    const float t = thick;
    // This is an open path: it starts inside the trunk, goes out over the top, round the lip and
    // back along the underside. Since only this edge is inked later, no line appears where the
    // fungus joins the bark.
    const Path edge = Wobble(Smooth({{rootX + 2.0f, y - 0.55f * t}, {rootX - reach * 0.45f, y - 0.5f * t}, {rootX - reach * 0.85f, y - 0.38f * t},
                                     {rootX - reach, y - 0.08f * t}, {rootX - reach * 0.85f, y + 0.2f * t}, {rootX - reach * 0.35f, y + 0.26f * t},
                                     {rootX + 2.0f, y + 0.2f * t}},
                                    false, 6),
                             0.4f, 10.0f, seed, false);
    Path shelf = edge;
    // One more point inside the trunk closes the shape for filling. It is added to a copy so that
    // it does not become part of the inked edge.
    shelf.push_back({rootX + 4.0f, y});
    canvas.PaintShaded(Fill(shelf), [&](int x, int py) {
        // 0 at the trunk and 1 at the lip. It drives both the colour, squared below so that the
        // brown holds longer near the root, and the growth bands, of which a factor of 14 gives a
        // little over two.
        const float out = Clamp01((rootX - static_cast<float>(x)) / reach);
        // Stays 0 above y and reaches 1 a quarter of the thickness below it, so for a thickness of
        // 19 the pale underside comes in over 4.75 pixels.
        const float under = Clamp01((static_cast<float>(py) - y) / (0.25f * t));
        const float band = 0.5f + 0.5f * std::sin(out * 14.0f);
        const Rgb top = Mix(Hex(0x7A5234), Hex(0xE2C08A), out * out);
        return Scale(Mix(top, Hex(0xF0E0C0), under * 0.8f), 0.92f + 0.1f * band);
    });
    Ink(canvas, edge, false, 1.4f, seed + 8, 1.0f, kInk, 0.7f);
}

// ---- the title sign -------------------------------------------------------------

void DrawStake(CCanvas& canvas, float x, float top, float bottom, std::uint32_t seed)
{
    const Path stake = Wobbly(RoundRect(x - 3.0f, top, x + 3.0f, bottom, 1.5f), 0.5f, seed);
    // The stake is split into a light left half and a darker right half at its centre line, enough
    // to make a six pixel wide post look round.
    canvas.PaintShaded(Fill(stake), [&](int px, int) { return px < x ? Hex(kSignWoodLight) : Hex(kSignWood); });
    Ink(canvas, stake, true, 1.3f, seed + 1);
}

void DrawTitleSign(CCanvas& canvas, const CCoverage& trunk)
{
    const Path board = Wobbly(RoundRect(174.0f, 5.0f, 357.0f, 33.0f, 5.0f), 0.7f, 301);
    // The shadow comes before the board's own fill, which then covers the part of it that lies
    // beneath the board.
    DropShadow(canvas, board, trunk, 0.3f);
    canvas.PaintShaded(Fill(board), [](int x, int y) {
        // Here x is stretched and y squeezed, the reverse of the bark, so the grain runs along the
        // board.
        const float grain = Fbm2(static_cast<float>(x) / 30.0f, static_cast<float>(y) / 1.4f, 33, 3);
        const float lit = Clamp01(1.0f - (static_cast<float>(y) - 5.0f) / 40.0f - (static_cast<float>(x) - 174.0f) / 900.0f);
        return Scale(Mix(Hex(kSignWood), Hex(kSignWoodLight), lit * 0.7f), 0.85f + 0.3f * grain);
    });
    Ink(canvas, Wobbly(RoundRect(179.0f, 9.5f, 352.0f, 28.5f, 3.0f), 0.4f, 302), true, 0.8f, 303, 0.55f, kHeartwood);
    Ink(canvas, board, true, 2.0f, 304);
    for (float x : {182.0f, 349.0f}) {
        const Path nail = Ellipse(x, 19.0f, 1.8f, 1.8f);
        canvas.Paint(Fill(nail), Hex(kStone));
        Ink(canvas, nail, true, 0.8f, static_cast<std::uint32_t>(x));
    }
}

// ---- the plank of buttons on its branch ------------------------------------------

void DrawBranch(CCanvas& canvas)
{
    // The left end lies within the stump's outline. RenderSkin draws the branch before the trunk,
    // which then covers that end so the branch seems to grow out from behind.
    const Path branch = Wobbly(Smooth({{436, 66}, {470, 60}, {500, 55}, {520, 49}, {526, 53}, {522, 60}, {500, 68}, {470, 74}, {436, 82}}, true, 6), 0.6f, 401);
    // At these x positions BarkColour has no side light left, so the split at y = 62 supplies the
    // lit upper and the shaded lower side.
    canvas.PaintShaded(Fill(branch), [](int x, int y) { return Scale(BarkColour(x, y), y < 62 ? 1.05f : 0.85f); });
    Ink(canvas, branch, true, 1.6f, 402);
    // A twig with two leaves reaching up past the plank's corner.
    Ink(canvas, Smooth({{510, 56}, {514, 44}, {512, 34}}, false), false, 1.8f, 403, 1.0f, kInk, 0.6f);
    for (const auto& leaf : {Leaf(517.0f, 30.0f, 16.0f, 8.0f, -60.0f), Leaf(521.0f, 44.0f, 14.0f, 7.0f, 20.0f)}) {
        const CCoverage area = Fill(leaf);
        canvas.PaintShaded(area, [](int x, int y) {
            return Mix(Hex(kMossLight), Hex(kMossDark), Clamp01((static_cast<float>(x) - 508.0f) / 20.0f + (static_cast<float>(y) - 25.0f) / 60.0f));
        });
        Ink(canvas, leaf, true, 1.1f, 404);
    }
    Ink(canvas, Path{{511, 36}, {522, 24}}, false, 0.7f, 405, 0.7f, kMossDark, 0.8f);
}

void DrawButtonIcon(CCanvas& canvas, int index, float cx, float cy, Rgb colour)
{
    // The parts of an icon are collected in one coverage and painted once in one colour. They are
    // placed around cx and cy, within about 3.5 pixels each way.
    CCoverage icon = NewCoverage();
    // The tip may lie on either side of the base, so the same helper points left in case 0 and
    // right in cases 1 and 4.
    auto triangle = [&](float tipX, float baseX) { FillPolygon(icon, {{baseX, cy - 3.5f}, {tipX, cy}, {baseX, cy + 3.5f}}); };
    auto bar = [&](float x0, float x1, float y0, float y1) { FillPolygon(icon, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); };
    // The index is the position in skin::kButtons, as passed on by DrawButton, so reordering that
    // table means reordering these cases. DrawPlank draws indexes 0 to 6, and 6 takes the default.
    switch (index) {
    case 0: bar(cx - 3.5f, cx - 2.0f, cy - 3.5f, cy + 3.5f); triangle(cx - 2.0f, cx + 3.5f); break;
    case 1: triangle(cx + 3.5f, cx - 2.5f); break;
    case 2: bar(cx - 3.0f, cx - 1.0f, cy - 3.5f, cy + 3.5f); bar(cx + 1.0f, cx + 3.0f, cy - 3.5f, cy + 3.5f); break;
    case 3: bar(cx - 3.0f, cx + 3.0f, cy - 3.0f, cy + 3.0f); break;
    case 4: triangle(cx + 2.0f, cx - 3.5f); bar(cx + 2.0f, cx + 3.5f, cy - 3.5f, cy + 3.5f); break;
    case 5:
        StrokeLine(icon, {cx - 3.0f, cy - 3.0f}, {cx + 3.0f, cy + 3.0f}, Pen(1.7f, 501, 0.3f, 0.1f));
        StrokeLine(icon, {cx + 3.0f, cy - 3.0f}, {cx - 3.0f, cy + 3.0f}, Pen(1.7f, 502, 0.3f, 0.1f));
        break;
    default: bar(cx - 3.5f, cx + 3.5f, cy + 1.5f, cy + 3.2f); break;
    }
    canvas.Paint(icon, colour);
}

void DrawButton(CCanvas& canvas, int index, ButtonLook look)
{
    // Only the left and top of the box are used; the size of 15 by 13 is fixed here. A change of
    // button size in the layout must be repeated in this method, including the icon's centre at
    // 7.5 and 6.5.
    const skin::CBox& b = skin::kButtons[index];
    const float l = static_cast<float>(b.left), t = static_cast<float>(b.top);
    const float r = static_cast<float>(b.left + 15), bt = static_cast<float>(b.top + 13);
    // The body is inset by 0.7 to leave room for its ink line. The seed depends on the index and
    // not on the look, so a button keeps the same outline when it is lit or pressed.
    const Path body = Wobble(RoundRect(l + 0.7f, t + 0.7f, r - 0.7f, bt - 0.7f, 4.0f), 0.35f, 9.0f, 510u + static_cast<std::uint32_t>(index), true);
    const Rgb face = Hex(look == ButtonLook::Lit ? kButtonLit : look == ButtonLook::Pressed ? kButtonPressed : kButton);
    canvas.PaintShaded(Fill(body), [&](int x, int y) {
        // Raised buttons are lit at the top left; pressed ones are hollows, lit at the bottom right.
        float k = ((static_cast<float>(x) - l) / 15.0f + (static_cast<float>(y) - t) / 13.0f) * 0.5f;
        if (look == ButtonLook::Pressed)
            k = 1.0f - k;
        // k runs from 0 at the upper left corner to 1 at the lower right, and the other way round
        // for a pressed button, so one mix serves both raised and sunken faces.
        return Mix(Scale(face, 1.08f), Scale(face, 0.78f), k);
    });
    if (look == ButtonLook::Lit) {
        const Path glint = Ellipse(l + 5.0f, t + 4.0f, 3.0f, 1.6f);
        canvas.Paint(Fill(glint), Hex(kAmberHot), 0.8f);
    }
    // A pressed icon moves down by one pixel with its button, and the heavier outline below adds
    // to the sunken look.
    const float dy = look == ButtonLook::Pressed ? 1.0f : 0.0f;
    const Rgb iconColour = look == ButtonLook::Lit ? Hex(kRedDark) : Hex(kInk);
    DrawButtonIcon(canvas, index, l + 7.5f, t + 6.5f + dy, iconColour);
    Ink(canvas, body, true, look == ButtonLook::Pressed ? 1.6f : 1.2f, 520u + static_cast<std::uint32_t>(index));
}

// The look applies to all seven buttons at once. A picture that shows one button pressed has to be
// put together from two renderings.
void DrawPlank(CCanvas& canvas, const CCoverage& trunk, ButtonLook look)
{
    const Path plank = Wobbly(RoundRect(352.0f, 55.0f, 504.0f, 107.0f, 4.0f), 0.7f, 601);
    DropShadow(canvas, plank, trunk, 0.35f);
    canvas.PaintShaded(Fill(plank), [](int x, int y) {
        const float grain = Fbm2(static_cast<float>(x) / 26.0f, static_cast<float>(y) / 1.3f, 61, 3);
        const float lit = Clamp01(1.0f - (static_cast<float>(y) - 55.0f) / 80.0f - (static_cast<float>(x) - 352.0f) / 500.0f);
        // The mix starts at 0.45, so even the plank's dimmest corner keeps nearly half of the
        // lighter colour.
        return Scale(Mix(Hex(kPlankDark), Hex(kPlank), 0.45f + lit * 0.55f), 0.88f + 0.22f * grain);
    });
    CRng rng(602);
    CCoverage grain = NewCoverage();
    for (int i = 0; i < 14; ++i) {
        const float y = rng.Range(58.0f, 104.0f);
        // A grain line is 60 pixels long, so starting at 440 at the latest it ends at 500, before
        // the plank's right edge at 504. That is why these strokes need no clipping.
        const float x0 = rng.Range(354.0f, 440.0f);
        StrokePath(grain, Smooth({{x0, y}, {x0 + 30.0f, y + rng.Range(-1.5f, 1.5f)}, {x0 + 60.0f, y + rng.Range(-1.5f, 1.5f)}}, false),
                   Pen(0.7f, 603u + static_cast<std::uint32_t>(i), 1.0f, 0.2f), false);
    }
    canvas.Paint(grain, Hex(kPlankDark), 0.6f);
    // A carved divider between the transport buttons and the window's own two.
    Ink(canvas, Path{{462.0f, 63.0f}, {461.5f, 80.0f}, {462.5f, 99.0f}}, false, 1.2f, 604, 0.7f, kPlankDark, 0.8f);
    // A thin pale line just right of the dark one reads as the lit far edge of the cut.
    Ink(canvas, Path{{463.4f, 64.0f}, {463.0f, 98.0f}}, false, 0.7f, 605, 0.6f, kCream, 0.8f);
    Ink(canvas, plank, true, 1.9f, 606);
    for (const Pt& p : {Pt{357, 60}, Pt{499, 60}, Pt{357, 102}, Pt{499, 102}}) {
        const Path nail = Ellipse(p.x, p.y, 1.6f, 1.6f);
        canvas.Paint(Fill(nail), Hex(kStoneDark));
        Ink(canvas, nail, true, 0.7f, 607);
    }
    for (int i = 0; i < 7; ++i)
        DrawButton(canvas, i, look);
}

// ---- the firefly lantern: the level meter -----------------------------------------

constexpr float kTubeTop = skin::METER_TOP + 1.2f, kTubeBottom = skin::METER_TOP + skin::METER_HEIGHT - 1.2f;

// Two tubes, each 9.6 wide, with a gap of 2.4 between them that holds the middle scale marks.
// DrawLantern repeats the offsets 1.2 and 13.2 for its shading, so both places must change
// together.
Path Tube(int which)
{
    const float left = skin::METER_LEFT + (which == 0 ? 1.2f : 13.2f);
    return RoundRect(left, kTubeTop, left + 9.6f, kTubeBottom, 3.5f);
}

// The flag changes only what fills the tubes and how strong their reflection is. Outlines, wood
// and marks use the same seeds either way, so the full and the empty meter line up exactly.
void DrawLantern(CCanvas& canvas, const CCoverage& trunk, bool full)
{
    Ink(canvas, Path{{470.0f, 107.0f}, {469.5f, 113.0f}}, false, 1.2f, 701);
    const Path roof = Wobbly(Smooth({{443, 127}, {456, 116}, {469, 110}, {482, 116}, {495, 127}, {469, 129}}, true, 5), 0.4f, 702);
    const Path body = Wobbly(RoundRect(448.0f, 125.0f, 490.0f, 205.0f, 3.0f), 0.5f, 703);
    const Path base = Wobbly(RoundRect(445.0f, 202.0f, 493.0f, 212.0f, 3.0f), 0.5f, 704);
    // The shadows of all parts are laid down before any part is painted, so that none of them
    // darkens a neighbouring part of the lantern.
    for (const Path* part : {&body, &base, &roof})
        DropShadow(canvas, *part, trunk, 0.3f);
    auto wood = [](int x, int y) {
        const float grain = Fbm2(static_cast<float>(x) / 1.5f, static_cast<float>(y) / 18.0f, 71, 2);
        return Scale(Mix(Hex(kSignWoodLight), Hex(kSignWood), Clamp01((static_cast<float>(x) - 448.0f) / 42.0f)), 0.85f + 0.3f * grain);
    };
    canvas.PaintShaded(Fill(body), wood);
    Ink(canvas, body, true, 1.6f, 705);
    // Scale marks between and beside the tubes; drawn the same whatever the level.
    CCoverage ticks = NewCoverage();
    for (int i = 0; i <= 8; ++i) {
        // Nine marks at equal distances, counted from the bottom upwards and kept 2 pixels clear
        // of both ends of the tubes. Numbers 0, 4 and 8 get the wider stroke on the outer scale.
        const float y = kTubeBottom - 2.0f - static_cast<float>(i) * (kTubeBottom - kTubeTop - 4.0f) / 8.0f;
        StrokeLine(ticks, {static_cast<float>(skin::METER_LEFT) + 11.2f, y}, {static_cast<float>(skin::METER_LEFT) + 12.8f, y}, Pen(0.7f, 706u + static_cast<std::uint32_t>(i)));
        StrokeLine(ticks, {451.0f, y}, {455.0f, y}, Pen(i % 4 == 0 ? 1.0f : 0.6f, 720u + static_cast<std::uint32_t>(i)));
    }
    canvas.Paint(ticks, Hex(kHeartwood), 0.8f);
    for (int which = 0; which < 2; ++which) {
        const Path tube = Tube(which);
        const float left = static_cast<float>(skin::METER_LEFT) + (which == 0 ? 1.2f : 13.2f);
        if (full) {
            canvas.PaintShaded(Fill(tube), [&](int x, int y) {
                // 0 on the tube's axis and 1 at its wall. The added half takes the centre of the
                // pixel, without which the glow would sit slightly off the axis.
                const float across = std::fabs((static_cast<float>(x) + 0.5f - left - 4.8f) / 4.8f);
                const float down = (static_cast<float>(y) - kTubeTop) / (kTubeBottom - kTubeTop);
                const Rgb body = Mix(Hex(kAmber), Hex(kAmberDeep), down * 0.7f + across * 0.4f);
                // The hot core is confined to the inner 0.7 of the half width and weakens
                // downwards: on the axis it is 0.7 at the top and 0.28 at the bottom.
                return Mix(body, Hex(kAmberHot), Clamp01(0.7f - across) * (1.0f - down * 0.6f));
            });
            // A generator for each tube gives the two different sparks, and leaves the rest of the
            // drawing unaffected by how many are drawn.
            CRng rng(730u + static_cast<std::uint32_t>(which));
            CCoverage sparks = NewCoverage();
            for (int i = 0; i < 9; ++i) {
                const Pt p{left + rng.Range(2.5f, 7.0f), rng.Range(kTubeTop + 4.0f, kTubeBottom - 4.0f)};
                FillPolygon(sparks, Ellipse(p.x, p.y, 0.9f, 0.9f));
            }
            canvas.Paint(sparks, Hex(0xFFFFF0), 0.9f);
        } else {
            canvas.PaintShaded(Fill(tube), [&](int x, int y) {
                const float across = (static_cast<float>(x) + 0.5f - left) / 9.6f;
                return Mix(Hex(kGlass), Scale(Hex(kGlass), 0.7f), across + 0.1f * Fbm2(static_cast<float>(x), static_cast<float>(y) / 8.0f, 74, 2));
            });
        }
        // The glass's reflection, on the side facing the light.
        Ink(canvas, Path{{left + 2.6f, kTubeTop + 5.0f}, {left + 2.6f, kTubeBottom - 9.0f}}, false, 1.0f, 740u + static_cast<std::uint32_t>(which), full ? 0.55f : 0.35f, kCream, 0.9f);
        Ink(canvas, tube, true, 1.2f, 745u + static_cast<std::uint32_t>(which));
    }
    // The base and roof are painted after the body and tubes because they overlap the body's ends:
    // the base starts at 202 while the body runs to 205.
    canvas.PaintShaded(Fill(base), wood);
    Ink(canvas, base, true, 1.6f, 750);
    canvas.PaintShaded(Fill(roof), [](int x, int y) {
        return Mix(Hex(kRed), Hex(kRedDark), Clamp01((static_cast<float>(x) - 445.0f) / 50.0f + (static_cast<float>(y) - 110.0f) / 40.0f));
    });
    Ink(canvas, roof, true, 1.7f, 751);
    const Path ring = Ellipse(469.5f, 108.0f, 2.2f, 2.2f);
    Ink(canvas, ring, true, 1.0f, 752);
}

// ---- the root with the volume groove, the pebble, mushrooms and grass ---------------

void DrawRoot(CCanvas& canvas)
{
    // The root runs out along the slider and dives into the ground behind the pebble.
    const Path root = Wobbly(Smooth({{430, 284}, {470, 290}, {505, 294}, {520, 299}, {527, 309}, {525, 320}, {519, 332},
                                      {507, 330}, {503, 319}, {486, 316}, {458, 322}, {432, 330}}, true, 6), 0.6f, 801);
    // Shifting x by 140 borrows bark colours from nearer the middle of the trunk. Unshifted, the
    // root would lie beyond the point where the side light fades and come out dark along its
    // length.
    canvas.PaintShaded(Fill(root), [](int x, int y) { return Scale(BarkColour(x - 140, y), y < 304 ? 1.08f : 0.8f); });
    Ink(canvas, root, true, 1.8f, 802);
    const skin::CBox& s = skin::kVolumeSlider;
    // Only the left and right ends follow the slider's box. The heights, like the root around
    // them, are fixed, so moving the slider up or down in the layout needs new numbers here.
    const Path groove = Wobbly(RoundRect(static_cast<float>(s.left) + 1.0f, 301.5f, static_cast<float>(s.right) - 1.0f, 306.5f, 2.2f), 0.25f, 803);
    canvas.PaintShaded(Fill(groove), [](int, int y) { return Mix(Hex(kHollow), Hex(kBarkDark), Clamp01((static_cast<float>(y) - 301.0f) / 6.0f)); });
    Ink(canvas, Path{{443.0f, 307.8f}, {499.0f, 307.6f}}, false, 0.8f, 804, 0.6f, kHeartwood, 0.7f);
    Ink(canvas, groove, true, 1.0f, 805);
}

// Drawn after the root, whose lower end the pebble is meant to hide.
void DrawPebble(CCanvas& canvas)
{
    const Path pebble = Wobbly(Ellipse(507.0f, 338.5f, 18.5f, 12.0f), 0.7f, 901);
    const CCoverage area = Fill(pebble);
    canvas.PaintShaded(area, [](int x, int y) {
        // Goes from 0 at the upper left to 1 at the lower right. It is squared in the mix, so
        // halfway across only a quarter of the dark colour is in and the pale top stays large.
        const float k = Clamp01(((static_cast<float>(x) - 489.0f) / 37.0f + (static_cast<float>(y) - 326.0f) / 25.0f) * 0.5f);
        return Scale(Mix(Hex(0xE2E4CC), Hex(kStoneDark), k * k), 0.94f + 0.1f * Fbm2(static_cast<float>(x) / 2.0f, static_cast<float>(y) / 2.0f, 91, 2));
    });
    CCoverage shadow = NewCoverage();
    FillPolygon(shadow, Ellipse(511.0f, 345.0f, 15.0f, 6.0f));
    // The shaded patch reaches past the pebble's edge, so it is cut to the stone before it limits
    // the hatching.
    shadow.Intersect(area);
    CCoverage hatch = NewCoverage();
    Hatch(hatch, shadow, 60.0f, 2.6f, 0.6f, 902);
    canvas.Paint(hatch, Hex(kInk), 0.3f);
    Ink(canvas, pebble, true, 1.6f, 903);
}

void DrawMushroom(CCanvas& canvas, float cx, float capY, float capRx, float capRy, float stemBottom, std::uint32_t seed)
{
    // The stem reaches up to capY and is drawn first, so the cap, which hangs to 2.5 pixels below
    // capY, hides its upper end.
    const Path stem = Wobbly(Smooth({{cx - capRx * 0.3f, capY}, {cx - capRx * 0.38f, stemBottom}, {cx + capRx * 0.38f, stemBottom}, {cx + capRx * 0.3f, capY}}, true, 5), 0.4f, seed);
    canvas.PaintShaded(Fill(stem), [&](int x, int) { return Mix(Hex(kCream), Hex(kParchmentShade), Clamp01((static_cast<float>(x) - cx + 2.0f) / (capRx * 0.5f))); });
    Ink(canvas, stem, true, 1.2f, seed + 1);
    Path cap;
    // Half an ellipse from the left end over the top to the right: y grows downwards, so
    // subtracting the sine lifts the middle. The two points added after it close the underside
    // with a narrower, nearly flat base.
    for (int i = 0; i <= 20; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 20.0f;
        cap.push_back({cx - capRx * std::cos(a), capY + 1.0f - capRy * std::sin(a)});
    }
    cap.push_back({cx + capRx * 0.6f, capY + 2.5f});
    cap.push_back({cx - capRx * 0.6f, capY + 2.5f});
    cap = Wobbly(cap, 0.5f, seed + 2);
    canvas.PaintShaded(Fill(cap), [&](int x, int y) {
        return Mix(Hex(0xD65A45), Hex(kRedDark), Clamp01((static_cast<float>(x) - cx + capRx * 0.5f) / (capRx * 1.6f) + (static_cast<float>(y) - capY + capRy) / (capRy * 3.0f)));
    });
    CRng rng(seed + 3);
    // The angles stop short of both ends of the arc and the spots sit well inside the cap's radii,
    // so they need no clipping.
    for (int i = 0; i < 4; ++i) {
        const float a = rng.Range(0.5f, 2.6f);
        const Pt p{cx - capRx * 0.65f * std::cos(a), capY - capRy * 0.55f * std::sin(a)};
        canvas.Paint(Fill(Ellipse(p.x, p.y, capRx * 0.14f, capRy * 0.16f)), Hex(kCream), 0.95f);
    }
    Ink(canvas, cap, true, 1.4f, seed + 4);
}

void DrawGrass(CCanvas& canvas)
{
    CRng rng(1001);
    // Blades are sorted into two coverages, every third one light, and the light ones are painted
    // last so that they stand in front. Of the 70 blades 24 are light.
    CCoverage dark = NewCoverage(), light = NewCoverage();
    for (int i = 0; i < 70; ++i) {
        const float x = rng.Range(40.0f, 482.0f);
        const float h = rng.Range(4.0f, 11.0f);
        const float lean = rng.Range(-3.0f, 3.0f);
        // Each blade rises from y = 356 and bends: at half height it has made 0.4 of its sideways
        // lean, the rest above that. Full taper brings it to a point.
        StrokePath(i % 3 == 0 ? light : dark, Smooth({{x, 356.0f}, {x + lean * 0.4f, 356.0f - h * 0.5f}, {x + lean, 356.0f - h}}, false),
                   Pen(rng.Range(1.0f, 1.6f), 1002u + static_cast<std::uint32_t>(i), 1.0f, 0.2f), false);
    }
    canvas.Paint(dark, Hex(kMossDark));
    canvas.Paint(light, Hex(kMoss));
}

// ---- the time tag, the scroller slot ---------------------------------------------

void DrawTimeTag(CCanvas& canvas, const CCoverage& trunk)
{
    const Path tag = Wobbly(RoundRect(253.0f, 71.0f, 319.0f, 90.0f, 3.0f), 0.6f, 1101);
    DropShadow(canvas, tag, trunk, 0.3f);
    canvas.PaintShaded(Fill(tag), [](int x, int y) {
        // 0 at the upper left corner and 1 at the lower right, each axis divided by the tag's own
        // size so that width and height count equally.
        const float k = Clamp01(((static_cast<float>(x) - 253.0f) / 66.0f + (static_cast<float>(y) - 71.0f) / 19.0f) * 0.5f);
        return Scale(Mix(Hex(kParchment), Hex(kParchmentShade), k), 0.95f + 0.08f * Fbm2(static_cast<float>(x) / 3.0f, static_cast<float>(y) / 3.0f, 1102, 2));
    });
    Ink(canvas, tag, true, 1.4f, 1103);
    const Path pin = Ellipse(256.5f, 74.5f, 1.7f, 1.7f);
    canvas.Paint(Fill(pin), Hex(kRed));
    Ink(canvas, pin, true, 0.7f, 1104);
}

void DrawScrollerSlot(CCanvas& canvas)
{
    const Path slot = Wobbly(RoundRect(90.0f, 315.0f, 424.0f, 347.0f, 7.0f), 0.7f, 1201);
    canvas.PaintShaded(Fill(slot), [](int x, int y) {
        // The slot is darkest under its upper lip. Squaring k in the mix keeps the upper half dark
        // and brings the lighter colour in mostly near the bottom.
        const float k = Clamp01((static_cast<float>(y) - 315.0f) / 32.0f);
        return Scale(Mix(Scale(Hex(kSlot), 0.7f), Hex(kSlotLight), k * k), 0.92f + 0.12f * Fbm2(static_cast<float>(x) / 3.0f, static_cast<float>(y) / 3.0f, 1202, 2));
    });
    // The carved edge: shadow under the top lip, light on the bottom lip.
    Ink(canvas, Wobble(Path{{97, 318.5f}, {417, 318.5f}}, 0.3f, 20.0f, 1203, false), false, 1.6f, 1204, 0.7f, kInk, 0.8f);
    Ink(canvas, Wobble(Path{{98, 344.6f}, {416, 344.6f}}, 0.3f, 20.0f, 1205, false), false, 1.0f, 1206, 0.45f, kHeartwood, 0.9f);
    Ink(canvas, slot, true, 2.0f, 1207);
}

// ---- the hedgehog --------------------------------------------------------------

Path HogBody() { return Wobbly(Ellipse(kHogCx, kHogCy, kHogRx, kHogRy), 0.5f, 1301); }
// Shared by DrawHedgehog and HedgehogOverHole, as is HogBody, so that the cut in the mask follows
// the paws as drawn.
Path HogPaw(int which) { return Ellipse(kHogCx + (which == 0 ? -8.5f : 8.5f), 113.5f, 3.3f, 2.4f); }

void DrawHedgehog(CCanvas& canvas, bool eyesClosed)
{
    // Only the quills draw from this generator, and the eyes do not touch it, so the open-eyed and
    // the closed-eyed hedgehog differ in nothing but the eyes.
    CRng rng(1302);
    // Quills fan out from behind the face: dark shafts, then pale banded tips.
    CCoverage quills = NewCoverage(), tips = NewCoverage();
    for (int i = 0; i < 46; ++i) {
        // Angles run from just past pi to just short of two pi. With y growing downwards that is
        // the upper half, so the quills fan from the left over the top to the right and none point
        // down.
        const float a = 3.14159265f * (1.02f + 0.96f * static_cast<float>(i) / 45.0f) + rng.Range(-0.05f, 0.05f);
        const float reach = rng.Range(1.3f, 1.6f);
        // Quills start at 0.55 of the body's radii, well inside it. The body is painted over them
        // later, so just their outer ends show.
        const Pt root{kHogCx + kHogRx * 0.55f * std::cos(a), kHogCy + kHogRy * 0.55f * std::sin(a)};
        const Pt tip{kHogCx + kHogRx * reach * std::cos(a), kHogCy + kHogRy * reach * std::sin(a) - 1.0f};
        StrokeLine(quills, root, tip, Pen(rng.Range(2.6f, 3.3f), 1310u + static_cast<std::uint32_t>(i), 1.0f, 0.15f));
        // The pale tip covers the last 22 percent of the quill. Tips have a coverage of their own
        // and are painted after the shafts, so no neighbouring shaft hides them.
        const Pt band{root.x + (tip.x - root.x) * 0.78f, root.y + (tip.y - root.y) * 0.78f};
        StrokeLine(tips, band, tip, Pen(0.9f, 1410u + static_cast<std::uint32_t>(i), 1.0f, 0.1f));
    }
    canvas.Paint(quills, Hex(0x3A281B));
    canvas.Paint(tips, Hex(0xD8BF94), 0.85f);
    const Path body = HogBody();
    canvas.PaintShaded(Fill(body), [](int x, int y) {
        const float k = Clamp01(((static_cast<float>(x) - kHogCx) / kHogRx + (static_cast<float>(y) - kHogCy) / kHogRy) * 0.5f + 0.5f);
        return Mix(Hex(kQuill), Hex(kQuillDark), k);
    });
    CCoverage bristles = NewCoverage();
    for (int i = 0; i < 26; ++i) {
        const float a = 3.14159265f * (1.0f + static_cast<float>(i) / 25.0f);
        // Bristles start inside the body at 0.8 of its radii and run 3 pixels outwards, which
        // breaks up the coat's upper edge.
        const Pt p{kHogCx + kHogRx * 0.8f * std::cos(a), kHogCy + kHogRy * 0.8f * std::sin(a)};
        StrokeLine(bristles, p, {p.x + 3.0f * std::cos(a), p.y + 3.0f * std::sin(a)}, Pen(0.8f, 1360u + static_cast<std::uint32_t>(i), 1.0f, 0.1f));
    }
    canvas.Paint(bristles, Hex(kInk), 0.55f);
    Ink(canvas, body, true, 1.3f, 1370);

    // Horizontally the hedgehog follows EYES_LEFT, but the heights of face, cheeks, nose and paws
    // are fixed. Changing EYES_TOP would move the eyes alone.
    const Path face = Wobbly(Ellipse(kHogCx - 0.5f, 97.0f, 12.5f, 9.5f), 0.4f, 1371);
    canvas.PaintShaded(Fill(face), [](int x, int y) {
        const float k = Clamp01(((static_cast<float>(x) - kHogCx) / 13.0f + (static_cast<float>(y) - 97.0f) / 9.0f) * 0.5f + 0.3f);
        return Mix(Scale(Hex(kFace), 1.05f), Scale(Hex(kFace), 0.82f), k);
    });
    Ink(canvas, face, true, 0.9f, 1372, 0.8f);
    for (float x : {kHogCx - 8.5f, kHogCx + 8.0f})
        canvas.Paint(Fill(Ellipse(x, 100.0f, 2.2f, 1.3f)), Hex(kBlush), 0.55f);

    const float leftEye = static_cast<float>(skin::EYES_LEFT) + 3.5f, rightEye = static_cast<float>(skin::EYES_LEFT) + 9.5f;
    const float eyeY = static_cast<float>(skin::EYES_TOP) + 3.5f;
    for (float x : {leftEye, rightEye}) {
        if (eyesClosed) {
            // The middle point lies 1.5 pixels lower than the ends, so a closed eye is a shallow
            // curve that sags in the middle.
            Ink(canvas, Smooth({{x - 2.0f, eyeY - 0.2f}, {x, eyeY + 1.3f}, {x + 2.0f, eyeY - 0.2f}}, false), false, 1.1f, 1380u + static_cast<std::uint32_t>(x));
        } else {
            const Path eye = Ellipse(x, eyeY, 1.5f, 2.2f);
            canvas.Paint(Fill(eye), Hex(kInk));
            // The highlight sits up and to the left of the eye's centre, matching the direction of
            // the light.
            canvas.Paint(Fill(Ellipse(x - 0.5f, eyeY - 1.0f, 0.6f, 0.6f)), Hex(kCream), 0.95f);
        }
    }
    const Path nose = Ellipse(kHogCx, 100.3f, 1.8f, 1.3f);
    canvas.Paint(Fill(nose), Hex(kInk));
    Ink(canvas, Smooth({{kHogCx - 2.5f, 103.0f}, {kHogCx, 104.3f}, {kHogCx + 2.5f, 103.0f}}, false), false, 0.8f, 1390, 0.8f);

    for (int which = 0; which < 2; ++which) {
        const Path paw = HogPaw(which);
        canvas.Paint(Fill(paw), Hex(kFace));
        Ink(canvas, paw, true, 1.0f, 1391u + static_cast<std::uint32_t>(which));
    }
}

// Where the hedgehog covers the hole: cut out of the view's mask.
CCoverage HedgehogOverHole()
{
    // Only the body and paws count as cover; the quills are left out. The polygons merge by
    // maximum, so where a paw overlaps the body nothing is counted twice.
    CCoverage cover = Fill(HogBody());
    FillPolygon(cover, HogPaw(0));
    FillPolygon(cover, HogPaw(1));
    CCoverage grown = NewCoverage();
    // Grows the cover by one pixel by taking the largest value among each pixel and its eight
    // neighbours, which takes in the ink line that straddles the edge. The loops go beyond the old
    // bounds because pixels just outside gain coverage too. The result goes to a second coverage,
    // as growing in place would let the spread run on.
    for (int y = cover.MinY() - 2; y <= cover.MaxY() + 2; ++y)
        for (int x = cover.MinX() - 2; x <= cover.MaxX() + 2; ++x) {
            float v = 0.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    v = std::max(v, cover.Get(x + dx, y + dy));
            grown.Set(x, y, v);
        }
    return grown;
}

// ---- the hole ---------------------------------------------------------------------

void DrawHole(CCanvas& canvas)
{
    const Path outer = HoleOpening(kRimWidth);
    const Path opening = HoleOpening(0.0f);
    // The cut edge of the trunk's shell: pale heartwood, shaded on the upper left where
    // the overhang keeps the light off, with a ring or two of growth lines.
    canvas.PaintShaded(Fill(outer), [](int x, int y) {
        const float dx = (static_cast<float>(x) - kHoleCx) / kHoleRx, dy = (static_cast<float>(y) - kHoleCy) / kHoleRy;
        // On the upper left both dx and dy are negative, which pushes k up to 1 and gives the
        // darker bark. On the lower right it falls to 0, the pale heartwood.
        const float k = Clamp01(0.5f - (dx + dy) * 0.45f);
        return Scale(Mix(Hex(kHeartwood), Hex(kBarkMid), k), 0.92f + 0.14f * Fbm2(static_cast<float>(x) / 2.0f, static_cast<float>(y) / 2.0f, 1401, 2));
    });
    Ink(canvas, HoleOpening(kRimWidth * 0.55f), true, 0.6f, 1402, 0.45f, kBarkDark);
    // The rim above was filled as a solid shape, middle included. This flat fill covers the middle
    // and leaves the ring.
    canvas.Paint(Fill(opening), Hex(kHollow));
    Ink(canvas, outer, true, 1.8f, 1403);
    // This line is centred 1.3 pixels outside the opening and is 1.6 wide, so it lies mostly on
    // the rim, clear of the area that the view mask opens.
    Ink(canvas, HoleOpening(1.3f), true, 1.6f, 1404);
}

void PaperTexture(CCanvas& canvas)
{
    for (int y = 0; y < skin::SKIN_HEIGHT; ++y)
        for (int x = 0; x < skin::SKIN_WIDTH; ++x) {
            // Pixels that nothing was painted on have no drawn colour to texture and are passed
            // over.
            if (canvas.Alpha(x, y) <= 0.0f)
                continue;
            const float tooth = Fbm2(static_cast<float>(x) / 1.3f, static_cast<float>(y) / 1.3f, 1501, 2);
            // Finer across than along, which gives short horizontal fibres, while the tooth above
            // is even in both directions. The fibre noise is centred on zero, so it lightens as
            // well as darkens.
            const float fibre = Fbm2(static_cast<float>(x) / 9.0f, static_cast<float>(y) / 1.2f, 1502, 2);
            canvas.SetColour(x, y, Scale(canvas.Colour(x, y), 0.95f + 0.07f * tooth + 0.04f * (fibre - 0.5f)));
        }
}

} // namespace

// Paints from back to front, so the order of the calls decides what covers what. The seeds are
// constants: two renderings differ only where the state does, in the buttons, the lantern's tubes
// and the eyes.
CCanvas RenderSkin(const SkinState& state)
{
    CCanvas canvas(skin::SKIN_WIDTH, skin::SKIN_HEIGHT, Hex(kInk));

    // The stakes come before both the trunk and the board. The stump's top edge hides their feet
    // and the title sign hides their heads.
    DrawStake(canvas, 198.0f, 28.0f, 50.0f, 1601);
    DrawStake(canvas, 333.0f, 28.0f, 50.0f, 1602);
    DrawBranch(canvas);

    const Path stump = StumpOutline();
    // This coverage is kept for the rest of the drawing: it limits grain and hatching to the bark
    // and tells the sign, tag, plank and lantern where their shadows may fall.
    const CCoverage trunk = Fill(stump);
    canvas.PaintShaded(trunk, BarkColour);
    DrawGrain(canvas, trunk, 1603);
    DrawKnot(canvas, 128.0f, 96.0f, 3.5f, 1604);
    DrawKnot(canvas, 336.0f, 100.0f, 3.0f, 1605);
    DrawKnot(canvas, 81.0f, 276.0f, 4.0f, 1606);
    DrawKnot(canvas, 432.0f, 244.0f, 3.0f, 1607);
    ShadeTrunk(canvas, trunk);
    Ink(canvas, stump, true, 2.2f, 1608);

    // The moss is painted after the stump's outline, so the cushions lie over the ink line of the
    // top edge.
    DrawMoss(canvas, 92.0f, 45.0f, 16.0f, 5.0f, 1701);
    DrawMoss(canvas, 150.0f, 45.0f, 12.0f, 4.0f, 1702);
    DrawMoss(canvas, 392.0f, 45.0f, 15.0f, 5.0f, 1703);
    DrawBracketFungus(canvas, 69.0f, 168.0f, 19.0f, 19.0f, 1704);
    DrawBracketFungus(canvas, 68.0f, 186.0f, 13.0f, 13.0f, 1705);

    // From here on things are laid over the finished bark. The hole has to come before the
    // hedgehog, which sits across its upper rim.
    DrawHole(canvas);
    DrawScrollerSlot(canvas);
    DrawTitleSign(canvas, trunk);
    DrawTimeTag(canvas, trunk);
    DrawRoot(canvas);
    DrawPebble(canvas);
    DrawMushroom(canvas, 46.0f, 322.0f, 13.0f, 9.0f, 352.0f, 1801);
    DrawMushroom(canvas, 27.0f, 340.0f, 8.0f, 5.5f, 355.0f, 1802);
    DrawGrass(canvas);
    DrawPlank(canvas, trunk, state.buttons);
    DrawLantern(canvas, trunk, state.meterFull);
    DrawHedgehog(canvas, state.eyesClosed);
    // Must stay last, as it changes the colours already on the canvas: whatever was painted after
    // it would lack the paper grain.
    PaperTexture(canvas);
    return canvas;
}

CCanvas RenderHedgehog()
{
    // The canvas has the full size of the skin, so the hedgehog stands at the same coordinates as
    // in RenderSkin. Its eyes are open, and no paper texture is applied.
    CCanvas canvas(skin::SKIN_WIDTH, skin::SKIN_HEIGHT, Hex(kInk));
    DrawHedgehog(canvas, false);
    return canvas;
}

CArtBitmap CanvasToBitmap(const CCanvas& canvas)
{
    CArtBitmap bitmap = CArtBitmap::Rgb(canvas.Width(), canvas.Height(), kInk);
    // Rounds to the nearest step, so 0.5 becomes 128. Shading can scale a colour above 1, and
    // without the clamp such a value would spill into the neighbouring channel when the three are
    // packed.
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            // The bitmap holds no transparency, so a pixel is either taken whole or left in the
            // ink colour. WindowMaskFrom uses the same limit of 0.5, so the pixels inside the
            // window's shape are the ones that received a drawn colour.
            if (canvas.Alpha(x, y) < 0.5f)
                continue;
            const Rgb c = canvas.Colour(x, y);
            bitmap.SetPixel(x, y, channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b));
        }
    return bitmap;
}

CArtBitmap WindowMaskFrom(const CCanvas& canvas)
{
    // Starts all white and turns black where the drawing is at least half opaque, so soft edges
    // become a hard outline of whole pixels.
    CArtBitmap mask = CArtBitmap::Rgb(canvas.Width(), canvas.Height(), 0xFFFFFF);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.Alpha(x, y) >= 0.5f)
                mask.SetPixel(x, y, 0x000000);
    return mask;
}

CArtBitmap BuildViewMask()
{
    CCoverage opening = Fill(HoleOpening(0.0f));
    // Taking the hedgehog out leaves its pixels white like the area around the opening, so the
    // black part marks the hole minus the animal in front of it.
    opening.Subtract(HedgehogOverHole());
    CArtBitmap mask = CArtBitmap::Rgb(skin::VIEW_MASK_WIDTH, skin::VIEW_MASK_HEIGHT, 0xFFFFFF);
    // The mask has its own origin: its pixel (0, 0) is the skin's pixel (VIEW_LEFT, VIEW_TOP),
    // hence the offsets when reading the coverage, which is in skin coordinates.
    for (int y = 0; y < skin::VIEW_MASK_HEIGHT; ++y)
        for (int x = 0; x < skin::VIEW_MASK_WIDTH; ++x)
            if (opening.Get(x + skin::VIEW_LEFT, y + skin::VIEW_TOP) >= 0.5f)
                mask.SetPixel(x, y, 0x000000);
    return mask;
}

} // namespace artgen
