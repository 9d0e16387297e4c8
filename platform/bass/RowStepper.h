// BASS stand-in: plans the decoder's render steps around the rows' starts.
//
// libopenmpt reports only the row it is on after a render call, so a row start is known
// no closer than the step it fell in, and a step that held two row starts would lose a
// row. Small steps everywhere are safe but cost a call each; this planner takes large
// steps where the song's tempo says no row can start, and small ones around the frame
// where the next row must start:
//
// - a row whose length can be predicted (its ticks at a steady tempo, no slide or
//   delay) gives a window for the next start: the current row's first frame (as
//   closely as it is known) plus that length. Steps run up to the window, then probe it
//   in at most 16 pieces; a start found there is known to within a piece, so the
//   windows narrow to a single frame within two rows and stay there;
// - rows that cannot be predicted, and the time after a window that passed without a
//   start (a delay, a row that loops onto itself), are mixed in safe steps, shorter
//   than any row can be.
//
// A start found before its window means the prediction does not hold for this song (a
// tempo mode other than the trackers' classic one): after two such surprises the planner
// keeps to safe steps for good.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bass {

class RowStepper {
public:
    // The largest step, where no row can start in it.
    static constexpr std::size_t kMaxStep = 2048;

    // Playback starts (or restarts after a seek or a loop) with a new row at the next frame.
    void Restart();
    // How many frames to render next (at least 1, at most `maxFrames`).
    std::size_t NextStep(std::size_t maxFrames) const;
    // `frames` were rendered. When a row started in them, `rowFrames` is the new row's
    // predicted length (0 when it cannot be predicted) and `safeStep` a step shorter than
    // the rows around it can be.
    void Rendered(std::size_t frames, bool rowStarted, std::uint64_t rowFrames, std::size_t safeStep);

    // Where the current row started: from its earliest to its latest possible frame,
    // counted from the last restart (equal when it is known to the frame).
    // Frames from the next one to be rendered to the earliest frame the next row can
    // start on; 0 when that is not known (it may start at once).
    std::uint64_t FramesToNextRow() const
    {
        return m_windowKnown && !m_distrust && m_nextLo > m_frame ? m_nextLo - m_frame : 0;
    }
    std::uint64_t RowStartEarliest() const { return m_startLo; }
    std::uint64_t RowStartLatest() const { return m_startHi; }
    bool Distrusted() const { return m_distrust; }

private:
    std::uint64_t m_frame = 0; // frames rendered since the restart
    std::uint64_t m_startLo = 0;
    std::uint64_t m_startHi = 0;
    bool m_windowKnown = false; // the next start lies in [m_nextLo, m_nextHi]
    std::uint64_t m_nextLo = 0;
    std::uint64_t m_nextHi = 0;
    std::size_t m_safeStep = 1;
    int m_surprises = 0;
    bool m_distrust = false;
};

} // namespace bass
