// BASS stand-in: a music channel, its play state and the ring it is mixed ahead into.
#include "bass/MusicChannel.h"

#include "bass/SyncTable.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace bass {

// Holds a music's mixed sound in a ring between the mixer and the output. Service writes steps at
// m_written and queues their rows and end in m_pending; TakeOutput adds frames from m_read into
// the output's mix and tells whether another round is due. Both positions grow until Restart
// zeroes them, and modulo m_capacity gives the slot. Queued events come due by Heard, which trails
// m_read by the device latency. Service takes m_lock itself; the other methods rely on their
// caller holding it.
MusicChannel::MusicChannel(DWORD handle, std::unique_ptr<MusicDecoder> decoder, bool calcLength, bool onDevice,
                           std::size_t latencyFrames)
    : m_handle(handle), m_rate(decoder->Rate()), m_decoder(std::move(decoder)), m_calcLength(calcLength), m_onDevice(onDevice),
      m_latency(onDevice ? latencyFrames : 0)
{
    const std::size_t rate = static_cast<std::size_t>(m_rate);
    m_history = m_latency + rate * kLevelWindowMs / 1000;
    std::size_t ahead = onDevice ? rate * kMaxAheadMs / 1000 : 0;
    // The extra step leaves room for a whole step even with the longest mixing-ahead distance
    // waiting and the history kept.
    m_capacity = ahead + m_history + MusicDecoder::kMaxStepFrames;
    m_ring.assign(m_capacity * 2, 0);
}

void MusicChannel::Restart()
{
    m_written = 0;
    m_read = 0;
    m_mixEnded = false;
    m_endFrame = 0;
    m_pending.clear();
    // Positions count from 0 again; a kept old value would leave the new rows below it unlogged.
    m_rowLogFrom = 0;
}

void MusicChannel::Start()
{
    Restart();
    m_state = State::Playing;
}

bool MusicChannel::Pause()
{
    // Stop clears m_mixEnded through Restart, so the flag tells a natural end from a Stop. After a
    // resume, TakeHeard finds m_endFrame already passed and sets Stopped again.
    if (m_state == State::Playing || (m_state == State::Stopped && m_mixEnded)) {
        m_state = State::Paused;
        return true;
    }
    return false;
}

bool MusicChannel::Resume()
{
    if (m_state != State::Paused)
        return false;
    m_state = State::Playing;
    return true;
}

void MusicChannel::Stop()
{
    m_state = State::Stopped;
    Restart();
}

std::uint64_t MusicChannel::Heard() const
{
    if (!m_onDevice)
        return m_written;
    return m_read > m_latency ? m_read - m_latency : 0;
}

DWORD MusicChannel::Level() const
{
    const std::uint64_t window = static_cast<std::uint64_t>(m_rate) * kLevelWindowMs / 1000;
    // After the end m_read runs past m_written, so the window is cut to frames that were mixed.
    const std::uint64_t end = std::min(Heard(), m_written);
    std::uint64_t begin = end > window ? end - window : 0;
    if (m_written > m_capacity)
        begin = std::max(begin, m_written - m_capacity);
    int peak[2] = {0, 0};
    for (std::uint64_t frame = begin; frame < end; ++frame) {
        const std::int16_t* sample = &m_ring[(frame % m_capacity) * 2];
        peak[0] = std::max(peak[0], std::abs(static_cast<int>(sample[0])));
        peak[1] = std::max(peak[1], std::abs(static_cast<int>(sample[1])));
    }
    // Full scale gives 32767 * 128 / 32767 = 128, and a peak of 16384 gives 64.
    auto scale = [](int p) { return static_cast<WORD>(std::min(128, p * 128 / 32767)); };
    return MAKELONG(scale(peak[0]), scale(peak[1]));
}

bool MusicChannel::MixOnce(std::size_t aheadFrames, float globalGain, std::vector<MixEvent>& events)
{
    if (m_state != State::Playing || m_mixEnded)
        return false;
    const std::size_t buffered = m_written > m_read ? static_cast<std::size_t>(m_written - m_read) : 0;
    // The last m_history frames taken by the output stay in the ring: they are being
    // heard, and the levels are measured on them.
    const std::size_t room = m_capacity - m_history - std::min(buffered, m_capacity - m_history);
    const std::size_t at = static_cast<std::size_t>(m_written % m_capacity);
    // A step is one contiguous write, so it stops at the ring's end: with a capacity of 1000 and
    // m_written at 2900, at most 100 frames fit.
    std::size_t frames = std::min({room, m_capacity - at, MusicDecoder::kMaxStepFrames});
    // Has to precede the subtraction below, which would wrap with more than aheadFrames waiting.
    if (buffered >= aheadFrames)
        return false;
    frames = std::min(frames, aheadFrames - buffered);
    if (frames == 0)
        return false;
    // An m_amp of 50 is unity, 100 doubles. Sound already in the ring keeps its old gain.
    m_decoder->SetGain(static_cast<float>(m_amp) / 50.0f * globalGain);
    const std::size_t first = events.size();
    const std::size_t mixed = m_decoder->MixStep(&m_ring[at * 2], frames, events);
    // A row starts somewhere in this step; its non-mix-time syncs wait until the step's
    // start is heard.
    for (std::size_t i = first; i < events.size(); ++i) {
        if (events[i].kind == MixEvent::Row)
            m_pending.push_back({m_written, events[i]});
    }
    m_written += mixed;
    // The decoder ends on a step that renders nothing, so m_written is one past the last frame.
    // Its own End event serves the mix-time syncs; the one queued here waits to be heard.
    if (m_decoder->Ended()) {
        m_mixEnded = true;
        m_endFrame = m_written;
        m_pending.push_back({m_endFrame, {MixEvent::End, 0}});
        return false;
    }
    return true;
}

void MusicChannel::TakeHeard(std::vector<MixEvent>& due)
{
    const std::uint64_t heard = Heard();
    while (!m_pending.empty()) {
        const Pending& next = m_pending.front();
        // A row's frame is the first of its step, the end's is one past the last: with 480 frames
        // heard, an end at 480 is due, a row at 480 is not.
        bool reached = next.event.kind == MixEvent::End ? next.frame <= heard : next.frame < heard;
        if (!reached)
            break;
        due.push_back(next.event);
        m_pending.pop_front();
    }
    // The last mixed frame has been heard: the channel has ended.
    if (m_mixEnded && m_state == State::Playing && heard >= m_endFrame)
        m_state = State::Stopped;
}

std::size_t MusicChannel::Service(std::size_t aheadFrames, std::size_t roundFrames, float globalGain, SyncTable& syncs,
                                  std::vector<std::int16_t>* copy)
{
    std::vector<MixEvent> mixed;
    std::vector<MixEvent> heard;
    std::size_t total = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ahead = aheadFrames;
    }
    for (;;) {
        mixed.clear();
        heard.clear();
        bool more;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Checked on each pass, because a sync fired below may have freed the channel while
            // the lock was open.
            if (m_freed)
                return total;
            if (!m_onDevice)
                m_read = m_written; // nothing waits for an output: all is taken at once
            const std::uint64_t before = m_written;
            more = MixOnce(aheadFrames, globalGain, mixed);
            total += static_cast<std::size_t>(m_written - before);
            if (copy) {
                for (std::uint64_t frame = before; frame < m_written; ++frame) {
                    const std::int16_t* sample = &m_ring[(frame % m_capacity) * 2];
                    copy->insert(copy->end(), sample, sample + 2);
                }
            }
            TakeHeard(heard);
        }
        // Syncs fire with the lock released: m_lock is not recursive, so a sync that takes it
        // would deadlock. Mix-time syncs go first, as without a device a row is in both lists in
        // the same pass.
        for (const MixEvent& event : mixed)
            syncs.Fire(m_handle, event, true);
        for (const MixEvent& event : heard)
            syncs.Fire(m_handle, event, false);
        if (!more || !m_onDevice || total >= roundFrames)
            return total;
    }
}

bool MusicChannel::WantsRound() const
{
    if (m_state != State::Playing)
        return false;
    const std::uint64_t heard = Heard();
    if (!m_pending.empty()) {
        const Pending& next = m_pending.front();
        if (next.event.kind == MixEvent::End ? next.frame <= heard : next.frame < heard)
            return true;
    }
    if (m_mixEnded)
        return heard >= m_endFrame;
    const std::uint64_t buffered = m_written > m_read ? m_written - m_read : 0;
    // At 48000 Hz with m_ahead at 24000, refill is min(4800, 12000) = 4800, so a round is due once
    // fewer than 19200 frames wait.
    const std::size_t refill = std::min<std::size_t>(static_cast<std::size_t>(m_rate) * kRefillMs / 1000, m_ahead / 2);
    if (buffered + refill < m_ahead)
        return true;
    // The next row is mixed as soon as it is within the mixing-ahead distance, as it
    // would be if every round topped the ring up.
    const std::uint64_t mixableNow = m_read + m_ahead - std::min<std::uint64_t>(m_written, m_read + m_ahead);
    // With m_read 1000, m_ahead 24000 and m_written 21000, 4000 frames can be mixed now, so a row
    // 3000 frames off calls for a round.
    return m_decoder->FramesToNextRow() < mixableNow;
}

bool MusicChannel::TakeOutput(std::int32_t* mix, std::size_t frames)
{
    if (m_state != State::Playing)
        return false;
    const std::size_t waiting = m_written > m_read ? static_cast<std::size_t>(m_written - m_read) : 0;
    const std::size_t n = std::min(frames, waiting);
    // Has to run before m_read moves, as it takes m_read for the first frame leaving now.
    LogRowOutputs(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t* sample = &m_ring[((m_read + i) % m_capacity) * 2];
        mix[i * 2] += sample[0];
        mix[i * 2 + 1] += sample[1];
    }
    // After the end the output clock runs on, so that the end is heard; before it, a late
    // mixer leaves a gap instead of skipping sound.
    m_read += (n < frames && m_mixEnded) ? frames : n;
    return WantsRound();
}

void MusicChannel::LogRowOutputs(std::size_t frames)
{
    // The rows still waiting to be heard include every row not yet taken by the output.
    const std::uint64_t end = m_read + frames;
    bool timed = false;
    double now = 0.0;
    for (const Pending& pending : m_pending) {
        // With a device latency a row stays in m_pending after it has left; m_rowLogFrom keeps it
        // from being logged twice.
        if (pending.event.kind != MixEvent::Row || pending.frame < std::max(m_read, m_rowLogFrom))
            continue;
        if (pending.frame >= end)
            break;
        // The clock is read once, and only if a row leaves, so the rows of one take share a time
        // base.
        if (!timed) {
            // timeGetTime's clock (CLOCK_MONOTONIC in milliseconds), to the microsecond.
            timespec clock{};
            clock_gettime(CLOCK_MONOTONIC, &clock);
            const std::uint64_t ms = static_cast<std::uint64_t>(clock.tv_sec) * 1000u +
                                     static_cast<std::uint64_t>(clock.tv_nsec) / 1000000u;
            // The milliseconds wrap at 32 bits before the fraction is added: 2 s and 1234567 ns
            // give 2001.234567.
            now = static_cast<double>(static_cast<DWORD>(ms)) + static_cast<double>(clock.tv_nsec % 1000000) / 1e6;
            timed = true;
        }
        // At 48000 Hz a row 480 frames into the take leaves 10 ms after now.
        const double leave = now + static_cast<double>(pending.frame - m_read) * 1000.0 / m_rate;
        m_rowOutputs.push_back({pending.event.data, leave, leave + static_cast<double>(m_latency) * 1000.0 / m_rate});
        if (m_rowOutputs.size() > kRowOutputLog)
            m_rowOutputs.pop_front();
    }
    m_rowLogFrom = std::max(m_rowLogFrom, end);
}

std::size_t MusicChannel::TakeRowOutputs(BassRowOutput* out, std::size_t max)
{
    std::size_t count = 0;
    // Records are removed as they are handed out, oldest first, so a further call continues after
    // max.
    while (count < max && !m_rowOutputs.empty()) {
        out[count++] = m_rowOutputs.front();
        m_rowOutputs.pop_front();
    }
    return count;
}

} // namespace bass
