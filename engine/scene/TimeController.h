// CTimeController: turns the frame clock (milliseconds) into ticks of a looping animation range.
//
// One is made per loaded scene file from its "animation" settings and shared, counted,
// by every node of that file. A derived class may replace GetTick (the disk's looping
// butterflies play a sub-range that way); Recompute keeps the derived fields in step
// after the settings change.
#pragma once

#include "engine/app/RefCount.h"

#include <cstdint>

class CTimeController : public qex::CRefCount {
public:
    // 0 to 0 frames at 30 frames per second and 160 ticks per frame.
    CTimeController();

    // Slot 3: the tick at a time in milliseconds: first tick + (ms × ticks per
    // millisecond, single precision, truncated, low 32 bits) mod length, the remainder
    // taken unsigned, so the animation loops over [first tick, last tick).
    virtual std::int32_t GetTick(std::uint32_t ms);

    // The derived fields after a change of first or last frame, frame rate or tick rate:
    // first and last tick, length and ticks per millisecond.
    void Recompute();

    std::int32_t m_iFirstFrame = 0;
    std::int32_t m_iFirstTick = 0;
    std::int32_t m_iLastFrame = 0;
    std::int32_t m_iLastTick = 0;
    std::int32_t m_iLength = 0;
    float m_fFrameRate = 30.0f;
    std::int32_t m_iTickRate = 160;
    float m_fTicksPerMs = 4.8f;
};

// The low 32 bits of a single-precision value truncated toward zero, as the 64-bit
// conversion of the x87 gives them: values that do not fit (and NaN) give 0.
std::uint32_t TruncateLow32(float value);
// The same for a product taken in double precision: the milliseconds count from the
// machine's start, and a single-precision product of days' worth of them would move
// in jumps of hundreds of ticks.
std::uint32_t TruncateLow32(double value);
