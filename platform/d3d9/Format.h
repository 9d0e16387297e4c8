// Direct3D 9 stand-in: the texture formats it supports and their OpenGL counterparts.
#pragma once

#include <epoxy/gl.h>

#include "d3d9/D3D9Types.h"

namespace d3d9 {

struct CFormatInfo {
    UINT bytesPerPixel = 0;  // 0: format not supported
    GLint internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// A8R8G8B8, X8R8G8B8, R5G6B5 and A8; every other format has bytesPerPixel 0.
CFormatInfo GetFormatInfo(D3DFORMAT format);

// Row pitch of a level: whole pixels, rounded up to 4 bytes.
UINT RowPitch(D3DFORMAT format, UINT width);

// Bytes of a w × h level; 0 when the size would not fit in 32 bits.
UINT ImageBytes(D3DFORMAT format, UINT width, UINT height);

}  // namespace d3d9
