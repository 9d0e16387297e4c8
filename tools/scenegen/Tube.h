// Tapered tubes along curved paths: the trunk, roots, limbs and twigs of the tree.
#pragma once

#include "tools/scenegen/MeshData.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace scenegen {

struct TubeShape {
    std::vector<Vec3> points; // the axis, start to end
    std::vector<float> radii; // one per point
    int sides = 8;            // even: the bark is mapped mirrored round the tube
    float bumps = 0;          // relative radius noise (gnarled bark)
    std::uint32_t seed = 0;
    bool capEnd = true;       // close the end with a short point
};

// A smooth path from a to b leaving a along `startDir`, points about `step` apart,
// swaying sideways by up to `sway` (times the length) in the middle.
std::vector<Vec3> CurvedPath(Vec3 a, Vec3 startDir, Vec3 b, float step, float sway, std::uint32_t seed);

// Appends the tube as one smoothing group; `shade` gives each vertex its colour.
void AddTube(CMeshData& mesh, const TubeShape& tube, const std::function<MeshColor(Vec3)>& shade);

} // namespace scenegen
