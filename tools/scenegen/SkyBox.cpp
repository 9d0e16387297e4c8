// The sky box "blissish", painted direction by direction.
#include "tools/scenegen/SkyBox.h"

#include "tools/scenegen/Lighting.h"
#include "tools/scenegen/TileNoise.h"

#include <cmath>

namespace scenegen {

namespace {

struct FaceCorners {
    Vec3 c00, c10, c01; // top-left, top-right, bottom-left on the unit cube
};

// The contract's table: image corner (u=0,v=0), (u=1,v=0), (u=0,v=1) of each face.
const FaceCorners kCorners[SKY_FACE_COUNT] = {
    {{-1, +1, +1}, {+1, +1, +1}, {-1, +1, -1}}, // front, y = +h
    {{+1, +1, +1}, {+1, -1, +1}, {+1, +1, -1}}, // right, x = +h
    {{+1, -1, +1}, {-1, -1, +1}, {+1, -1, -1}}, // back, y = -h
    {{-1, -1, +1}, {-1, +1, +1}, {-1, -1, -1}}, // left, x = -h
    {{-1, -1, +1}, {+1, -1, +1}, {-1, +1, +1}}, // top, z = +h
    {{-1, +1, -1}, {+1, +1, -1}, {-1, -1, -1}}, // bottom, z = -h
};

const char* const kNames[SKY_FACE_COUNT] = {"front", "right", "back", "left", "top", "bottom"};

constexpr int kHillLayers = 3;
struct HillLayer {
    float base, amplitude;
    int period; // bumps all the way round
    std::uint32_t seed;
    Vec3 color;
    float haze;
};
const HillLayer kHills[kHillLayers] = {
    {0.050f, 0.045f, 7, 11, {0.42f, 0.60f, 0.50f}, 0.50f},
    {0.030f, 0.050f, 5, 23, {0.38f, 0.62f, 0.30f}, 0.22f},
    {0.008f, 0.040f, 3, 37, {0.34f, 0.55f, 0.20f}, 0.05f},
};

Vec3 SkyGradient(Vec3 d)
{
    const Vec3 zenith{0.20f, 0.45f, 0.86f};
    const Vec3 high{0.36f, 0.62f, 0.93f};
    const Vec3 horizon{0.74f, 0.87f, 0.97f};
    const float up = Clamp01(d.z);
    Vec3 sky = Lerp(horizon, high, std::pow(SmoothStep(0.0f, 0.55f, up), 0.7f));
    sky = Lerp(sky, zenith, SmoothStep(0.45f, 1.0f, up));
    // A warm glow round the sun, and its small bright disc.
    const float g = std::fmax(0.0f, Dot(d, SunDirection()));
    sky += Vec3{1.0f, 0.93f, 0.75f} * (0.18f * std::pow(g, 6.0f) + 0.35f * std::pow(g, 90.0f));
    const float disc = SmoothStep(0.99955f, 0.99975f, g);
    sky = Lerp(sky, Vec3{1.0f, 0.99f, 0.93f}, disc);
    return sky;
}

float CloudDensity(float x, float y)
{
    const float n = TileFbm(x, y, 0, 0, 71, 5);
    const float shape = TileFbm(x * 0.35f + 17.0f, y * 0.35f - 5.0f, 0, 0, 29, 2);
    return SmoothStep(0.50f, 0.70f, n + (shape - 0.5f) * 0.45f);
}

Vec3 AddClouds(Vec3 sky, Vec3 d)
{
    if (d.z <= 0.0f)
        return sky;
    // Clouds lie on a flat layer far above: project the direction onto it, so they
    // crowd and flatten toward the horizon as real ones do.
    const float scale = 1.3f / (d.z + 0.10f);
    const float x = d.x * scale + 3.1f, y = d.y * scale - 1.7f;
    const float density = CloudDensity(x, y) * SmoothStep(0.02f, 0.22f, d.z);
    if (density <= 0.0f)
        return sky;
    // Lit from the sun's side: compare with the density a little toward the sun.
    const Vec3 sun = SunDirection();
    const float toward = CloudDensity(x + sun.x * 0.12f, y + sun.y * 0.12f);
    const float lit = Clamp01(0.62f + (density - toward) * 1.6f);
    const Vec3 shade{0.70f, 0.76f, 0.88f};
    const Vec3 bright{1.0f, 0.99f, 0.96f};
    const Vec3 cloud = Lerp(shade, bright, lit);
    return Lerp(sky, cloud, density * 0.93f);
}

Vec3 HillColor(int layer, float azimuth, float elevation, float ridge)
{
    const HillLayer& h = kHills[layer];
    const float depth = ridge - elevation;
    // Slope of the ridge against the sun's azimuth: faces turned to it are brighter.
    const float step = 0.01f;
    const float slope = (HillRidge(layer, azimuth + step) - HillRidge(layer, azimuth - step)) / (2 * step);
    const Vec3 sun = SunDirection();
    const float sunAzimuth = std::atan2(sun.y, sun.x);
    const float facing = std::sin(azimuth - sunAzimuth) * -slope;
    Vec3 c = h.color * (0.92f + 0.35f * std::exp(-depth / 0.03f) + Clamp01(facing * 4.0f) * 0.12f);
    // Meadows and hedges: broad patches of lighter and deeper green.
    const float fields = TileFbm(azimuth / (2 * kPi) * 48.0f, elevation * 60.0f, 48, 0, 101 + layer, 3);
    c = c * (0.90f + 0.2f * fields);
    // A thin ink line along the ridge, as the artwork outlines its shapes.
    const float ink = 1.0f - 0.22f * (1.0f - SmoothStep(0.0015f, 0.004f, depth));
    c = c * ink;
    const Vec3 haze{0.74f, 0.86f, 0.95f};
    return Lerp(c, haze, h.haze);
}

Vec3 GroundColor(float azimuth, float elevation)
{
    // The plain below the horizon: the near hills' green, richer toward the feet.
    // Matched to the meadow mesh round the tree (in full sun it shows its grass
    // texture's own colour), whose far edge lies just below the horizon, so the two
    // meet without a step.
    const Vec3 meadow{0.38f, 0.60f, 0.225f};
    const Vec3 deep{0.26f, 0.46f, 0.17f};
    const float fields = TileFbm(azimuth / (2 * kPi) * 64.0f, elevation * 40.0f, 64, 0, 211, 3);
    Vec3 c = Lerp(meadow, deep, SmoothStep(0.0f, -0.5f, elevation));
    return c * (0.9f + 0.2f * fields);
}

} // namespace

const char* SkyFaceName(SkyFace face) { return kNames[face]; }

Vec3 SkyFaceDirection(SkyFace face, float i, float j, int n)
{
    const FaceCorners& c = kCorners[face];
    const float s = (i + 0.5f) / static_cast<float>(n), t = (j + 0.5f) / static_cast<float>(n);
    return c.c00 + (c.c10 - c.c00) * s + (c.c01 - c.c00) * t;
}

float HillRidge(int layer, float azimuth)
{
    const HillLayer& h = kHills[layer];
    const float x = azimuth / (2 * kPi) * static_cast<float>(h.period);
    const float n = TileFbm(x, 0.5f + layer * 3.0f, h.period, 0, h.seed, 3);
    // Rounded swells: the noise eased so hilltops are broad and valleys gentle.
    const float swell = SmoothStep(0.2f, 0.8f, n);
    return h.base + h.amplitude * (swell - 0.35f);
}

Vec3 SkyColor(Vec3 direction)
{
    const Vec3 d = Normalize(direction);
    const float elevation = std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.z)));
    const float azimuth = std::atan2(d.y, d.x);
    for (int layer = kHillLayers - 1; layer >= 0; --layer) {
        const float ridge = HillRidge(layer, azimuth);
        if (elevation < ridge)
            return layer == kHillLayers - 1 && elevation < 0 && ridge - elevation > 0.08f
                       ? GroundColor(azimuth, elevation)
                       : HillColor(layer, azimuth, elevation, ridge);
    }
    if (elevation < 0)
        return GroundColor(azimuth, elevation);
    return AddClouds(SkyGradient(d), d);
}

namespace {

// Whether a pixel straddles something sharp: a hill ridge, the horizon or the sun's
// disc. Only those pixels are supersampled; the rest of the sky is soft.
bool NeedsSupersampling(Vec3 direction, int n)
{
    const Vec3 d = Normalize(direction);
    const float pixel = 2.5f * 1.6f / static_cast<float>(n);
    const float elevation = std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.z)));
    const float azimuth = std::atan2(d.y, d.x);
    if (std::fabs(elevation) < pixel)
        return true;
    for (int layer = 0; layer < kHillLayers; ++layer)
        if (std::fabs(elevation - HillRidge(layer, azimuth)) < pixel)
            return true;
    return Dot(d, SunDirection()) > 0.9990f;
}

} // namespace

CImage PaintSkyFace(SkyFace face, int n)
{
    CImage image(n, n);
    constexpr int kSub = 4;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Vec3 centre = SkyFaceDirection(face, static_cast<float>(i), static_cast<float>(j), n);
            Vec3 c;
            if (!NeedsSupersampling(centre, n)) {
                c = SkyColor(centre);
            } else {
                Vec3 sum{};
                for (int sy = 0; sy < kSub; ++sy)
                    for (int sx = 0; sx < kSub; ++sx) {
                        const float fi = static_cast<float>(i) + (static_cast<float>(sx) + 0.5f) / kSub - 0.5f;
                        const float fj = static_cast<float>(j) + (static_cast<float>(sy) + 0.5f) / kSub - 0.5f;
                        sum += SkyColor(SkyFaceDirection(face, fi, fj, n));
                    }
                c = sum * (1.0f / (kSub * kSub));
            }
            image.At(i, j) = {c.x, c.y, c.z, 1.0f};
        }
    return image;
}

void WriteSkyBox(const std::string& dir, int n)
{
    for (int f = 0; f < SKY_FACE_COUNT; ++f) {
        const auto face = static_cast<SkyFace>(f);
        PaintSkyFace(face, n).WriteJpeg(dir + "/" + SkyFaceName(face) + ".jpg", 94);
    }
}

} // namespace scenegen
