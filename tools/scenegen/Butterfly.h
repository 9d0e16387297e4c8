// The butterfly: a body and two patterned wings that beat over frames 60 to 78.
//
// Built at the size the disk wants before it scales the "Butterfly" node by 0.05: a
// wingspan of about 360 units (18 in the world: a dozen pixels or more across the
// meadow), head toward +y, the direction the
// disk flies it, wings spread along x. The wings are plain child nodes turning on
// rotation keys about the body's axis: the disk clones the butterfly eight times and
// gives each clone its own clock, which node keys follow, while skin bones would stay
// tied to the nodes of the original.
#pragma once

#include <string>

namespace scenegen {

constexpr int kBeatFirstFrame = 60;
constexpr int kBeatLastFrame = 78;
constexpr int kTickRate = 160;
constexpr float kFrameRate = 30.0f;

// The whole butterfly.tkml as text markup.
std::string ButterflyMarkup();

// Wing lift in radians at a frame of the loop (positive: tips up).
float WingLift(float frame);

} // namespace scenegen
