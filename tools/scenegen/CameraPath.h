// The disk's camera path: where the eye and the target are at frame n with the
// music-driven spin angle a, as the disk computes them.
#pragma once

#include "tools/scenegen/Vec.h"

#include <cmath>

namespace scenegen {

struct CameraPose {
    Vec3 eye, target;
};

inline CameraPose CameraOnPath(float n, float a)
{
    const double s = 753.98224 + 240.0 * std::cos(n / 120.0);
    CameraPose pose;
    pose.eye = {static_cast<float>(std::sin(s / 480) * std::cos(a / 320) * 250),
                static_cast<float>(std::sin(a / 320) * std::sin(s / 480) * 220), 40};
    pose.target = {static_cast<float>(std::cos(s / 520) * 60), static_cast<float>(std::sin(s / 360) * 60),
                   static_cast<float>(std::cos(s * 0.002) * 150 + 130)};
    return pose;
}

constexpr float kFieldOfView = 1.0471976f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 2000.0f;
constexpr float kAspect = 1.333f;

} // namespace scenegen
