// Pieces of scene markup text.
#include "tools/scenegen/SceneMarkup.h"

#include <cmath>
#include <cstdio>

namespace scenegen {

// Builds markup text for transforms, materials and rotation keys, with the quaternion maths they
// need. TransformationTag expands a quaternion through QuatToRows, and the tag writers pass their
// numbers through Num, so values share one format. The functions keep no state and return strings
// for the caller to join. SceneFile.cpp reads these tags back by name, so names and attributes
// must change in both places.
Quat QuatAxisAngle(Vec3 axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Expects a unit quaternion; another length would add scale or shear to the rows. A quarter turn
// about z is (0, 0, 0.7071, 0.7071), which gives r0 = (0, 1, 0): the x axis turns onto y.
void QuatToRows(Quat q, Vec3& r0, Vec3& r1, Vec3& r2)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    r0 = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
    r1 = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
    r2 = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
}

std::string Num(double value)
{
    // Tiny values become zero before printing, so rounding noise from sines does not show up as a
    // signed zero.
    if (std::fabs(value) < 5e-7)
        value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    // Six decimals are always printed, so the point stops this loop before it can reach the
    // integer digits: 10 becomes 10.000000, then "10." and finally 10, not 1.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    return s;
}

namespace {

std::string Xyz(Vec3 v) { return "x=" + Num(v.x) + " y=" + Num(v.y) + " z=" + Num(v.z); }
std::string Rgb(Vec3 v) { return "r=" + Num(v.x) + " g=" + Num(v.y) + " b=" + Num(v.z); }

} // namespace

std::string TransformationTag(const NodeTransform& t)
{
    Vec3 rows[3];
    QuatToRows(t.rotation, rows[0], rows[1], rows[2]);
    const float scale[3] = {t.scale.x, t.scale.y, t.scale.z};
    std::string text = "<transformation>\n<matrix id=node-tm>\n";
    for (int r = 0; r < 3; ++r) {
        // Scaling whole rows means that a vertex is scaled along the node's own axes first and
        // rotated afterwards. With x scale 2 and a quarter turn about z, row 0 becomes (0, 2, 0).
        const Vec3 row = rows[r] * scale[r];
        text += "<row number=" + std::to_string(r) + " column-0=" + Num(row.x) + " column-1=" + Num(row.y) +
                " column-2=" + Num(row.z) + "/>\n";
    }
    text += "<row number=3 column-0=" + Num(t.translation.x) + " column-1=" + Num(t.translation.y) +
            " column-2=" + Num(t.translation.z) + "/>\n";
    // The same transform again as separate parts. ReadTransform uses these, so they must stay in
    // step with the rows above.
    text += "<translation " + Xyz(t.translation) + "/>\n";
    text += "<rotation x=" + Num(t.rotation.x) + " y=" + Num(t.rotation.y) + " z=" + Num(t.rotation.z) +
            " w=" + Num(t.rotation.w) + "/>\n";
    text += "<scale type=factor " + Xyz(t.scale) + "/>\n";
    text += "</matrix>\n</transformation>\n";
    return text;
}

std::string MaterialTag(const MaterialParams& m)
{
    std::string text = "<material>\n";
    text += "<ambient " + Rgb(m.ambient) + "/>\n";
    text += "<diffuse " + Rgb(m.diffuse) + "/>\n";
    text += "<specular " + Rgb(m.specular) + "/>\n";
    text += "<self-illumination " + Rgb(m.emissive) + "/>\n";
    text += "<shininess-strength value=" + Num(m.shininess) + "/>\n";
    text += std::string("<two-sided value=") + (m.twoSided ? "true" : "false") + "/>\n";
    // Without a texture name neither channel is written, so a transparent flag on an untextured
    // material is lost and reads back as opaque.
    if (!m.texture.empty()) {
        text += "<texture channel=1 filename=\"" + m.texture + "\"/>\n";
        if (m.transparent)
            text += "<texture channel=6 filename=\"" + m.texture + "\"/>\n";
    }
    text += "</material>\n";
    return text;
}

// Shares its tag name with the rest rotation; what sets it apart is its place inside an animation
// tag and its tick.
std::string RotationKey(Quat q, unsigned tick)
{
    return "<rotation x=" + Num(q.x) + " y=" + Num(q.y) + " z=" + Num(q.z) + " w=" + Num(q.w) +
           " tick=" + std::to_string(tick) + "/>\n";
}

} // namespace scenegen
