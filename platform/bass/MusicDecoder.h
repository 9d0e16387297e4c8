// BASS stand-in: one module decoded by libopenmpt, mixed in steps planned around the rows.
#pragma once

#include "bass/RowStepper.h"
#include "win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct openmpt_module;

namespace bass {

// Something that happened while a step was mixed, in the order it happened.
struct MixEvent {
    enum Kind { Row, End };
    Kind kind;
    // Row: the order in the low word, the row in the high word.
    DWORD data;
};

class MusicDecoder {
public:
    // Decodes a module or MO3 file held in memory. Returns null with a reason in `error`
    // when libopenmpt does not read it.
    static std::unique_ptr<MusicDecoder> Load(const void* data, std::size_t size, int rate, std::string& error);
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    // BASS_MUSIC_LOOP, BASS_MUSIC_RAMP and BASS_MUSIC_NONINTER; other bits are ignored.
    void SetPlayFlags(DWORD flags);
    DWORD PlayFlags() const { return m_flags; }
    // Linear gain applied to the rendered sound (1 = libopenmpt's level).
    void SetGain(float gain) { m_gain = gain; }
    // Moves to an order and row (false when libopenmpt refuses it), or to a time; the
    // row reached is reported again by the next step.
    bool SeekOrderRow(int order, int row);
    void SeekSeconds(double seconds);

    // Renders at most `maxFrames` frames of 16-bit stereo into `out` and returns how
    // many. Appends a Row event when a row started in this step and an End event when
    // the song ended (then nothing more is rendered until the next seek). A step never
    // holds two row starts, so no row goes unreported; where the rows' lengths can be
    // predicted, a row's step starts with the row's first frame (see RowStepper).
    std::size_t MixStep(std::int16_t* out, std::size_t maxFrames, std::vector<MixEvent>& events);
    // Where the current row started, in frames since the last start or seek: the first
    // frame of the step that reported it, and the last frame it may have started on.
    std::uint64_t RowStartEarliest() const { return m_steps.RowStartEarliest(); }
    // Frames that can be mixed before the next row may start (0: it may start at once).
    std::uint64_t FramesToNextRow() const { return m_ended ? ~std::uint64_t{0} : m_steps.FramesToNextRow(); }
    std::uint64_t RowStartLatest() const { return m_steps.RowStartLatest(); }
    bool Ended() const { return m_ended; }

    // The first pass through the song, as libopenmpt measures it.
    double LengthSeconds() const { return m_lengthSeconds; }
    int OrderCount() const;
    int Rate() const { return m_rate; }

    // The largest step.
    static constexpr std::size_t kMaxStepFrames = RowStepper::kMaxStep;
    // The step where a row's length cannot be predicted: below the shortest row of the
    // trackers' tempo range (speed 1 at 255 BPM is 2.5 / 255 s, 470 frames at 48 kHz).
    static constexpr std::size_t kSafeStepFrames = 256;

private:
    MusicDecoder(openmpt_module* module, int rate);
    std::size_t Render(std::int16_t* out, std::size_t frames);
    // A new row follows at the next frame rendered (start, seek, loop).
    void ForgetRow();
    // The current row's length at libopenmpt's classic tempo, or 0 when something on the
    // row changes its length (a tempo slide, a delay, an extended parameter).
    std::uint64_t PredictRowFrames(int row) const;
    // A step that cannot hold two row starts at the current speed and tempo.
    std::size_t SafeStepFrames() const;

    openmpt_module* m_module;
    int m_rate;
    DWORD m_flags = 0;
    float m_gain = 1.0f;
    bool m_ended = false;
    int m_lastOrder = -1;
    int m_lastRow = -1;
    double m_lengthSeconds = 0;
    RowStepper m_steps;
    std::vector<float> m_scratch;
};

} // namespace bass
