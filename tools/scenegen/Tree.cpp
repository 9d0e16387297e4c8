// The disk's tree: skeleton, bark tubes, leaf cards and the meadow.
#include "tools/scenegen/Tree.h"

#include "tools/artgen/Noise.h"
#include "tools/scenegen/Textures.h"
#include "tools/scenegen/Tube.h"

#include <algorithm>
#include <cmath>

namespace scenegen {

namespace {

constexpr Vec3 kTrunkTop{5, -3, 104};

// Bark colour (the diffuse share): the sun the crown lets through, darker low down
// and deep in the leaves, a hint of moss near the ground.
MeshColor BarkShade(const CCrown& crown, Vec3 p)
{
    const float sun = 0.25f + 0.75f * crown.SunTransmittance(p);
    const float inside = 1.0f - 0.45f * crown.Interior(p);
    const float low = 0.7f + 0.3f * SmoothStep(-2.0f, 30.0f, p.z);
    const float moss = 1.0f - SmoothStep(0.0f, 26.0f, p.z);
    const float s = sun * inside * low;
    return {s * (1.0f - 0.18f * moss), s * (1.0f + 0.05f * moss), s * (1.0f - 0.3f * moss), 1};
}

std::vector<float> Taper(std::size_t n, float from, float to)
{
    std::vector<float> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        r[i] = from + (to - from) * t;
    }
    return r;
}

void AddBark(CMeshData& bark, const CCrown& crown)
{
    auto shade = [&](Vec3 p) { return BarkShade(crown, p); };
    artgen::CRng rng(0xBA12Cull);

    // Trunk: from below the mound to the fork, a slight lean and a flared foot.
    {
        TubeShape trunk;
        trunk.points = CurvedPath({0, 0, -8}, {0.02f, 0.0f, 1}, kTrunkTop, 8.0f, 0.03f, 3);
        for (const Vec3& p : trunk.points) {
            const float t = Clamp01((p.z + 8) / (kTrunkTop.z + 8));
            const float flare = 9.0f * std::exp(-std::max(0.0f, p.z) / 9.0f);
            trunk.radii.push_back(18.0f - 5.5f * t + flare);
        }
        trunk.sides = 16;
        trunk.bumps = 0.07f;
        trunk.seed = 21;
        AddTube(bark, trunk, shade);
    }
    // Roots running out into the grass.
    for (int i = 0; i < 6; ++i) {
        const float a = 2 * kPi * i / 6 + rng.Range(-0.25f, 0.25f);
        const float reach = rng.Range(34, 46);
        const Vec3 from{std::cos(a) * 6, std::sin(a) * 6, 16};
        Vec3 to{std::cos(a) * reach, std::sin(a) * reach, 0};
        to.z = GroundHeight(to.x, to.y) - 2.5f;
        TubeShape root;
        root.points = CurvedPath(from, {std::cos(a), std::sin(a), -0.6f}, to, 7.0f, 0.06f, 40 + i);
        root.radii = Taper(root.points.size(), 9.0f, 1.5f);
        root.sides = 6;
        root.bumps = 0.05f;
        root.seed = 50 + i;
        AddTube(bark, root, shade);
    }
    // Limbs from the fork toward each limb's clumps, branches into every clump, and
    // twigs spreading inside it, so the wood shows through gaps in the leaves.
    const auto& clumps = crown.Clumps();
    for (int limb = 0; limb < crown.LimbCount(); ++limb) {
        Vec3 target{};
        int count = 0;
        for (const Clump& c : clumps)
            if (c.limb == limb) {
                target += c.centre;
                ++count;
            }
        if (count == 0)
            continue;
        target = target * (1.0f / count);
        const Vec3 start = kTrunkTop - Vec3{0, 0, 12};
        const Vec3 joint = Lerp(start, target, 0.42f) + Vec3{0, 0, 6};
        TubeShape limbTube;
        limbTube.points = CurvedPath(start, Normalize(joint - start) + Vec3{0, 0, 0.8f}, joint, 8.0f, 0.05f, 70 + limb);
        limbTube.radii = Taper(limbTube.points.size(), 10.0f, 6.0f);
        limbTube.sides = 10;
        limbTube.bumps = 0.05f;
        limbTube.seed = 80 + limb;
        limbTube.capEnd = false;
        AddTube(bark, limbTube, shade);
        const Vec3 limbDir = Normalize(limbTube.points.back() - limbTube.points[limbTube.points.size() - 2]);

        int index = 0;
        for (const Clump& c : clumps) {
            if (c.limb != limb)
                continue;
            ++index;
            const Vec3 end = c.centre - Normalize(c.centre - joint) * (c.radius * 0.25f);
            TubeShape branch;
            branch.points = CurvedPath(joint - limbDir * 3.0f, limbDir, end, 9.0f, 0.06f, 100 + limb * 16 + index);
            branch.radii = Taper(branch.points.size(), 5.5f, 2.2f);
            branch.sides = 6;
            branch.seed = 120 + limb * 16 + index;
            AddTube(bark, branch, shade);
            const Vec3 dir = Normalize(end - joint);
            const int twigs = 4;
            for (int t = 0; t < twigs; ++t) {
                const Vec3 out = Normalize(Vec3{rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-0.3f, 1)});
                const Vec3 tip = c.centre + out * (c.radius * rng.Range(0.55f, 0.8f));
                const float along = rng.Range(0.55f, 0.85f);
                const Vec3 from = branch.points[static_cast<std::size_t>(along * (branch.points.size() - 1))];
                TubeShape twig;
                twig.points = CurvedPath(from, dir, tip, 9.0f, 0.08f, 300 + limb * 64 + index * 8 + t);
                twig.radii = Taper(twig.points.size(), 2.0f, 0.5f);
                twig.sides = 4;
                twig.seed = 400 + t;
                AddTube(bark, twig, shade);
            }
        }
    }
}

// A leaf card: two triangles facing `normal`, clockwise seen from that side.
void AddCard(CMeshData& mesh, Vec3 centre, Vec3 normal, float spin, float size, int cell, MeshColor color,
             std::uint16_t material)
{
    Vec3 a = Perpendicular(normal);
    a = RotateAbout(a, normal, spin);
    const Vec3 b = Cross(normal, a);
    const float h = size * 0.5f;
    const float cellSize = 1.0f / kLeafAtlasCells;
    const float u0 = static_cast<float>(cell % kLeafAtlasCells) * cellSize;
    const float v0 = static_cast<float>(cell / kLeafAtlasCells) * cellSize;
    const float inset = 0.5f / kLeafCellPixels; // keep a neighbouring cell's texels out of the filter
    const float u1 = u0 + cellSize - inset, v1 = v0 + cellSize - inset;
    const std::uint32_t p0 = mesh.AddVertex(centre - a * h - b * h, u0 + inset, v1, color);
    const std::uint32_t p1 = mesh.AddVertex(centre + a * h - b * h, u1, v1, color);
    const std::uint32_t p2 = mesh.AddVertex(centre + a * h + b * h, u1, v0 + inset, color);
    const std::uint32_t p3 = mesh.AddVertex(centre - a * h + b * h, u0 + inset, v0 + inset, color);
    mesh.AddFace(p0, p2, p1, 0, material);
    mesh.AddFace(p0, p3, p2, 0, material);
}

void AddLeaves(CMeshData& leaves, const CCrown& crown)
{
    artgen::CRng rng(0x1EAFull);
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (const Clump& c : crown.Clumps()) {
        // Cards over the clump's surface (a Fibonacci sphere, jittered), facing
        // outward so each clump is shaded like a ball, and a few inside to fill it.
        const int surface = static_cast<int>(c.radius * c.radius * 0.040f);
        for (int i = 0; i < surface; ++i) {
            const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / surface;
            const float ring = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
            const float phi = golden * static_cast<float>(i) + rng.Range(-0.2f, 0.2f);
            const Vec3 n = Normalize(Vec3{std::cos(phi) * ring, std::sin(phi) * ring, z});
            const Vec3 p = c.centre + n * (c.radius * rng.Range(0.78f, 1.0f));
            const Vec3 facing = Normalize(n + Vec3{rng.Range(-0.5f, 0.5f), rng.Range(-0.5f, 0.5f), rng.Range(-0.5f, 0.5f)});
            const float sun = 0.3f + 0.7f * crown.SunTransmittance(p);
            const float tint = rng.Range(0.88f, 1.08f);
            const MeshColor color{sun * tint, sun * tint * rng.Range(0.97f, 1.03f), sun * tint * rng.Range(0.9f, 1.0f), 1};
            const std::uint16_t material = rng.Unit() < 0.22f ? 2 : 0;
            AddCard(leaves, p, facing, rng.Range(0, 2 * kPi), rng.Range(21, 28), rng.Int(0, 3), color, material);
        }
        const int inner = surface / 5;
        for (int i = 0; i < inner; ++i) {
            const Vec3 n = Normalize(Vec3{rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)});
            const Vec3 p = c.centre + n * (c.radius * rng.Range(0.3f, 0.65f));
            const float sun = 0.25f + 0.5f * crown.SunTransmittance(p);
            const MeshColor color{sun, sun, sun * 0.95f, 1};
            AddCard(leaves, p, n, rng.Range(0, 2 * kPi), rng.Range(22, 28), rng.Int(0, 3), color, 1);
        }
    }
}

void AddGround(CMeshData& ground, const CCrown& crown)
{
    // Rings close together under the tree (the shadow is drawn by the vertices) and
    // ever wider toward the far edge, 1600 units out.
    std::vector<float> radii{0};
    float r = 0, step = 9;
    while (r < 1600) {
        r += step;
        radii.push_back(std::fmin(r, 1600.0f));
        if (r > 320)
            step *= 1.35f;
    }
    const int sides = 40;
    const float tile = 64.0f; // units per repeat of the grass texture
    auto color = [&](Vec3 p) {
        const float sun = 0.22f + 0.78f * crown.SunTransmittance(p);
        const float dist = std::sqrt(p.x * p.x + p.y * p.y);
        const float foot = 0.55f + 0.45f * SmoothStep(14.0f, 46.0f, dist);
        const float patches = artgen::Fbm2(p.x / 140.0f, p.y / 140.0f, 77, 3);
        const float s = 0.88f * sun * foot * (0.9f + 0.2f * patches);
        return MeshColor{s, s, s, 1};
    };
    const std::uint32_t centre = ground.AddVertex({0, 0, GroundHeight(0, 0)}, 0, 0, color({0, 0, GroundHeight(0, 0)}));
    std::vector<std::uint32_t> rings;
    for (std::size_t i = 1; i < radii.size(); ++i) {
        rings.push_back(static_cast<std::uint32_t>(ground.VertexCount()));
        for (int k = 0; k < sides; ++k) {
            const float a = 2 * kPi * k / sides;
            Vec3 p{std::cos(a) * radii[i], std::sin(a) * radii[i], 0};
            p.z = GroundHeight(p.x, p.y);
            // Repeats every `tile` units out to the camera's orbit, then ever longer
            // (the radius in tiles grows with its logarithm): far off, a repeat covers
            // a pixel or more, and the grass does not sparkle without mip-maps.
            const float near = 250.0f;
            const float reach = radii[i] <= near ? radii[i] / tile : (near / tile) * (1.0f + std::log(radii[i] / near));
            ground.AddVertex(p, std::cos(a) * reach, std::sin(a) * reach, color(p));
        }
    }
    // Faces clockwise seen from above.
    for (int k = 0; k < sides; ++k)
        ground.AddFace(centre, rings[0] + (k + 1) % sides, rings[0] + k, 1);
    for (std::size_t i = 0; i + 1 < rings.size(); ++i)
        for (int k = 0; k < sides; ++k) {
            const std::uint32_t a = rings[i] + k, b = rings[i] + (k + 1) % sides;
            const std::uint32_t c = rings[i + 1] + (k + 1) % sides, d = rings[i + 1] + k;
            ground.AddFace(a, b, c, 1);
            ground.AddFace(a, c, d, 1);
        }
}

} // namespace

float GroundHeight(float x, float y)
{
    const float r2 = x * x + y * y;
    return 7.0f * std::exp(-r2 / (2.0f * 95.0f * 95.0f)) - 1.0f;
}

TreeMeshes MakeTree(const CCrown& crown)
{
    TreeMeshes meshes;
    AddBark(meshes.bark, crown);
    AddLeaves(meshes.leaves, crown);
    AddGround(meshes.ground, crown);
    return meshes;
}

} // namespace scenegen
