// BASS stand-in: one module decoded by libopenmpt, mixed in steps shorter than a row.
#include "bass/MusicDecoder.h"

#include "bass/Bass.h"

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
}

std::size_t MusicDecoder::StepFrames() const
{
    // Tempos above the trackers' range (or low output rates) make rows shorter than
    // kMaxStepFrames: then step by half the current row, estimated the classic way
    // (a tick is 2.5 / tempo seconds).
    int speed = openmpt_module_get_current_speed(m_module);
    int tempo = openmpt_module_get_current_tempo(m_module);
    if (speed <= 0 || tempo <= 0)
        return kMaxStepFrames;
    double rowFrames = speed * m_rate * 2.5 / tempo;
    auto half = static_cast<std::size_t>(std::max(16.0, rowFrames / 2));
    return std::min(kMaxStepFrames, half);
}

std::size_t MusicDecoder::Render(std::int16_t* out, std::size_t frames)
{
    std::size_t rendered = openmpt_module_read_interleaved_float_stereo(m_module, m_rate, frames, m_scratch.data());
    const float scale = m_gain * 32768.0f;
    for (std::size_t i = 0; i < rendered * 2; ++i) {
        float v = m_scratch[i] * scale;
        v = std::clamp(v, -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
    return rendered;
}

std::size_t MusicDecoder::MixStep(std::int16_t* out, std::size_t maxFrames, std::vector<MixEvent>& events)
{
    if (m_ended || maxFrames == 0)
        return 0;
    std::size_t frames = std::min(maxFrames, StepFrames());
    std::size_t rendered = Render(out, frames);
    if (rendered == 0 && (m_flags & BASS_MUSIC_LOOP)) {
        // The end of a looping song: the next read starts the loop, whose first row is
        // reported even when it is the row that was playing (a one-row song).
        ForgetRow();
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
        return rendered;
    }
    int order = openmpt_module_get_current_order(m_module);
    int row = openmpt_module_get_current_row(m_module);
    if (order != m_lastOrder || row != m_lastRow) {
        m_lastOrder = order;
        m_lastRow = row;
        events.push_back({MixEvent::Row, MAKELONG(static_cast<WORD>(order), static_cast<WORD>(row))});
    }
    return rendered;
}

} // namespace bass
