// CLoopTimeController: ticks looping over a segment of frames.
#include "disk/view/LoopTimeController.h"

#include "win32/Win32.h"

std::int32_t CLoopTimeController::GetTick(std::uint32_t ms)
{
    const double elapsed = static_cast<double>(ms - m_dwSegmentStart);
    const std::uint32_t e = TruncateLow32(elapsed * static_cast<double>(m_fTicksPerMs));
    if (m_iSegment < 0 || static_cast<std::size_t>(m_iSegment) >= m_segments.size()) {
        // An empty range has nowhere to loop: it stands still.
        if (m_iLength <= 0)
            return 0;
        return static_cast<std::int32_t>(e % static_cast<std::uint32_t>(m_iLength));
    }
    const auto [first, last] = m_segments[static_cast<std::size_t>(m_iSegment)];
    // Products wrap as 32-bit values, as the controller's own do; a segment of no frames
    // (or one given backwards) stands at its first frame.
    const std::uint32_t start = static_cast<std::uint32_t>(m_iTickRate) * static_cast<std::uint32_t>(first);
    const std::int64_t span = (static_cast<std::int64_t>(last) - first) * m_iTickRate;
    if (span <= 0 || span > 0xFFFFFFFFll)
        return static_cast<std::int32_t>(start);
    return static_cast<std::int32_t>(start + e % static_cast<std::uint32_t>(span));
}

void CLoopTimeController::SelectSegment(int iIndex, std::uint32_t dwDelay)
{
    m_dwSegmentStart = timeGetTime() + dwDelay;
    m_iSegment = iIndex;
}

void CLoopTimeController::CopyTimeSettings(const CTimeController& other)
{
    m_iFirstFrame = other.m_iFirstFrame;
    m_iFirstTick = other.m_iFirstTick;
    m_iLastFrame = other.m_iLastFrame;
    m_iLastTick = other.m_iLastTick;
    m_iLength = other.m_iLength;
    m_fFrameRate = other.m_fFrameRate;
    m_iTickRate = other.m_iTickRate;
    m_fTicksPerMs = other.m_fTicksPerMs;
}
