// The one light set-up the scene's content is painted for: where the sun stands and
// what colour the sky's light is. The sky box, the baked shadows and the lights of
// the tree's scene file all read it, so the picture agrees with itself.
#pragma once

#include "tools/scenegen/Vec.h"

namespace scenegen {

// Unit vector from the scene toward the sun: high in the south-west, so that the
// disk's first view (from +x, looking back toward the tree) is lit from the upper left
// and a little from behind the listener.
inline Vec3 SunDirection() { return Normalize(Vec3{0.45f, -0.62f, 0.78f}); }

inline Vec3 SunColor() { return {1.0f, 0.94f, 0.82f}; }
inline float SunIntensity() { return 1.0f; }
inline Vec3 AmbientColor() { return {0.50f, 0.54f, 0.62f}; }
inline float AmbientIntensity() { return 1.0f; }

} // namespace scenegen
