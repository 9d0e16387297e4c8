#include "tools/mo3/TrackerBlocks.h"
#include "tools/mo3/PlaybackFlags.h"

#include <algorithm>
#include <cstring>

namespace mo3 {

namespace {

constexpr std::size_t kMaxPluginSlots = 250;
constexpr std::size_t kRoutedChannels = 64;
constexpr std::uint16_t kMaxChannels = 127;

bool IsMagic(const std::uint8_t* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

// Extension fields are named by big-endian codes that libopenmpt compares with a
// little-endian read, so "DT.." is stored as "..TD".
bool IsFieldCode(const std::uint8_t* p, const char* code)
{
    return p[0] == code[3] && p[1] == code[2] && p[2] == code[1] && p[3] == code[0];
}

// libopenmpt's test for a field code it reads on: printable ASCII, roughly.
bool IsTextCode(const std::uint8_t* p)
{
    const std::uint32_t code = GetU32(p);
    return !(code & 0x80808080u) && (code & 0x60606060u);
}

// A field's value as libopenmpt reads a sized integer: none when empty, the bytes there
// are when shorter than the value, the value's own bytes when longer.
std::uint32_t SizedValue(const std::uint8_t* p, std::size_t size, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < std::min(size, width); ++i)
        value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

void ReadChannelRouting(const std::uint8_t* chunk, std::size_t size, Module& module)
{
    module.blocks.channelPlugins.assign(kRoutedChannels, 0);
    for (std::size_t i = 0; i < kRoutedChannels && 4 * i + 4 <= size; ++i)
        module.blocks.channelPlugins[i] = GetU32(chunk + 4 * i);
}

// The song extension fields whose values the model holds itself.
void ApplySongField(const std::uint8_t* code, const std::uint8_t* value, std::size_t size, bool readChannelCount,
                    Module& module)
{
    PlaybackSettings& playback = module.playback;
    if (IsFieldCode(code, "DT..")) {
        module.tempo = SizedValue(value, size, 4);
    } else if (IsFieldCode(code, "C...")) {
        if (readChannelCount) {
            const auto channels = static_cast<std::uint16_t>(SizedValue(value, size, 2));
            module.channels = std::clamp(channels, module.channels, kMaxChannels);
        }
    } else if (IsFieldCode(code, "PMM.")) {
        playback.mixLevels = static_cast<std::uint8_t>(SizedValue(value, size, 4));
    } else if (IsFieldCode(code, "LSWV")) {
        if (const std::uint32_t version = SizedValue(value, size, 4))
            playback.lastSavedWith = version;
    } else if (IsFieldCode(code, "SPA.")) {
        playback.samplePreAmp = SizedValue(value, size, 4);
    } else if (IsFieldCode(code, "MSF.")) {
        playback.behaviours.assign(kPlaybackFlagCount, false);
        for (std::size_t bit = 0; bit < std::min<std::size_t>(size * 8, kPlaybackFlagCount); ++bit)
            playback.behaviours[bit] = (value[bit / 8] >> (bit % 8)) & 1;
    }
}

} // namespace

bool ReadMixPlugins(CModuleInput& in, std::size_t end, Module& module)
{
    end = std::min(end, in.Size());
    bool beRoTracker = false;
    while (in.Tell() + 9 <= end) {
        const std::uint8_t* code = in.Current();
        const std::uint32_t size = GetU32(code + 4);
        if (IsMagic(code, "IMPI") || IsMagic(code, "IMPS") || IsMagic(code, "XTPM") || IsMagic(code, "STPM") ||
            size > end - in.Tell() - 8)
            break;
        const std::uint8_t* chunk = code + 8;
        if (IsMagic(code, "CHFX")) {
            ReadChannelRouting(chunk, size, module);
        } else if (code[0] == 'F' && (code[1] == 'X' || IsDigit(code[1])) && IsDigit(code[2]) && IsDigit(code[3])) {
            std::size_t slot = (code[2] - '0') * 10u + (code[3] - '0');
            if (code[1] != 'X')
                slot += (code[1] - '0') * 100u;
            if (slot < kMaxPluginSlots)
                module.blocks.plugins.push_back({static_cast<std::uint8_t>(slot), std::vector<std::uint8_t>(chunk, chunk + size)});
        } else if (IsMagic(code, "MODU")) {
            beRoTracker = true;
            module.playback.lastSavedWith = 0;
        }
        in.Skip(8 + static_cast<std::size_t>(size), "a mix plugin");
    }
    return beRoTracker;
}

bool ReadInstrumentExtensions(CModuleInput& in, std::size_t instrumentCount, Module& module)
{
    if (!in.CanRead(4) || !IsMagic(in.Current(), "XTPM"))
        return false;
    const std::uint8_t* start = in.Current();
    in.Skip(4, "the OpenMPT instrument extensions");
    while (in.CanRead(6)) {
        const std::uint8_t* field = in.Current();
        if (IsMagic(field, "STPM") || IsMagic(field, "228\x04") || !IsTextCode(field))
            break;
        const std::size_t size = GetU16(field + 4);
        in.Skip(6, "the OpenMPT instrument extensions");
        in.Skip(size * instrumentCount, "the OpenMPT instrument extensions");
    }
    module.blocks.instrumentExtensions.assign(start, in.Current());
    return true;
}

bool ReadSongExtensions(CModuleInput& in, bool readChannelCount, Module& module)
{
    if (!in.CanRead(4) || !IsMagic(in.Current(), "STPM"))
        return false;
    in.Skip(4, "the OpenMPT song extensions");
    module.playback.behaviours.assign(kPlaybackFlagCount, false);
    const std::uint8_t* start = in.Current();
    while (in.CanRead(7)) {
        const std::uint8_t* field = in.Current();
        const std::size_t size = GetU16(field + 4);
        // libopenmpt stops at the MPTM block, at a code that is no text and at a field
        // cut by the end of the file; the writer's own fields then follow in the copy.
        if (IsMagic(field, "228\x04") || !IsTextCode(field) || !in.CanRead(6 + size))
            break;
        ApplySongField(field, field + 6, size, readChannelCount, module);
        in.Skip(6 + size, "the OpenMPT song extensions");
    }
    module.blocks.songExtensions.assign(start, in.Current());
    return true;
}

} // namespace mo3
