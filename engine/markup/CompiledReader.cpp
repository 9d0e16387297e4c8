// Reading compiled markup: the zlib-compressed serialised tag tree after "TKMC".
#include "engine/markup/CompiledReader.h"

#include "engine/error/Error.h"
#include "engine/markup/Compressor.h"
#include "engine/markup/Document.h"
#include "engine/markup/MarkupLimits.h"

#include <cstring>
#include <string>
#include <zlib.h>

namespace tkml {

namespace {

// Inflates without keeping the output, to refuse a stream that would expand beyond
// MAX_COMPILED_SIZE before the compressor allocates room for it. Streams that fail
// are left for the compressor to report with its own message.
void CheckExpandedSize(const std::uint8_t* data, std::uint32_t size)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = size;
    unsigned char scratch[16384];
    bool tooLarge = false;
    for (;;) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        int result = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > MAX_COMPILED_SIZE) {
            tooLarge = true;
            break;
        }
        if (result != Z_OK || (stream.avail_in == 0 && stream.avail_out > 0))
            break;
    }
    inflateEnd(&stream);
    if (tooLarge)
        qex::RaiseErrorF("Compiled markup expands beyond %u bytes.", MAX_COMPILED_SIZE);
}

// A bounded reading position in the decompressed bytes.
class CCompiledTagReader {
public:
    CCompiledTagReader(CTKMLDocument& document, const std::uint8_t* begin, const std::uint8_t* end)
        : m_document(document), m_pPos(begin), m_pEnd(end)
    {
    }

    bool ReadTag(CTag* parent, int level)
    {
        if (level >= MAX_NESTING)
            qex::RaiseErrorF("Markup nesting exceeds %d levels.", MAX_NESTING);
        std::string typeName = ReadText("name");
        if (typeName.empty())
            qex::RaiseError("Compiled markup holds a tag without a type name.");
        CTag* tag = m_document.CreateTag(typeName.c_str(), parent);
        if (!tag)
            return false;

        while (PeekByte() != 0)
            ReadParameter(*tag);
        ++m_pPos;
        m_document.OnTagEvent(tag, TAG_EVENT_PARAMETERS_DONE, 0, 0);
        tag->OnOpen();
        m_document.OnTagEvent(tag, TAG_EVENT_OPENED, 0, 0);

        while (PeekByte() != 0) {
            if (!ReadTag(tag, level + 1))
                return false;
            ++m_pPos;
        }
        tag->OnClose();
        m_document.OnTagEvent(tag, TAG_EVENT_CLOSED, 0, 0);
        return true;
    }

private:
    // The byte at the position; raises when the data ends before the tag does.
    std::uint8_t PeekByte()
    {
        if (m_pPos >= m_pEnd)
            qex::RaiseError("Compiled markup ends inside a tag.");
        return *m_pPos;
    }

    // The bytes up to the next NUL, stepping past it.
    std::string ReadText(const char* what)
    {
        const void* nul = m_pPos < m_pEnd ? std::memchr(m_pPos, 0, static_cast<std::size_t>(m_pEnd - m_pPos)) : nullptr;
        if (!nul)
            qex::RaiseErrorF("Compiled markup ends inside a %s.", what);
        const auto* stop = static_cast<const std::uint8_t*>(nul);
        std::string text(reinterpret_cast<const char*>(m_pPos), static_cast<std::size_t>(stop - m_pPos));
        m_pPos = stop + 1;
        return text;
    }

    void ReadParameter(CTag& tag)
    {
        std::string name = ReadText("name");
        if (m_pPos >= m_pEnd)
            qex::RaiseError("Compiled markup ends inside a value.");
        const std::uint8_t type = *m_pPos++;
        CVariant value;
        if (type == 's') {
            value.SetString(ReadText("value").c_str());
        } else if (type == 'v') {
            if (m_pEnd - m_pPos < 24)
                qex::RaiseError("Compiled markup ends inside a value.");
            std::uint32_t words[6];
            for (std::uint32_t& word : words) {
                word = static_cast<std::uint32_t>(m_pPos[0]) | (static_cast<std::uint32_t>(m_pPos[1]) << 8) |
                       (static_cast<std::uint32_t>(m_pPos[2]) << 16) | (static_cast<std::uint32_t>(m_pPos[3]) << 24);
                m_pPos += 4;
            }
            if (words[0] >= VAR_TYPE_COUNT)
                qex::RaiseErrorF("Compiled markup holds a value of unknown type %u.", words[0]);
            value.SetRaw(words);
        }
        tag.SetParameter(name.c_str(), value);
    }

    CTKMLDocument& m_document;
    const std::uint8_t* m_pPos;
    const std::uint8_t* m_pEnd;
};

} // namespace

bool ReadCompiledMarkup(CTKMLDocument& document, const std::uint8_t* data, std::size_t size, CTag* parent, int level)
{
    if (size > 0xFFFFFFFFu)
        qex::RaiseErrorF("Compiled markup expands beyond %u bytes.", MAX_COMPILED_SIZE);
    const auto length = static_cast<std::uint32_t>(size);
    CheckExpandedSize(data, length);
    CCompressor compressor;
    compressor.Init(9);
    // The check above already refused larger streams; this keeps the bound even if the
    // two inflations ever disagreed.
    compressor.SetOutputLimit(MAX_COMPILED_SIZE);
    CByteBuffer bytes = compressor.Process(data, length, true);
    CCompiledTagReader reader(document, bytes.GetData(), bytes.GetData() + bytes.GetSize());
    return reader.ReadTag(parent, level);
}

} // namespace tkml
