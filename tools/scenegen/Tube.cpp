// Tapered tubes along curved paths.
#include "tools/scenegen/Tube.h"

#include "tools/artgen/Noise.h"

#include <cmath>

namespace scenegen {

std::vector<Vec3> CurvedPath(Vec3 a, Vec3 startDir, Vec3 b, float step, float sway, std::uint32_t seed)
{
    const float length = Length(b - a);
    const int segments = std::max(2, static_cast<int>(std::ceil(length / step)));
    // A quadratic curve whose control point carries on from the start direction.
    const Vec3 control = a + Normalize(startDir) * (length * 0.45f);
    const Vec3 side1 = Perpendicular(Normalize(b - a));
    const Vec3 side2 = Cross(Normalize(b - a), side1);
    std::vector<Vec3> points;
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / segments;
        Vec3 p = a * ((1 - t) * (1 - t)) + control * (2 * (1 - t) * t) + b * (t * t);
        const float envelope = std::sin(kPi * t);
        p += side1 * (artgen::Noise1(t * 2.2f, seed) * sway * length * envelope);
        p += side2 * (artgen::Noise1(t * 2.2f + 9.0f, seed + 1) * sway * length * envelope);
        points.push_back(p);
    }
    return points;
}

void AddTube(CMeshData& mesh, const TubeShape& tube, const std::function<MeshColor(Vec3)>& shade)
{
    const std::size_t n = tube.points.size();
    if (n < 2)
        return;
    const int sides = tube.sides;
    const std::uint32_t smoothing = 1;
    // Frames carried along the path without twisting.
    Vec3 tangent = Normalize(tube.points[1] - tube.points[0]);
    Vec3 normal = Perpendicular(tangent);
    std::vector<std::uint32_t> rings;
    float v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 next = i + 1 < n ? tube.points[i + 1] : tube.points[i];
        const Vec3 prev = i > 0 ? tube.points[i - 1] : tube.points[i];
        const Vec3 t = Normalize(next - prev);
        normal = Normalize(normal - t * Dot(normal, t));
        tangent = t;
        const Vec3 binormal = Cross(tangent, normal);
        const float r = tube.radii[i];
        if (i > 0) {
            // Bark keeps its proportions: one texture height is a full turn round.
            const float seg = Length(tube.points[i] - tube.points[i - 1]);
            v += seg / (2 * kPi * std::fmax(0.5f * (r + tube.radii[i - 1]), 1.5f));
        }
        rings.push_back(static_cast<std::uint32_t>(mesh.VertexCount()));
        for (int k = 0; k < sides; ++k) {
            const float angle = 2 * kPi * k / sides;
            const float bump = 1.0f + tube.bumps * artgen::Noise1(angle * 1.3f + static_cast<float>(i) * 0.7f, tube.seed + 7);
            const Vec3 dir = normal * std::cos(angle) + binormal * std::sin(angle);
            const Vec3 p = tube.points[i] + dir * (r * bump);
            // Mirrored round the tube, so the first and last columns share u = 0 and
            // the import welds the whole ring into one smooth surface.
            const float u = 1.0f - std::fabs(2.0f * static_cast<float>(k) / sides - 1.0f);
            mesh.AddVertex(p, u, v, shade(p));
        }
    }
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (int k = 0; k < sides; ++k) {
            const std::uint32_t a = rings[i] + k, b = rings[i] + (k + 1) % sides;
            const std::uint32_t c = rings[i + 1] + (k + 1) % sides, d = rings[i + 1] + k;
            // Clockwise seen from outside (k runs anticlockwise round the tangent).
            mesh.AddFace(a, d, c, smoothing);
            mesh.AddFace(a, c, b, smoothing);
        }
    if (tube.capEnd) {
        const Vec3 end = tube.points[n - 1];
        const Vec3 tip = end + tangent * (tube.radii[n - 1] * 1.2f);
        const std::uint32_t t = mesh.AddVertex(tip, 0.5f, v + 0.05f, shade(tip));
        const std::uint32_t last = rings[n - 1];
        for (int k = 0; k < sides; ++k)
            mesh.AddFace(last + k, t, last + (k + 1) % sides, smoothing);
    }
}

} // namespace scenegen
