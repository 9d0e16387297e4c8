// Fuzz target: the BMP reader of the D3DX stand-in on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "d3dx9/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    d3dx9::CDecodedImage image;
    if (d3dx9::DecodeBmp(data, size, image)) {
        // A decoded image is whole: one pixel per position.
        if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
            __builtin_trap();
    } else if (!image.pixels.empty()) {
        __builtin_trap();
    }
    return 0;
}
