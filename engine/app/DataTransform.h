// CDataTransform: a transformation of a block of bytes into a new buffer, either way.
#pragma once

#include "engine/core/ByteBuffer.h"

#include <cstdint>

class CDataTransform {
public:
    virtual ~CDataTransform() = default;
    // direction false: forward (compress); true: backward (decompress).
    virtual CByteBuffer Process(const void* data, std::uint32_t length, bool direction) = 0;
};
