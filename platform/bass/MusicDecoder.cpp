// BASS stand-in: one module decoded by libopenmpt, mixed in steps planned around the rows.
#include "bass/MusicDecoder.h"

#include "bass/Bass.h"
#include "bass/SampleConvert.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

namespace bass {

std::unique_ptr<MusicDecoder> MusicDecoder::Load(const void* data, std::size_t size, int rate, std::string& error)
{
    int code = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr, nullptr,
                                                                nullptr, &code, &message, nullptr);
    if (!module) {
        error = message && *message ? message : "libopenmpt does not read it as a module";
        openmpt_free_string(message);
        return nullptr;
    }
    openmpt_free_string(message);
    std::unique_ptr<MusicDecoder> decoder(new MusicDecoder(module, rate));
    decoder->m_lengthSeconds = std::max(0.0, openmpt_module_get_duration_seconds(module));
    decoder->SetPlayFlags(0);
    return decoder;
}

MusicDecoder::MusicDecoder(openmpt_module* module, int rate)
    : m_module(module), m_rate(rate), m_scratch(kMaxStepFrames * 2)
{
    // The song ends where it would repeat; looping is done by continuing after that end
    // (see SetPlayFlags), so that the decoder sees every restart.
    openmpt_module_set_repeat_count(m_module, 0);
    ForgetRow();
}

MusicDecoder::~MusicDecoder()
{
    openmpt_module_destroy(m_module);
}

void MusicDecoder::SetPlayFlags(DWORD flags)
{
    m_flags = flags;
    // "continue": a read at the song's end returns nothing once and the next read goes
    // on from the loop start; "stop": the song ends cleanly at its last row, with no
    // fade-out, as a non-looping BASS music does.
    openmpt_module_ctl_set_text(m_module, "play.at_end", (flags & BASS_MUSIC_LOOP) ? "continue" : "stop");
    // BASS mixes with linear interpolation unless told not to interpolate.
    openmpt_module_set_render_param(m_module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    (flags & BASS_MUSIC_NONINTER) ? 1 : 2);
    // Without ramping, volume changes are immediate (the clicks BASS leaves in too).
    openmpt_module_set_render_param(m_module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    (flags & BASS_MUSIC_RAMP) ? -1 : 0);
}

bool MusicDecoder::SeekOrderRow(int order, int row)
{
    if (order == 0 && row == 0) {
        SeekSeconds(0);
        return true;
    }
    if (order < 0 || order >= openmpt_module_get_num_orders(m_module))
        return false;
    int pattern = openmpt_module_get_order_pattern(m_module, order);
    if (pattern < 0 || pattern >= openmpt_module_get_num_patterns(m_module) || row < 0 ||
        row >= openmpt_module_get_pattern_num_rows(m_module, pattern))
        return false;
    openmpt_module_set_position_order_row(m_module, order, row);
    m_ended = false;
    ForgetRow();
    return true;
}

void MusicDecoder::SeekSeconds(double seconds)
{
    openmpt_module_set_position_seconds(m_module, seconds);
    m_ended = false;
    ForgetRow();
}

int MusicDecoder::OrderCount() const
{
    return openmpt_module_get_num_orders(m_module);
}

void MusicDecoder::ForgetRow()
{
    m_lastOrder = -1;
    m_lastRow = -1;
    // libopenmpt starts a whole row at the next frame after every seek and at a loop.
    m_steps.Restart();
}

namespace {

// libopenmpt's effect numbers (its pattern interface reports them as they are stored).
constexpr std::uint8_t kEffectTempo = 17;        // T: below 0x20 a slide
constexpr std::uint8_t kEffectModExtended = 19;  // XM E: EEx delays the row
constexpr std::uint8_t kEffectS3mExtended = 20;  // IT S: SEx and S6x delay the row; S00 repeats
constexpr std::uint8_t kEffectExtendedParam = 34; // a finer tempo

bool ChangesRowLength(std::uint8_t effect, std::uint8_t param)
{
    switch (effect) {
    case kEffectTempo: return param < 0x20;
    case kEffectModExtended: return (param >> 4) == 0xE;
    case kEffectS3mExtended: return param == 0 || (param >> 4) == 0xE || (param >> 4) == 0x6;
    case kEffectExtendedParam: return true;
    default: return false;
    }
}

} // namespace

std::uint64_t MusicDecoder::PredictRowFrames(int row) const
{
    const int speed = openmpt_module_get_current_speed(m_module);
    const int tempo = openmpt_module_get_current_tempo(m_module);
    if (speed <= 0 || tempo <= 0)
        return 0;
    const int pattern = openmpt_module_get_current_pattern(m_module);
    const int channels = openmpt_module_get_num_channels(m_module);
    for (int channel = 0; channel < channels; ++channel) {
        const std::uint8_t effect =
            openmpt_module_get_pattern_row_channel_command(m_module, pattern, row, channel, OPENMPT_MODULE_COMMAND_EFFECT);
        const std::uint8_t param =
            openmpt_module_get_pattern_row_channel_command(m_module, pattern, row, channel, OPENMPT_MODULE_COMMAND_PARAMETER);
        if (ChangesRowLength(effect, param))
            return 0;
    }
    // A tick of libopenmpt's classic tempo mode: 2.5 / tempo seconds, whole frames.
    const std::uint64_t tickFrames = static_cast<std::uint64_t>(m_rate) * 5 / (2 * static_cast<std::uint64_t>(tempo));
    return static_cast<std::uint64_t>(speed) * std::max<std::uint64_t>(tickFrames, 1);
}

std::size_t MusicDecoder::SafeStepFrames() const
{
    // Tempos above the trackers' range (or low output rates) make rows shorter than
    // kSafeStepFrames: then step by half the current row, estimated the classic way.
    const int speed = openmpt_module_get_current_speed(m_module);
    const int tempo = openmpt_module_get_current_tempo(m_module);
    if (speed <= 0 || tempo <= 0)
        return kSafeStepFrames;
    const double rowFrames = speed * m_rate * 2.5 / tempo;
    const auto half = static_cast<std::size_t>(std::max(16.0, rowFrames / 2));
    return std::min(kSafeStepFrames, half);
}

std::size_t MusicDecoder::Render(std::int16_t* out, std::size_t frames)
{
    std::size_t rendered = openmpt_module_read_interleaved_float_stereo(m_module, m_rate, frames, m_scratch.data());
    ConvertToInt16(m_scratch.data(), rendered * 2, m_gain, out);
    return rendered;
}

std::size_t MusicDecoder::MixStep(std::int16_t* out, std::size_t maxFrames, std::vector<MixEvent>& events)
{
    if (m_ended || maxFrames == 0)
        return 0;
    std::size_t frames = m_steps.NextStep(maxFrames);
    std::size_t rendered = Render(out, frames);
    if (rendered == 0 && (m_flags & BASS_MUSIC_LOOP)) {
        // The end of a looping song: the next read starts the loop, whose first row is
        // reported even when it is the row that was playing (a one-row song).
        ForgetRow();
        frames = m_steps.NextStep(maxFrames);
        rendered = Render(out, frames);
    }
    if (rendered == 0) {
        m_ended = true;
        events.push_back({MixEvent::End, 0});
        return 0;
    }
    if (rendered < frames) {
        // The song's end came inside this step. libopenmpt has already moved to the row
        // it would go on with (where it found the repeat); that row is not played.
        m_steps.Rendered(rendered, false, 0, 0);
        return rendered;
    }
    const int order = openmpt_module_get_current_order(m_module);
    const int row = openmpt_module_get_current_row(m_module);
    const bool started = order != m_lastOrder || row != m_lastRow;
    if (started) {
        m_lastOrder = order;
        m_lastRow = row;
        events.push_back({MixEvent::Row, MAKELONG(static_cast<WORD>(order), static_cast<WORD>(row))});
        m_steps.Rendered(rendered, true, PredictRowFrames(row), SafeStepFrames());
    } else {
        m_steps.Rendered(rendered, false, 0, 0);
    }
    return rendered;
}

} // namespace bass
