// tree6.tkml: the tree, its meadow and the scene's two lights.
#include "tools/scenegen/TreeScene.h"

#include "tools/scenegen/Lighting.h"
#include "tools/scenegen/SceneMarkup.h"
#include "tools/scenegen/Tree.h"

#include <cmath>

namespace scenegen {

namespace {

// Builds the scene document as one string: two lights first, then a node for each of the three
// objects, then the mesh data. Nodes and meshes are tied together by id strings alone, so an id
// changed in one place must be changed in the other. Light values come from the shared lighting
// functions, and the geometry is read from the meshes without changing them.
std::string Rgb(Vec3 c) { return "r=" + Num(c.x) + " g=" + Num(c.y) + " b=" + Num(c.z); }

// The rotation that turns (0, 0, -1), the way an unturned directional light shines,
// into `to`.
Quat TurnDownTo(Vec3 to)
{
    const Vec3 from{0, 0, -1};
    const Vec3 axis = Cross(from, to);
    const float s = Length(axis);
    // The cross product's length and the dot product are the sine and cosine scaled alike, so `to`
    // need not be unit length. For (1, 0, 0) the axis is (0, -1, 0) and the angle a quarter turn.
    const float angle = std::atan2(s, Dot(from, to));
    // Parallel vectors leave an axis of no length, which cannot be normalised by 1 / s.
    return s < 1e-6f ? Quat{} : QuatAxisAngle(axis * (1.0f / s), angle);
}

// Material tags keep the vector's order, which has to agree with the material numbers stored in
// the mesh's faces.
std::string MeshNode(const char* id, const char* meshId, const std::vector<MaterialParams>& materials)
{
    std::string text = std::string("<geomobject id=\"") + id + "\">\n";
    text += TransformationTag({});
    for (const MaterialParams& m : materials)
        text += MaterialTag(m);
    text += std::string("<mesh id=\"") + meshId + "\"/>\n</geomobject>\n";
    return text;
}

} // namespace

std::string TreeMarkup(const TreeMeshes& meshes)
{
    std::string text = "<tkml>\n<scene id=\"Tree6\">\n<children>\n";

    text += "<light id=\"Skylight\" type=ambient intensity=" + Num(AmbientIntensity()) + " " + Rgb(AmbientColor()) + ">\n";
    text += TransformationTag({});
    text += "</light>\n";
    NodeTransform sun;
    // SunDirection() points from the scene toward the sun, so the light shines along its negative
    // and is placed 1000 units out along it.
    sun.rotation = TurnDownTo(-SunDirection());
    sun.translation = SunDirection() * 1000.0f;
    text += "<light id=\"Sun\" type=direct intensity=" + Num(SunIntensity()) + " " + Rgb(SunColor()) + ">\n";
    text += TransformationTag(sun);
    text += "</light>\n";

    MaterialParams grass;
    grass.ambient = {0.95f, 0.95f, 0.95f};
    grass.texture = "/gfx/grass.jpg";
    text += MeshNode("Meadow", "MeadowMesh", {grass});

    MaterialParams bark;
    bark.ambient = {0.78f, 0.74f, 0.72f};
    bark.texture = "/gfx/bark.jpg";
    text += MeshNode("Trunk", "TrunkMesh", {bark});

    // Three leaf materials differ in how much of the sky's light they take: sunny
    // outer cards, cards deep inside the crown, and fresh yellower shoots.
    std::vector<MaterialParams> leaves(kLeafMaterials);
    for (MaterialParams& m : leaves) {
        m.texture = "/gfx/leaves.png";
        m.transparent = true;
        m.twoSided = true;
    }
    leaves[0].ambient = {0.80f, 0.86f, 0.78f};
    leaves[0].emissive = {0.05f, 0.06f, 0.03f};
    leaves[1].ambient = {0.52f, 0.58f, 0.52f};
    leaves[1].diffuse = {0.85f, 0.85f, 0.85f};
    leaves[2].ambient = {0.92f, 0.96f, 0.70f};
    leaves[2].diffuse = {1.0f, 1.0f, 0.78f};
    leaves[2].emissive = {0.10f, 0.10f, 0.02f};
    text += MeshNode("Leaves", "LeavesMesh", leaves);

    // These ids repeat the ones given to the nodes above.
    text += meshes.ground.ToMarkup("MeadowMesh", true);
    text += meshes.bark.ToMarkup("TrunkMesh", true);
    text += meshes.leaves.ToMarkup("LeavesMesh", true);
    text += "</children>\n</scene>\n</tkml>\n";
    return text;
}

} // namespace scenegen
