// CCompressor: zlib deflate and inflate streams kept alive between blocks.
//
// Each compressed block ends with a sync flush (00 00 FF FF) and no final block, so a
// stream is a series of blocks that a decompressor reads in the same order. Both
// streams start afresh once they have carried 256 KiB.
#pragma once

#include "engine/app/DataTransform.h"

#include <zlib.h>

class CCompressor : public CDataTransform {
public:
    CCompressor() = default;
    ~CCompressor() override;
    CCompressor(const CCompressor&) = delete;
    CCompressor& operator=(const CCompressor&) = delete;

    // (Re)starts both streams at the given level. Raises on failure.
    void Init(int level);
    // direction false compresses, true decompresses. Raises on failure.
    CByteBuffer Process(const void* data, std::uint32_t length, bool direction) override;

    // Makes a call fail once it has produced more than `bytes` bytes, so that a
    // hostile stream cannot expand without bound. 0 (the default) means no limit.
    void SetOutputLimit(std::uint32_t bytes) { m_dwOutputLimit = bytes; }

    static constexpr std::uint32_t RESTART_AFTER = 0x40000;

private:
    void End();

    z_stream m_deflate{};
    z_stream m_inflate{};
    int m_nLevel = 0;
    std::uint32_t m_dwOutputLimit = 0;
    bool m_bDeflateInit = false;
    bool m_bInflateInit = false;
};
