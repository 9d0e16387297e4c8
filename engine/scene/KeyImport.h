// Key import: one keyframe key from a tag of a scene file, appended at the end of its track.
//
// Ticks are read as unsigned integers, values as floats; keys keep the order written.
#pragma once

class CFloatCtrl;
class CQuaternionCtrl;
class CScaleCtrl;
class CVectorCtrl;
namespace tkml {
class CTag;
}

// A vector key from the three named value parameters ("x", "y", "z" or "r", "g", "b")
// and "tick".
void ImportVectorKey(tkml::CTag& tag, CVectorCtrl& track, const char* nameX, const char* nameY, const char* nameZ);
// A quaternion key from "x", "y", "z", "w" and "tick".
void ImportQuaternionKey(tkml::CTag& tag, CQuaternionCtrl& track);
// By "type" (whole text, exact): "axis" adds a quaternion key to the axis track,
// "factor" a vector key to the factor track; any other type adds nothing.
void ImportScaleKey(tkml::CTag& tag, CScaleCtrl& track);
// A float key from the named value parameter and "tick".
void ImportFloatKey(tkml::CTag& tag, CFloatCtrl& track, const char* valueName);
