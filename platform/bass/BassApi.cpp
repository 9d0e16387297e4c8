// BASS stand-in: the BASS_* calls, on the library state, the channels and the syncs.
#include "base/WholeFile.h"
#include "bass/Bass.h"

#include "bass/LastError.h"
#include "bass/Library.h"
#include "bass/RowOutput.h"

#include "win32/Files.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace bass;

namespace {

constexpr DWORD kConfigError = 0xFFFFFFFFu;
constexpr QWORD kLengthError = ~QWORD{0};
constexpr DWORD kLevelError = 0xFFFFFFFFu;
// Also matches an int flags argument of -1 once that is cast to DWORD.
constexpr DWORD kKeep = 0xFFFFFFFFu;
// The flags handed on to the decoder. BASS_MUSIC_CALCLEN is not among them: BASS_MusicLoad passes
// it to the channel instead.
constexpr DWORD kPlayFlags = BASS_MUSIC_LOOP | BASS_MUSIC_RAMP | BASS_MUSIC_NONINTER;
// Bigger files are no modules anyone plays; refusing them keeps a bad path cheap.
constexpr std::size_t kMaxFileBytes = 256u * 1024 * 1024;

// Reads the whole file, then cuts it down to the part asked for. Of a 1000-byte file, offset 200
// with length 0 or 900 leaves 800 bytes, as a length past the end is shortened. An offset equal to
// the size succeeds with no bytes.
bool ReadFilePart(const char* path, DWORD offset, DWORD length, std::vector<unsigned char>& bytes)
{
    std::FILE* file = Win32Fopen(path, "rb");
    if (!file)
        return Fail(false, std::string("cannot open ") + path);
    std::string why;
    const base::WholeFileStatus status = base::ReadWholeStream(file, kMaxFileBytes, bytes, &why);
    std::fclose(file);
    if (status != base::WholeFileStatus::Ok)
        return Fail(false, std::string("cannot read ") + path + ": " + why);
    if (offset > bytes.size()) {
        bytes.clear();
        return Fail(false, std::string("cannot read ") + path + " at the offset given");
    }
    // Cannot wrap below zero, since larger offsets were refused above.
    std::size_t count = bytes.size() - offset;
    if (length != 0 && length < count)
        count = length;
    bytes.erase(bytes.begin(), bytes.begin() + offset);
    bytes.resize(count);
    return true;
}

// The common end of successful calls: clears this thread's failure text so that an older reason
// does not outlast a success.
BOOL Done()
{
    ClearLastError();
    return TRUE;
}

// Takes the library lock, so callers release the channel's lock first; the calls here never hold
// both at once. On the no-sound device there is no output and nothing to wake.
void WakeMixer()
{
    Library& lib = TheLibrary();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (lib.output)
        lib.output->Wake();
}

} // namespace

DWORD BASS_GetVersion()
{
    return MAKELONG(2, 0);
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid)
{
    Library& lib = TheLibrary();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (lib.initialised)
        return Fail(FALSE, "BASS_Init has already been called");
    if (device != -1 && device != 0 && device != 1)
        return Fail(FALSE, "no such device");
    if (freq < 8000 || freq > 192000)
        return Fail(FALSE, "unsupported output rate");
    if (device != 0) {
        std::string error;
        // Opened before the rate and the initialised flag are set, so a failed open leaves the
        // library uninitialised and BASS_Init can be tried again. Device 0 skips this, and the
        // null output then marks the no-sound device for the other calls.
        lib.output = OutputDevice::Open(static_cast<int>(freq), &MixRound, error);
        if (!lib.output)
            return Fail(FALSE, "cannot open the audio output: " + error);
    }
    lib.rate = static_cast<int>(freq);
    lib.initialised = true;
    return Done();
}

// Takes the device and the musics out of the library under the lock, then tears them down without
// it. A sync callback still running may call BASS functions that need this lock, so waiting for
// the mixing thread while holding it could deadlock.
BOOL BASS_Free()
{
    Library& lib = TheLibrary();
    std::unique_ptr<OutputDevice> output;
    std::map<DWORD, std::shared_ptr<MusicChannel>> musics;
    {
        std::lock_guard<std::mutex> guard(lib.lock);
        if (!lib.initialised)
            return Fail(FALSE, "BASS_Init has not been called");
        // The mixing thread cannot wait for itself to end.
        if (lib.output && lib.output->OnMixingThread())
            return Fail(FALSE, "BASS_Free cannot be called from a mix-time sync");
        output = std::move(lib.output);
        // The local map keeps the channels alive until this call returns, while FindMusic already
        // fails for their handles.
        musics.swap(lib.musics);
        lib.initialised = false;
        ++lib.generation;
    }
    // Freed channels mix no more, so the mixing thread ends after the callback it may be
    // running; then the output closes and no sync is left to run.
    for (auto& [handle, channel] : musics) {
        std::lock_guard<std::mutex> guard(channel->Lock());
        channel->SetFreed();
    }
    output.reset();
    for (auto& [handle, channel] : musics)
        lib.syncs.RemoveChannel(handle);
    return Done();
}

// Works before BASS_Init and without the library lock, because both values are atomics that
// MixRound reads anew for each channel. The result is the value stored: asking for a buffer of 5
// ms gives 10. A volume out of range is refused instead, leaving the old one in effect.
DWORD BASS_SetConfig(DWORD option, DWORD value)
{
    Library& lib = TheLibrary();
    switch (option) {
    case BASS_CONFIG_BUFFER:
        // BASS caps the buffer length to its range rather than refusing it.
        value = std::max<DWORD>(10, std::min<DWORD>(value, MusicChannel::kMaxAheadMs));
        lib.bufferMs = value;
        break;
    case BASS_CONFIG_GVOL_MUSIC:
        if (value > 100)
            return Fail(kConfigError, "the music volume is 0 to 100");
        lib.musicVolume = value;
        break;
    default:
        return Fail(kConfigError, "unknown configuration option");
    }
    ClearLastError();
    return value;
}

DWORD BASS_GetConfig(DWORD option)
{
    Library& lib = TheLibrary();
    switch (option) {
    case BASS_CONFIG_BUFFER:
        ClearLastError();
        return lib.bufferMs;
    case BASS_CONFIG_GVOL_MUSIC:
        ClearLastError();
        return lib.musicVolume;
    default:
        return Fail(kConfigError, "unknown configuration option");
    }
}

// Runs in three steps: copy the device's settings under the lock, read and decode without it so
// that a slow load does not hold up other calls, then lock again to register the channel.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    Library& lib = TheLibrary();
    int rate;
    bool onDevice;
    std::size_t latency;
    unsigned generation;
    {
        std::lock_guard<std::mutex> guard(lib.lock);
        if (!lib.initialised)
            return Fail(HMUSIC{0}, "BASS_Init has not been called");
        rate = lib.rate;
        onDevice = lib.output != nullptr;
        latency = onDevice ? lib.output->LatencyFrames() : 0;
        generation = lib.generation;
    }
    if (!file)
        return Fail(HMUSIC{0}, "no file given");
    std::vector<unsigned char> fileBytes;
    const void* data = nullptr;
    std::size_t size = 0;
    // In memory, length counts from offset, so the caller's block must hold offset + length bytes.
    // Nothing else tells its size, which is why 0 is refused here although it means "to the end"
    // for a file.
    if (mem) {
        if (length == 0)
            return Fail(HMUSIC{0}, "a music in memory needs its length");
        data = static_cast<const unsigned char*>(file) + offset;
        size = length;
    } else {
        if (!ReadFilePart(static_cast<const char*>(file), offset, length, fileBytes))
            return 0;
        // This buffer is gone when the call returns, so the decoder must not depend on it after
        // loading.
        data = fileBytes.data();
        size = fileBytes.size();
    }
    std::string error;
    std::unique_ptr<MusicDecoder> decoder = MusicDecoder::Load(data, size, rate, error);
    if (!decoder)
        return Fail(HMUSIC{0}, "not a module libopenmpt reads: " + error);
    decoder->SetPlayFlags(flags & kPlayFlags);

    std::lock_guard<std::mutex> guard(lib.lock);
    // The flag alone is not enough: after a BASS_Free and a new BASS_Init it is true again, but
    // the decoder was made for the old device's rate. The changed generation shows that. The lock
    // is then held until the channel is registered, so BASS_Free cannot slip in between.
    if (!lib.initialised || lib.generation != generation)
        return Fail(HMUSIC{0}, "BASS_Free was called during the load");
    // Counting starts at 1, which leaves 0 to mean failure. BASS_Free does not reset the counter,
    // so a handle from before it does not name a newly loaded music.
    HMUSIC handle = lib.nextMusic++;
    auto channel = std::make_shared<MusicChannel>(handle, std::move(decoder), (flags & BASS_MUSIC_CALCLEN) != 0,
                                                  onDevice, latency);
    lib.musics[handle] = channel;
    if (lib.output)
        lib.output->Add(channel);
    ClearLastError();
    return handle;
}

// The handle goes first, so that new calls no longer find the music, while the local pointer keeps
// the channel alive for calls already using it. Both locks are released before the wait for
// callbacks, since a running callback may need either of them to finish.
BOOL BASS_MusicFree(HMUSIC handle)
{
    Library& lib = TheLibrary();
    std::shared_ptr<MusicChannel> channel;
    {
        std::lock_guard<std::mutex> guard(lib.lock);
        auto it = lib.musics.find(handle);
        if (!lib.initialised || it == lib.musics.end())
            return Fail(FALSE, "not a music handle");
        channel = it->second;
        lib.musics.erase(it);
        if (lib.output)
            lib.output->Remove(channel.get());
    }
    {
        std::lock_guard<std::mutex> guard(channel->Lock());
        channel->SetFreed();
    }
    // Waits for a callback of the music's syncs that is running on another thread.
    lib.syncs.RemoveChannel(handle);
    return Done();
}

BOOL BASS_MusicSetAmplify(HMUSIC handle, DWORD amp)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    if (amp > 100)
        return Fail(FALSE, "the amplification is 0 to 100");
    std::lock_guard<std::mutex> guard(channel->Lock());
    channel->SetAmplify(amp);
    return Done();
}

// A given position seeks and starts the channel whatever its state. With 0xFFFFFFFF, a paused
// channel resumes, a stopped one starts, and one already playing only gets its new flags.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(channel->Lock());
        MusicDecoder& decoder = channel->Decoder();
        if (static_cast<DWORD>(flags) != kKeep)
            decoder.SetPlayFlags(static_cast<DWORD>(flags) & kPlayFlags);
        // A pos of 0x00050002, for example, seeks to order 2, row 5.
        if (pos != kKeep) {
            // libopenmpt's seek resets the playing state (notes, tempo, volumes), which is
            // what `reset` asks for; without it BASS would keep notes sounding.
            if (!decoder.SeekOrderRow(LOWORD(pos), HIWORD(pos)))
                return Fail(FALSE, "no such order and row");
            channel->Start();
        } else if (channel->GetState() == MusicChannel::State::Paused) {
            channel->Resume();
        } else if (channel->GetState() == MusicChannel::State::Stopped) {
            // A music that played to its end starts again from the beginning.
            if (decoder.Ended())
                decoder.SeekSeconds(0);
            channel->Start();
        }
    }
    // Outside the block above, because WakeMixer takes the library lock and the channel's must be
    // free by then.
    WakeMixer();
    return Done();
}

// The order count needs no precalculated length, so only the byte length depends on
// BASS_MUSIC_CALCLEN.
QWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return kLengthError;
    std::lock_guard<std::mutex> guard(channel->Lock());
    if (!playlen) {
        ClearLastError();
        return static_cast<QWORD>(channel->Decoder().OrderCount());
    }
    if (!channel->CalcLength())
        return Fail(kLengthError, "the length was not calculated at load (BASS_MUSIC_CALCLEN)");
    // Whole frames of 16-bit stereo at the output rate.
    const double frames = channel->Decoder().LengthSeconds() * channel->Rate();
    ClearLastError();
    // Rounds to a whole frame before multiplying by its 4 bytes, so the result is always a
    // multiple of 4. At 44100 Hz, 2.5 seconds are 110250 frames, or 441000 bytes.
    return static_cast<QWORD>(frames + 0.5) * 4;
}

float BASS_ChannelBytes2Seconds(DWORD handle, DWORD pos)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return -1.0f;
    ClearLastError();
    return static_cast<float>(static_cast<double>(pos) / (channel->Rate() * 4.0));
}

// No wake is needed here, unlike in BASS_ChannelResume: a pause gives the mixing thread nothing
// new to mix.
BOOL BASS_ChannelPause(DWORD handle)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    std::lock_guard<std::mutex> guard(channel->Lock());
    if (!channel->Pause())
        return Fail(FALSE, "the channel is not playing");
    return Done();
}

BOOL BASS_ChannelResume(DWORD handle)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(channel->Lock());
        if (!channel->Resume())
            return Fail(FALSE, "the channel is not paused");
    }
    WakeMixer();
    return Done();
}

// Succeeds for any valid handle, whatever the channel's state, where pausing and resuming can
// fail.
BOOL BASS_ChannelStop(DWORD handle)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    std::lock_guard<std::mutex> guard(channel->Lock());
    channel->Stop();
    return Done();
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(channel->Lock());
        MusicDecoder& decoder = channel->Decoder();
        // The integer division drops a partial frame: at 44100 Hz, byte 441003 is frame 110250,
        // the same 2.5 seconds as byte 441000.
        const double seconds = static_cast<double>(pos / 4) / channel->Rate();
        // Checked only when the length was calculated at load; without it, the position goes to
        // the decoder unchecked. A position exactly at the end is accepted.
        if (pos != 0 && channel->CalcLength() && seconds > decoder.LengthSeconds())
            return Fail(FALSE, "the position is beyond the end");
        // The decoder moves first, so that the channel restarts from the new place.
        decoder.SeekSeconds(seconds);
        channel->Restart();
    }
    WakeMixer();
    return Done();
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return 0;
    // The sync table is used without the library's or the channel's lock; FindMusic has only made
    // sure that the handle names a music.
    HSYNC sync = TheLibrary().syncs.Add(handle, type, param, proc, user);
    if (!sync)
        return Fail(HSYNC{0}, "unsupported sync type or no callback");
    ClearLastError();
    return sync;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return FALSE;
    // May wait for a running callback, so no lock is held here: that callback could itself be
    // waiting for one in a BASS call.
    if (!TheLibrary().syncs.Remove(handle, sync))
        return Fail(FALSE, "not a sync of this channel");
    return Done();
}

DWORD BASS_ChannelGetLevel(DWORD handle)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return kLevelError;
    std::lock_guard<std::mutex> guard(channel->Lock());
    // Checked under the same lock as the level is read, so the state cannot change in between. The
    // error value cannot be mistaken for a level, as two full peaks of 128 give 0x00800080.
    if (channel->GetState() != MusicChannel::State::Playing)
        return Fail(kLevelError, "the channel is not playing");
    ClearLastError();
    return channel->Level();
}

// Fails for a music without an output device. A null records pointer gives 0 once the handle and
// the device have been checked, so a caller can ask whether records are available without taking
// any.
DWORD BassTakeRowOutputs(HMUSIC handle, BassRowOutput* records, DWORD max)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return kBassRowOutputError;
    std::lock_guard<std::mutex> guard(channel->Lock());
    if (!channel->OnDevice())
        return Fail(kBassRowOutputError, "the music is not played on an output device");
    ClearLastError();
    if (!records)
        return 0;
    return static_cast<DWORD>(channel->TakeRowOutputs(records, max));
}
