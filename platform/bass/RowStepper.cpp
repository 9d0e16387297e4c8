// BASS stand-in: plans the decoder's render steps around the rows' starts.
#include "bass/RowStepper.h"

#include <algorithm>

namespace bass {

namespace {

constexpr std::uint64_t kWindowPieces = 16;

} // namespace

void RowStepper::Restart()
{
    m_frame = 0;
    m_startLo = m_startHi = 0;
    // The first row starts at the very next frame: probe it alone to learn its tempo.
    m_windowKnown = true;
    m_nextLo = m_nextHi = 0;
    m_safeStep = 1;
}

std::size_t RowStepper::NextStep(std::size_t maxFrames) const
{
    std::uint64_t step = m_safeStep;
    if (m_windowKnown && !m_distrust) {
        if (m_frame < m_nextLo) {
            step = std::min<std::uint64_t>(kMaxStep, m_nextLo - m_frame);
        } else if (m_frame <= m_nextHi) {
            const std::uint64_t width = m_nextHi - m_nextLo + 1;
            const std::uint64_t piece = (width + kWindowPieces - 1) / kWindowPieces;
            step = std::min(piece, m_nextHi + 1 - m_frame);
        }
    }
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(step, 1, std::max<std::size_t>(maxFrames, 1)));
}

void RowStepper::Rendered(std::size_t frames, bool rowStarted, std::uint64_t rowFrames, std::size_t safeStep)
{
    if (frames == 0)
        return;
    const std::uint64_t first = m_frame;
    m_frame += frames;
    if (!rowStarted) {
        // Past the window without a start: the row runs long (a delay, a loop onto itself).
        if (m_windowKnown && m_frame > m_nextHi)
            m_windowKnown = false;
        return;
    }
    if (m_windowKnown && m_frame <= m_nextLo && first > 0 && ++m_surprises >= 2)
        m_distrust = true;
    m_startLo = first;
    m_startHi = m_frame - 1;
    m_safeStep = std::max<std::size_t>(safeStep, 1);
    m_windowKnown = rowFrames > 0;
    m_nextLo = m_startLo + rowFrames;
    m_nextHi = m_startHi + rowFrames;
}

} // namespace bass
