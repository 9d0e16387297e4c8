// The butterfly's scene file: body, wings and their beat.
#include "tools/scenegen/Butterfly.h"

#include "tools/scenegen/MeshData.h"
#include "tools/scenegen/SceneMarkup.h"
#include "tools/scenegen/Textures.h"
#include "tools/scenegen/Tube.h"

#include <cmath>

namespace scenegen {

namespace {

constexpr float kWing = 180.0f; // wing image side in model units
const char* const kWingTexture = "/gfx/wing.png";

CMeshData BodyMesh()
{
    // Tail to head along +y: a slim abdomen, a round thorax, a small head.
    TubeShape body;
    const float ys[] = {-62, -52, -38, -22, -8, 4, 14, 22, 28, 34, 40, 46, 51};
    const float rs[] = {1.5f, 5.0f, 7.0f, 8.0f, 8.5f, 10.5f, 11.5f, 10.0f, 7.0f, 8.5f, 9.0f, 7.0f, 3.0f};
    for (std::size_t i = 0; i < sizeof ys / sizeof ys[0]; ++i) {
        body.points.push_back({0, ys[i], 0});
        body.radii.push_back(rs[i]);
    }
    body.sides = 8;
    CMeshData mesh;
    AddTube(mesh, body, [](Vec3) { return MeshColor{}; });
    return mesh;
}

// One wing in its hinge's frame: the image's left edge on the body's axis, its top
// toward the head; `side` +1 spreads it along +x, -1 mirrors it along -x.
CMeshData WingMesh(float side)
{
    CMeshData mesh;
    const float top = kWing * kWingHingeRow, bottom = -kWing * (1.0f - kWingHingeRow);
    const std::uint32_t tl = mesh.AddVertex({0, top, 0}, 0, 0);
    const std::uint32_t tr = mesh.AddVertex({side * kWing, top, 0}, 1, 0);
    const std::uint32_t br = mesh.AddVertex({side * kWing, bottom, 0}, 1, 1);
    const std::uint32_t bl = mesh.AddVertex({0, bottom, 0}, 0, 1);
    // Clockwise seen from above (+z), whichever way the wing is mirrored.
    if (side > 0) {
        mesh.AddFace(tl, tr, br, 1);
        mesh.AddFace(tl, br, bl, 1);
    } else {
        mesh.AddFace(tl, br, tr, 1);
        mesh.AddFace(tl, bl, br, 1);
    }
    return mesh;
}

std::string WingNode(const char* id, const char* meshId, float side)
{
    NodeTransform rest;
    rest.translation = {side * 3.0f, 10.0f, 5.0f};
    const Vec3 axis{0, 1, 0};
    // Turning about +y lifts a -x wing for positive angles and a +x wing for negative.
    rest.rotation = QuatAxisAngle(axis, -side * WingLift(kBeatFirstFrame));
    std::string text = std::string("<geomobject id=\"") + id + "\">\n";
    text += TransformationTag(rest);
    text += "<animation>\n";
    for (int frame = kBeatFirstFrame; frame <= kBeatLastFrame; ++frame)
        text += RotationKey(QuatAxisAngle(axis, -side * WingLift(static_cast<float>(frame))),
                            static_cast<unsigned>(frame * kTickRate));
    text += "</animation>\n";
    MaterialParams wing;
    wing.ambient = {0.85f, 0.85f, 0.85f};
    wing.diffuse = {0.9f, 0.9f, 0.9f};
    // Bright even with the light behind them, so they read from across the meadow.
    wing.emissive = {0.38f, 0.36f, 0.34f};
    wing.twoSided = true;
    wing.texture = kWingTexture;
    wing.transparent = true;
    text += MaterialTag(wing);
    text += std::string("<mesh id=\"") + meshId + "\"/>\n";
    text += "</geomobject>\n";
    return text;
}

} // namespace

float WingLift(float frame)
{
    // Two beats a loop: up at 60, 69 and 78, down between; the downstroke is the
    // quicker half, as a butterfly's is.
    const float phase = (frame - kBeatFirstFrame) / ((kBeatLastFrame - kBeatFirstFrame) / 2.0f);
    const float p = phase - std::floor(phase);
    const float shaped = p < 0.4f ? 0.5f - 0.5f * std::cos(kPi * p / 0.4f) : 0.5f + 0.5f * std::cos(kPi * (p - 0.4f) / 0.6f);
    const float up = 75.0f * kPi / 180.0f, down = -22.0f * kPi / 180.0f;
    return up + (down - up) * shaped;
}

std::string ButterflyMarkup()
{
    std::string text = "<tkml>\n";
    text += "<animation first-frame=" + std::to_string(kBeatFirstFrame) + " last-frame=" +
            std::to_string(kBeatLastFrame) + " frame-rate=" + Num(kFrameRate) + " tick-rate=" +
            std::to_string(kTickRate) + "/>\n";
    text += "<scene id=\"Butterflies\">\n<children>\n";
    text += "<group id=\"Butterfly\">\n";
    text += TransformationTag({});
    text += "<children>\n";
    text += "<geomobject id=\"ButterflyBody\">\n";
    NodeTransform body;
    body.rotation = QuatAxisAngle({1, 0, 0}, 0.15f); // head a little up
    text += TransformationTag(body);
    MaterialParams dark;
    dark.ambient = {0.22f, 0.16f, 0.12f};
    dark.diffuse = {0.30f, 0.22f, 0.16f};
    dark.emissive = {0.05f, 0.04f, 0.03f};
    text += MaterialTag(dark);
    text += "<mesh id=\"ButterflyBodyMesh\"/>\n</geomobject>\n";
    text += WingNode("WingLeft", "WingLeftMesh", -1.0f);
    text += WingNode("WingRight", "WingRightMesh", 1.0f);
    text += "</children>\n</group>\n";
    text += BodyMesh().ToMarkup("ButterflyBodyMesh", false);
    text += WingMesh(-1.0f).ToMarkup("WingLeftMesh", false);
    text += WingMesh(1.0f).ToMarkup("WingRightMesh", false);
    text += "</children>\n</scene>\n</tkml>\n";
    return text;
}

} // namespace scenegen
