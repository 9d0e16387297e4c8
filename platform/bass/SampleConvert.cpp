// BASS stand-in: libopenmpt's float samples to the 16-bit samples BASS mixes.
//
// This loop runs over every sample mixed; it is written so that the compiler turns it
// into vector code (this file is built with -O3 and without trapping float compares):
// clipping before rounding keeps every value in range, and rounding half away from zero
// is a truncation of v +/- 0.5.
#include "bass/SampleConvert.h"

#include <algorithm>
#include <cmath>

namespace bass {

// Built twice, for AVX2 where the processor has it (twice as many samples a step) and
// for the plain x86-64 instruction set; the loader picks one. Not under ThreadSanitizer:
// the loader runs the picking function before the sanitizer's runtime is up, and it
// crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertToInt16(const float* in, std::size_t count, float gain, std::int16_t* out)
{
    const float scale = gain * 32768.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = std::min(std::max(in[i] * scale, -32768.0f), 32767.0f);
        out[i] = static_cast<std::int16_t>(static_cast<int>(v + std::copysign(0.5f, v)));
    }
}

} // namespace bass
