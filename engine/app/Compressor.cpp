// CCompressor: zlib deflate and inflate streams kept alive between blocks.
#include "engine/app/Compressor.h"

#include "engine/error/Error.h"

namespace {

const char* ZlibMessage(const z_stream& stream, int result)
{
    if (stream.msg)
        return stream.msg;
    return zError(result);
}

} // namespace

CCompressor::~CCompressor()
{
    End();
}

void CCompressor::End()
{
    if (m_bDeflateInit)
        deflateEnd(&m_deflate);
    if (m_bInflateInit)
        inflateEnd(&m_inflate);
    m_bDeflateInit = false;
    m_bInflateInit = false;
}

void CCompressor::Init(int level)
{
    End();
    m_nLevel = level;
    m_deflate = z_stream{};
    m_inflate = z_stream{};
    int result = deflateInit(&m_deflate, level);
    if (result != Z_OK)
        qex::RaiseErrorF("Failed to initialize for compression.\nError message: %s", ZlibMessage(m_deflate, result));
    m_bDeflateInit = true;
    result = inflateInit(&m_inflate);
    if (result != Z_OK)
        qex::RaiseErrorF("Failed to initialize for decompression.\nError message: %s", ZlibMessage(m_inflate, result));
    m_bInflateInit = true;
}

CByteBuffer CCompressor::Process(const void* data, std::uint32_t length, bool direction)
{
    if (!m_bDeflateInit || !m_bInflateInit)
        Init(m_nLevel);
    if (m_inflate.total_out > RESTART_AFTER || m_deflate.total_in > RESTART_AFTER)
        Init(m_nLevel);

    z_stream& stream = direction ? m_inflate : m_deflate;
    const uLong startIn = stream.total_in;
    const uLong startOut = stream.total_out;
    const auto* input = static_cast<const Bytef*>(data);

    CByteBuffer result;
    bool called = false;
    int last = Z_OK;
    for (;;) {
        std::uint32_t consumed = static_cast<std::uint32_t>(stream.total_in - startIn);
        std::uint32_t produced = static_cast<std::uint32_t>(stream.total_out - startOut);
        stream.next_in = const_cast<Bytef*>(input) + consumed;
        stream.avail_in = length - consumed;
        result.CommitSize(produced);

        // A call is complete once it succeeded with output space to spare: then zlib has
        // nothing more to give for this input. (All input consumed alone is not enough
        // when decompressing: output may still be pending inside the stream.)
        if (called && last == Z_OK && stream.avail_out > 0 && (!direction || stream.avail_in == 0))
            return result;

        // Grow the output by at least 1 KiB, geometrically for large blocks.
        std::uint32_t capacity = result.GetCapacity();
        std::uint32_t step = capacity < 1024 ? 1024 : capacity;
        result.Reserve(capacity + step);
        stream.next_out = result.GetData() + produced;
        stream.avail_out = result.GetCapacity() - produced;

        const bool inputConsumed = stream.avail_in == 0;
        last = direction ? inflate(&stream, Z_NO_FLUSH) : deflate(&stream, Z_SYNC_FLUSH);
        // A block that exactly filled the output space leaves one more call with all
        // input consumed, which has nothing to do: zlib answers that with Z_BUF_ERROR.
        // After an earlier successful call that is the end of the block, not a failure.
        if (direction && called && last == Z_BUF_ERROR && inputConsumed) {
            result.CommitSize(static_cast<std::uint32_t>(stream.total_out - startOut));
            return result;
        }
        called = true;
        bool tooLarge = m_dwOutputLimit != 0 && stream.total_out - startOut > m_dwOutputLimit;
        if (last != Z_OK || tooLarge) {
            const char* message = tooLarge ? "output too large" : ZlibMessage(stream, last);
            result.Clear();
            if (direction)
                qex::RaiseErrorF("Failed to inflate data.\nError message: %s", message);
            qex::RaiseErrorF("Failed to deflate data.\nError message: %s", message);
        }
    }
}
