// BASS stand-in: a music channel, its play state and the ring it is mixed ahead into.
#pragma once

#include "bass/MusicDecoder.h"
#include "bass/RowOutput.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace bass {

class SyncTable;

// Frame positions count from the last start or seek: `m_written` frames have been
// mixed into the ring, `m_read` frames taken by the output. What the listener hears is
// `latency` frames behind what the output took (the device's own buffer).
class MusicChannel {
public:
    enum class State { Stopped, Playing, Paused };

    // onDevice: false without an output device, where what is mixed counts as heard at
    // once. latencyFrames: the device's own buffer.
    MusicChannel(DWORD handle, std::unique_ptr<MusicDecoder> decoder, bool calcLength, bool onDevice,
                 std::size_t latencyFrames);

    DWORD Handle() const { return m_handle; }
    int Rate() const { return m_rate; }
    std::mutex& Lock() { return m_lock; }

    // --- the calls, each under Lock() --------------------------------------------------
    MusicDecoder& Decoder() { return *m_decoder; }
    bool CalcLength() const { return m_calcLength; }
    State GetState() const { return m_state; }
    void SetAmplify(DWORD amp) { m_amp = amp; }
    // Starts from where the decoder stands, with an empty ring.
    void Start();
    // False when the channel is not playing. A channel that reached its end by itself
    // may be paused and resumed (it stays silent): its owner may not have heard of the
    // end yet when it pauses.
    bool Pause();
    // False when the channel is not paused.
    bool Resume();
    // Stops and drops what was mixed but not heard.
    void Stop();
    // Drops what was mixed but not heard, after the decoder was moved.
    void Restart();
    // Left level in the low word, right in the high word (0..128): the peaks of the
    // last 20 ms heard.
    DWORD Level() const;
    bool OnDevice() const { return m_onDevice; }
    bool Freed() const { return m_freed; }
    void SetFreed() { m_freed = true; m_state = State::Stopped; }

    // --- mixing ---------------------------------------------------------------------------
    // Mixes ahead until `aheadFrames` are waiting for the output (or `roundFrames` have
    // been mixed, so that slow syncs cannot hold the mixing thread on one channel), one
    // step at a time, firing each step's syncs as it is mixed, then fires the syncs of
    // what has been heard. `globalGain` is the global music volume (1 = full). Takes Lock() itself.
    // Without an output device it mixes one step of at most `aheadFrames`, and `copy`
    // (when given) receives it. Returns the frames mixed.
    std::size_t Service(std::size_t aheadFrames, std::size_t roundFrames, float globalGain, SyncTable& syncs,
                        std::vector<std::int16_t>* copy = nullptr);
    // The output takes `frames` frames and adds them into `mix` (interleaved stereo).
    // Lock held by the caller. True when the channel wants a mixing round now: its ring
    // has run down by a refill, its next row has come within the mixing-ahead distance
    // (so that a mix-time sync fires as early before it is heard as always), or what it
    // has to tell has been heard (syncs, its end). Otherwise the mixing thread sleeps on.
    bool TakeOutput(std::int32_t* mix, std::size_t frames);
    // Lock held: moves the records of the rows that have left for the device (see
    // bass/RowOutput.h) into `out`, at most `max`; returns how many.
    std::size_t TakeRowOutputs(BassRowOutput* out, std::size_t max);

    static constexpr std::size_t kMaxAheadMs = 5000;
    // How far the ring may run down before a round refills it, when no row calls sooner.
    static constexpr std::size_t kRefillMs = 100;
    static constexpr std::size_t kLevelWindowMs = 20;
    static constexpr std::size_t kRowOutputLog = 1024;

private:
    struct Pending {
        std::uint64_t frame;
        MixEvent event;
    };
    // Lock held: mixes one step; returns false when nothing more can be mixed now.
    bool MixOnce(std::size_t aheadFrames, float globalGain, std::vector<MixEvent>& events);
    std::uint64_t Heard() const;
    // Lock held: moves the events that have been heard into `due`.
    void TakeHeard(std::vector<MixEvent>& due);
    // Lock held: whether a round has work now (see TakeOutput).
    bool WantsRound() const;
    // Lock held: records the rows whose first frame the output takes now.
    void LogRowOutputs(std::size_t frames);

    DWORD m_handle;
    int m_rate;
    std::mutex m_lock;
    std::unique_ptr<MusicDecoder> m_decoder;
    bool m_calcLength;
    bool m_onDevice;
    std::size_t m_latency;
    bool m_freed = false;
    State m_state = State::Stopped;
    DWORD m_amp = 50;

    std::vector<std::int16_t> m_ring;
    std::size_t m_capacity; // frames
    std::size_t m_history;  // frames kept behind the output for levels
    std::uint64_t m_written = 0;
    std::uint64_t m_read = 0;
    bool m_mixEnded = false;
    std::uint64_t m_endFrame = 0;
    std::deque<Pending> m_pending;
    std::size_t m_ahead = 0; // the mixing-ahead distance of the last round, frames
    // When rows left for the device; the rows before m_rowLogFrom are in it.
    std::deque<BassRowOutput> m_rowOutputs;
    std::uint64_t m_rowLogFrom = 0;
};

} // namespace bass
