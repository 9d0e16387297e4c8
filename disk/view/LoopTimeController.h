// CLoopTimeController: a time controller that loops over one chosen segment of frames,
// from a start time of its own (the disk's butterflies beat their wings this way).
#pragma once

#include "engine/scene/TimeController.h"

#include <cstdint>
#include <utility>
#include <vector>

class CLoopTimeController : public CTimeController {
public:
    CLoopTimeController() = default;

    // With a segment selected: e = trunc((ms - segment start) x ticks per millisecond),
    // the difference taken unsigned, and the tick is tick rate x first frame + e modulo
    // (last - first) x tick rate, so the animation loops over the segment's frames.
    // Without one: e modulo the length.
    std::int32_t GetTick(std::uint32_t ms) override;
    // The segment to loop from timeGetTime() + dwDelay on; an index that names no
    // segment selects none.
    virtual void SelectSegment(int iIndex, std::uint32_t dwDelay);

    void AddSegment(int iFirstFrame, int iLastFrame) { m_segments.emplace_back(iFirstFrame, iLastFrame); }
    // Takes over another controller's time settings: frames, ticks, length and rates.
    void CopyTimeSettings(const CTimeController& other);

    int GetSelectedSegment() const { return m_iSegment; }
    std::uint32_t GetSegmentStart() const { return m_dwSegmentStart; }

private:
    // The selected segment, -1 for none.
    int m_iSegment = -1;
    std::uint32_t m_dwSegmentStart = 0;
    // Pairs of first and last frame.
    std::vector<std::pair<int, int>> m_segments;
};
