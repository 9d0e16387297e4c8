// Pieces of scene markup text: numbers, node transforms, materials, lights and keys.
#pragma once

#include "tools/scenegen/Vec.h"

#include <string>

namespace scenegen {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// Rotation by angle radians about a unit axis (right-hand rule).
Quat QuatAxisAngle(Vec3 axis, float angle);
// The 3 x 3 rotation of q in row-vector form (v' = v * M), rows r0, r1, r2.
void QuatToRows(Quat q, Vec3& r0, Vec3& r1, Vec3& r2);

// A number as the markup writes it: fixed point, no exponent, trailing zeros cut.
std::string Num(double value);

// A node's rest transform: translation, rotation, uniform-free scale factors.
struct NodeTransform {
    Vec3 translation;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};
// The "transformation" tag with its "node-tm" matrix: rows and the parts.
std::string TransformationTag(const NodeTransform& transform);

struct MaterialParams {
    Vec3 ambient{1, 1, 1};
    Vec3 diffuse{1, 1, 1};
    Vec3 specular{0, 0, 0};
    Vec3 emissive{0, 0, 0};
    float shininess = 0; // "shininess-strength" value (power / 100)
    bool twoSided = false;
    std::string texture;      // channel 1: what the mesh draws with
    bool transparent = false; // also names the texture on channel 6: the transparent pass
};
std::string MaterialTag(const MaterialParams& material);

// A "rotation" key inside an "animation" tag.
std::string RotationKey(Quat q, unsigned tick);

} // namespace scenegen
