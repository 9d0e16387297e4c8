// BASS stand-in: one module decoded by libopenmpt, mixed in steps shorter than a row.
#pragma once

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
    // spans a whole row, so no row goes unreported.
    std::size_t MixStep(std::int16_t* out, std::size_t maxFrames, std::vector<MixEvent>& events);
    bool Ended() const { return m_ended; }

    // The first pass through the song, as libopenmpt measures it.
    double LengthSeconds() const { return m_lengthSeconds; }
    int OrderCount() const;
    int Rate() const { return m_rate; }

    // The largest step: below the shortest row of the trackers' tempo range (speed 1
    // at 255 BPM is 2.5 / 255 s, 470 frames at 48 kHz).
    static constexpr std::size_t kMaxStepFrames = 256;

private:
    MusicDecoder(openmpt_module* module, int rate);
    std::size_t StepFrames() const;
    std::size_t Render(std::int16_t* out, std::size_t frames);
    void ForgetRow();

    openmpt_module* m_module;
    int m_rate;
    DWORD m_flags = 0;
    float m_gain = 1.0f;
    bool m_ended = false;
    int m_lastOrder = -1;
    int m_lastRow = -1;
    double m_lengthSeconds = 0;
    std::vector<float> m_scratch;
};

} // namespace bass
