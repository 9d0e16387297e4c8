// Direct3D 9 stand-in: texture format layouts and their OpenGL upload parameters.
#include "d3d9/Format.h"

#include <cstdint>

namespace d3d9 {

CFormatInfo GetFormatInfo(D3DFORMAT format)
{
    CFormatInfo f;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // Little-endian ARGB words are B, G, R, A bytes in memory.
        f = {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        break;
    case D3DFMT_X8R8G8B8:
        f = {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        break;
    case D3DFMT_R5G6B5:
        // Red in the top five bits, as GL's 5_6_5 packing.
        f = {2, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        break;
    case D3DFMT_A8:
        // Alpha only: the colour channels read as 0.
        f = {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
        break;
    default:
        break;
    }
    return f;
}

UINT RowPitch(D3DFORMAT format, UINT width)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(GetFormatInfo(format).bytesPerPixel) * width;
    const std::uint64_t pitch = (bytes + 3) & ~std::uint64_t{3};
    return pitch > 0x7FFFFFFFu ? 0 : static_cast<UINT>(pitch);
}

UINT ImageBytes(D3DFORMAT format, UINT width, UINT height)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(RowPitch(format, width)) * height;
    return bytes > 0x7FFFFFFFu ? 0 : static_cast<UINT>(bytes);
}

}  // namespace d3d9
