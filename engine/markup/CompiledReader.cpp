// Reading compiled markup: the zlib-compressed serialised tag tree after "TKMC".
#include "engine/markup/CompiledReader.h"

#include "base/ByteReader.h"
#include "engine/app/Compressor.h"
#include "engine/error/Error.h"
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

// Reads serialised tags from the decompressed bytes, never past their end.
class CCompiledTagReader {
public:
    CCompiledTagReader(CTKMLDocument& document, const std::uint8_t* data, std::size_t size)
        : m_document(document), m_reader(data, size)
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
        m_reader.Skip(1);
        m_document.OnTagEvent(tag, TAG_EVENT_PARAMETERS_DONE, 0, 0);
        tag->OnOpen();
        m_document.OnTagEvent(tag, TAG_EVENT_OPENED, 0, 0);

        while (PeekByte() != 0) {
            if (!ReadTag(tag, level + 1))
                return false;
            m_reader.Skip(1);
        }
        tag->OnClose();
        m_document.OnTagEvent(tag, TAG_EVENT_CLOSED, 0, 0);
        return true;
    }

private:
    // The byte at the position; raises when the data ends before the tag does.
    std::uint8_t PeekByte()
    {
        if (m_reader.AtEnd())
            qex::RaiseError("Compiled markup ends inside a tag.");
        return *m_reader.Current();
    }

    // The bytes up to the next NUL, stepping past it.
    std::string ReadText(const char* what)
    {
        const std::size_t left = m_reader.Remaining();
        const void* nul = left ? std::memchr(m_reader.Current(), 0, left) : nullptr;
        if (!nul)
            qex::RaiseErrorF("Compiled markup ends inside a %s.", what);
        const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - m_reader.Current());
        std::string text(reinterpret_cast<const char*>(m_reader.Current()), length);
        m_reader.Skip(length + 1);
        return text;
    }

    void ReadParameter(CTag& tag)
    {
        std::string name = ReadText("name");
        std::uint8_t type = 0;
        if (!m_reader.ReadU8(type))
            qex::RaiseError("Compiled markup ends inside a value.");
        CVariant value;
        if (type == 's') {
            value.SetString(ReadText("value").c_str());
        } else if (type == 'v') {
            std::uint32_t words[6];
            for (std::uint32_t& word : words)
                word = m_reader.U32();
            if (m_reader.Failed())
                qex::RaiseError("Compiled markup ends inside a value.");
            // Type code and value are kept as stored, also a type code this engine does
            // not know: its accessors then see an unknown type and read it as empty.
            value.SetRaw(words);
        }
        tag.SetParameter(name.c_str(), value);
    }

    CTKMLDocument& m_document;
    CByteReader m_reader;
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
    CCompiledTagReader reader(document, bytes.GetData(), bytes.GetSize());
    return reader.ReadTag(parent, level);
}

} // namespace tkml
