// Renders a module with libopenmpt to 48 kHz stereo 16-bit PCM, for comparing copies.
#include "RenderModule.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mo3test {

// Loads a module from memory, copies its type and names, then pulls PCM in chunks until the time
// limit or the end of the song. A failed load returns early with `loaded` false and everything
// else empty. Compare takes two such results and measures them sample by sample over their common
// length, so both should be rendered with the same settings.
Rendering RenderModule(const std::vector<std::uint8_t>& file, double seconds, int filterLength)
{
    Rendering result;
    openmpt_module* module = openmpt_module_create_from_memory2(file.data(), file.size(), nullptr, nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr);
    if (!module)
        return result;
    result.loaded = true;
    if (const char* type = openmpt_module_get_metadata(module, "type")) {
        result.type = type;
        openmpt_free_string(type);
    }
    for (std::int32_t i = 0; i < openmpt_module_get_num_patterns(module); ++i) {
        const char* name = openmpt_module_get_pattern_name(module, i);
        result.patternNames.push_back(name ? name : "");
        openmpt_free_string(name);
    }
    for (std::int32_t i = 0; i < openmpt_module_get_num_channels(module); ++i) {
        const char* name = openmpt_module_get_channel_name(module, i);
        result.channelNames.push_back(name ? name : "");
        openmpt_free_string(name);
    }
    // Dither noise differs from run to run; the comparison needs the bare mix.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    if (filterLength)
        openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, filterLength);
    constexpr std::size_t kChunk = 4800;
    // The limit counts frames, not samples: 0.5 seconds gives 24000 frames, read as five chunks of
    // 4800. Without a limit only a read of zero frames ends the loop.
    const std::size_t limit = seconds > 0 ? static_cast<std::size_t>(seconds * 48000) : SIZE_MAX;
    std::int16_t buffer[kChunk * 2];
    std::size_t frames = 0;
    while (frames < limit) {
        const std::size_t want = std::min(kChunk, limit - frames);
        const std::size_t got = openmpt_module_read_interleaved_stereo(module, 48000, want, buffer);
        if (got == 0)
            break;
        result.pcm.insert(result.pcm.end(), buffer, buffer + got * 2);
        frames += got;
    }
    openmpt_module_destroy(module);
    return result;
}

Difference Compare(const Rendering& a, const Rendering& b)
{
    Difference difference;
    const std::size_t samples = std::min(a.pcm.size(), b.pcm.size());
    difference.frames = samples / 2;
    // The longer length less the shared one, halved to frames: 9600 against 9000 samples gives
    // 4500 frames compared and a delta of 300.
    difference.lengthDelta = (std::max(a.pcm.size(), b.pcm.size()) - samples) / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        // Widened to int because two 16-bit samples can lie up to 65535 apart.
        const int delta = std::abs(static_cast<int>(a.pcm[i]) - static_cast<int>(b.pcm[i]));
        if (delta) {
            ++difference.differing;
            difference.largest = std::max(difference.largest, delta);
        }
    }
    return difference;
}

} // namespace mo3test
