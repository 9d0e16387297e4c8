// Hand-drawn looking shapes: wobbly outlines, anti-aliased polygon fills, inked strokes
// of varying width, hatching.
#include "tools/artgen/Shapes.h"

#include "tools/artgen/Noise.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

// Builds outlines as lists of points and turns them into coverage masks that callers paint with
// colour. The path functions return new paths, so they can be chained: control points may be
// smoothed, wobbled, then filled or stroked. Resample underlies both wobbling and stroking,
// because evenly spaced points let noise follow distance along the line. Strokes become chains of
// capsules, and hatching is many short strokes clipped to a region. Variation comes from the seeds
// passed in, so equal arguments draw equal shapes. Coordinates are in pixels with y pointing down.
constexpr float kPi = 3.14159265f;

float Length(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

} // namespace

Path Ellipse(float cx, float cy, float rx, float ry)
{
    return SuperEllipse(cx, cy, rx, ry, 2.0f);
}

Path SuperEllipse(float cx, float cy, float rx, float ry, float exponent)
{
    // The point count grows with size but does not drop below 24: radii 10 and 8 give 36 points,
    // radii 2.4 and 2.2 give 24.
    const int n = std::max(24, static_cast<int>((rx + ry) * 2.0f));
    Path path;
    for (int i = 0; i < n; ++i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float c = std::cos(t), s = std::sin(t);
        // Exponent 2 gives k = 1, a plain ellipse; larger exponents push the outline toward its
        // bounding box. The power is taken of the absolute value and the sign restored afterwards,
        // since a negative base with a fractional power is NaN.
        const float k = 2.0f / exponent;
        path.push_back({cx + rx * std::copysign(std::pow(std::fabs(c), k), c), cy + ry * std::copysign(std::pow(std::fabs(s), k), s)});
    }
    return path;
}

Path RoundRect(float left, float top, float right, float bottom, float radius)
{
    Path path;
    // Corner centres run top right, top left, bottom left, bottom right, matching the quarter
    // turns of the angle below. The straight sides need no points of their own; they are the joins
    // between one arc's end and the next one's start. The radius should be at most half the
    // shorter side, or the arcs cross.
    const float cx[4] = {right - radius, left + radius, left + radius, right - radius};
    const float cy[4] = {top + radius, top + radius, bottom - radius, bottom - radius};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= 6; ++i) {
            const float t = (static_cast<float>(corner) + static_cast<float>(i) / 6.0f) * kPi * 0.5f;
            path.push_back({cx[corner] + radius * std::cos(t), cy[corner] - radius * std::sin(t)});
        }
    }
    return path;
}

// Runs a Catmull-Rom spline through the controls, so the curve passes through each of them rather
// than merely near. Fewer than three controls come back unchanged.
Path Smooth(const Path& controls, bool closed, int stepsPerSegment)
{
    const int n = static_cast<int>(controls.size());
    if (n < 3)
        return controls;
    auto at = [&](int i) {
        // The second modulo handles the index -1 asked for by the first segment: with n = 4 it
        // becomes 3. An open path repeats its end points instead.
        if (closed)
            return controls[static_cast<std::size_t>(((i % n) + n) % n)];
        return controls[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
    };
    Path path;
    // Each segment leaves out its end point, which the next one supplies. Four controls at 8 steps
    // give 32 points closed, or 25 open with the last control appended.
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const Pt p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        for (int s = 0; s < stepsPerSegment; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(stepsPerSegment);
            const float t2 = t * t, t3 = t2 * t;
            auto f = [&](float a, float b, float c, float d) {
                return 0.5f * (2.0f * b + (-a + c) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 + (-a + 3.0f * b - 3.0f * c + d) * t3);
            };
            path.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    if (!closed)
        path.push_back(controls.back());
    return path;
}

// Walks the path and emits a point every step pixels of length, starting with the first. The step
// must be positive, or the inner loop would not end. A closed result does not repeat its first
// point, so a caller that needs the closing segment must add it.
Path Resample(const Path& path, float step, bool closed)
{
    if (path.size() < 2)
        return path;
    Path src = path;
    if (closed)
        src.push_back(path.front());
    Path out{src.front()};
    // Distance walked since the last emitted point, kept across corners. With step 1.5 and a
    // segment of length 2, a point falls at 1.5 and 0.5 is carried, so the next segment's first
    // point lies 1.0 along it.
    float carried = 0.0f;
    for (std::size_t i = 1; i < src.size(); ++i) {
        const Pt a = src[i - 1], b = src[i];
        const float len = Length(a, b);
        float d = step - carried;
        while (d <= len) {
            const float t = d / len;
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            d += step;
        }
        carried = len - (d - step);
    }
    if (closed) {
        // Drops a last point that falls within half a step of the start, which would leave a very
        // short closing segment.
        if (out.size() > 1 && Length(out.back(), out.front()) < step * 0.5f)
            out.pop_back();
    } else if (Length(out.back(), src.back()) > 0.01f) {
        out.push_back(src.back());
    }
    return out;
}

Path Wobble(const Path& path, float amplitude, float wavelength, std::uint32_t seed, bool closed)
{
    // Displacement needs points close together, or long straight edges would stay straight between
    // their corners.
    const Path pts = Resample(path, 1.5f, closed);
    const std::size_t n = pts.size();
    if (n < 3)
        return pts;
    Path out;
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        // The neighbours on both sides give the local direction. A closed path wraps round; an
        // open one uses the end point itself, giving a one-sided direction there.
        const Pt prev = pts[i == 0 ? (closed ? n - 1 : 0) : i - 1];
        const Pt next = pts[i + 1 == n ? (closed ? 0 : n - 1) : i + 1];
        float nx = -(next.y - prev.y), ny = next.x - prev.x;
        const float len = std::hypot(nx, ny);
        // Coinciding neighbours have no direction; the normal stays zero and the point is not
        // moved.
        if (len > 0.0f) {
            nx /= len;
            ny /= len;
        }
        if (i > 0)
            s += Length(pts[i - 1], pts[i]);
        // Two octaves: the slow drift of the hand and a small tremor.
        const float d = amplitude * (0.75f * Noise1(s / wavelength, seed) + 0.25f * Noise1(s / (wavelength * 0.3f), seed + 17u));
        out.push_back({pts[i].x + nx * d, pts[i].y + ny * d});
    }
    if (closed) {
        // Close the seam smoothly: fade the last stretch of displacement toward the first.
        const std::size_t fade = std::min<std::size_t>(n / 4, 12);
        for (std::size_t k = 0; k < fade; ++k) {
            const float t = static_cast<float>(k + 1) / static_cast<float>(fade + 1);
            Pt& p = out[n - 1 - k];
            const Pt base = pts[n - 1 - k];
            const Pt first = out.front();
            const Pt firstBase = pts.front();
            p.x = p.x * (1.0f - t * 0.5f) + (base.x + (first.x - firstBase.x)) * t * 0.5f;
            p.y = p.y * (1.0f - t * 0.5f) + (base.y + (first.y - firstBase.y)) * t * 0.5f;
        }
    }
    return out;
}

Path Translate(const Path& path, float dx, float dy)
{
    Path out = path;
    for (Pt& p : out) {
        p.x += dx;
        p.y += dy;
    }
    return out;
}

// Scanline fill by the nonzero winding rule, so parts where an outline overlaps itself in the same
// direction stay filled. Vertical smoothing comes from five sample lines per pixel row, horizontal
// smoothing from the exact length covered in each pixel.
void FillPolygon(CCoverage& coverage, const Path& polygon)
{
    const std::size_t n = polygon.size();
    if (n < 3)
        return;
    float minY = polygon[0].y, maxY = polygon[0].y, minX = polygon[0].x, maxX = polygon[0].x;
    for (const Pt& p : polygon) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(coverage.Height() - 1, static_cast<int>(std::ceil(maxY)));
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(coverage.Width() - 1, static_cast<int>(std::ceil(maxX)));
    if (x1 < x0 || y1 < y0)
        return;
    constexpr int kSubRows = 5;
    std::vector<float> row(static_cast<std::size_t>(x1 - x0 + 2));
    struct Crossing {
        float x;
        int dir;
    };
    std::vector<Crossing> crossings;
    for (int y = y0; y <= y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int sub = 0; sub < kSubRows; ++sub) {
            const float sy = static_cast<float>(y) + (static_cast<float>(sub) + 0.5f) / kSubRows;
            crossings.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const Pt a = polygon[i], b = polygon[(i + 1) % n];
                // Counting a point on the sample line as above it makes a vertex shared by two
                // edges count consistently. Horizontal edges are skipped too, so the division
                // below cannot be by zero.
                if ((a.y <= sy) == (b.y <= sy))
                    continue;
                const float t = (sy - a.y) / (b.y - a.y);
                crossings.push_back({a.x + (b.x - a.x) * t, b.y > a.y ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                // After this step winding describes the span between this crossing and the next;
                // zero means outside the shape.
                winding += crossings[i].dir;
                if (winding == 0)
                    continue;
                const float xa = std::max(crossings[i].x, static_cast<float>(x0));
                const float xb = std::min(crossings[i + 1].x, static_cast<float>(x1 + 1));
                // A span from 2.3 to 4.5 adds 0.7, 1.0 and 0.5 to pixels 2, 3 and 4, each divided
                // by the five sample lines.
                for (int px = static_cast<int>(std::floor(xa)); px < xb && px <= x1; ++px) {
                    const float cover = std::min(xb, static_cast<float>(px + 1)) - std::max(xa, static_cast<float>(px));
                    if (cover > 0.0f)
                        row[static_cast<std::size_t>(px - x0)] += cover / kSubRows;
                }
            }
        }
        for (int x = x0; x <= x1; ++x)
            coverage.Max(x, y, row[static_cast<std::size_t>(x - x0)]);
    }
}

namespace {

// Draws a segment with round ends whose radius runs from ra to rb, by measuring each pixel
// centre's distance to the nearest point of the segment. The box is a pixel wider than the larger
// radius to hold the soft edge.
void Capsule(CCoverage& coverage, Pt a, Pt b, float ra, float rb)
{
    const float rmax = std::max(ra, rb) + 1.0f;
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - rmax));
    const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + rmax));
    const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - rmax));
    const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + rmax));
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Coinciding ends leave t at 0, which draws a round dot.
            float t = len2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = std::hypot(px - (a.x + dx * t), py - (a.y + dy * t));
            // For a radius of 0.8 the cover below is 1.3 - d: full up to 0.3 from the centre line,
            // half at 0.8, none from 1.3.
            const float r = ra + (rb - ra) * t;
            // Hairlines fade instead of thinning below a pixel.
            const float cover = std::clamp(std::min(r, 0.5f) + 0.5f - (d - std::max(r - 0.5f, 0.0f)), 0.0f, 1.0f) * std::min(1.0f, r * 2.0f);
            coverage.Max(x, y, cover);
        }
}

} // namespace

// Resamples the path, shifts each point and varies its width with noise read by distance
// travelled, then joins neighbours with capsules.
void StrokePath(CCoverage& coverage, const Path& path, const StrokeStyle& style, bool closed)
{
    Path pts = Resample(path, 1.2f, closed);
    // Resample leaves out the repeated start, so it is added back to draw the closing segment.
    if (closed && !pts.empty())
        pts.push_back(pts.front());
    const std::size_t n = pts.size();
    if (n == 0)
        return;
    std::vector<float> along(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i)
        along[i] = along[i - 1] + Length(pts[i - 1], pts[i]);
    const float total = std::max(along.back(), 0.001f);
    std::vector<Pt> moved(n);
    std::vector<float> radius(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float s = along[i];
        const float jx = style.jitter * Noise1(s / 9.0f, style.seed);
        const float jy = style.jitter * Noise1(s / 9.0f, style.seed + 5u);
        moved[i] = {pts[i].x + jx, pts[i].y + jy};
        float w = style.width * (1.0f + style.widthJitter * Noise1(s / 14.0f, style.seed + 9u));
        if (!closed && style.taper > 0.0f) {
            // Pressure: the pen lands and lifts over the first and last few pixels.
            const float ramp = std::min(6.0f, total * 0.3f);
            const float edge = std::min(s, total - s);
            const float k = ramp > 0.0f ? std::clamp(edge / ramp, 0.0f, 1.0f) : 1.0f;
            // With taper 0.8 the tip keeps 0.2 + 0.8 * 0.35 = 0.48 of the width, and the full
            // width is reached at the end of the ramp.
            w *= (1.0f - style.taper) + style.taper * (0.35f + 0.65f * k);
        }
        radius[i] = std::max(w * 0.5f, 0.05f);
    }
    // A single point, or an open path whose points all coincide, has no segment to draw and
    // becomes a dot.
    if (n == 1) {
        Capsule(coverage, moved[0], moved[0], radius[0], radius[0]);
        return;
    }
    for (std::size_t i = 1; i < n; ++i)
        Capsule(coverage, moved[i - 1], moved[i], radius[i - 1], radius[i]);
}

void StrokeLine(CCoverage& coverage, Pt a, Pt b, const StrokeStyle& style)
{
    StrokePath(coverage, Path{a, b}, style, false);
}

// Lays rows of broken pen strokes across the region's bounding box at the given angle, then keeps
// only what lies inside the region. The spacing must be positive for the rows to advance.
void Hatch(CCoverage& out, const CCoverage& region, float angleDegrees, float spacing, float width, std::uint32_t seed)
{
    if (region.Empty())
        return;
    CCoverage lines(region.Width(), region.Height());
    const float angle = angleDegrees * kPi / 180.0f;
    const float ux = std::cos(angle), uy = std::sin(angle); // along the lines
    const float vx = -uy, vy = ux;                           // across
    const float cx = (region.MinX() + region.MaxX()) * 0.5f, cy = (region.MinY() + region.MaxY()) * 0.5f;
    // Half the box's diagonal plus a margin, so the rows span the box at any angle.
    const float reach = std::hypot(static_cast<float>(region.MaxX() - region.MinX()), static_cast<float>(region.MaxY() - region.MinY())) * 0.5f + 4.0f;
    CRng rng(seed);
    int index = 0;
    for (float off = -reach; off <= reach; off += spacing, ++index) {
        // The random draws are taken in a fixed order; adding or moving one changes every later
        // dash for the same seed.
        float s = -reach + rng.Range(0.0f, 6.0f);
        while (s < reach) {
            const float len = rng.Range(8.0f, 22.0f);
            // Each dash strays up to 0.4 of the spacing from its row: at spacing 5 that is 2
            // pixels either way.
            const float o = off + rng.Range(-0.4f, 0.4f) * spacing;
            const Pt a{cx + vx * o + ux * s, cy + vy * o + uy * s};
            const Pt b{cx + vx * o + ux * (s + len), cy + vy * o + uy * (s + len)};
            StrokeStyle style;
            style.width = width;
            style.widthJitter = 0.3f;
            style.jitter = 0.3f;
            style.taper = 0.8f;
            // Row and position give dashes differing seeds. The cast goes through int because s
            // may be negative, and converting a negative float straight to unsigned is undefined.
            style.seed = seed * 31u + static_cast<std::uint32_t>(index) * 7u + static_cast<std::uint32_t>(static_cast<int>(s * 3.0f));
            StrokeLine(lines, a, b, style);
            s += len + rng.Range(1.0f, 5.0f);
        }
    }
    // Clipping happens on the separate mask, so coverage already in out is not cut to the region.
    lines.Intersect(region);
    out.Union(lines);
}

} // namespace artgen
