// Win32 stand-in: reading in-memory dialog templates through the bounded reader.
#include "win32/DialogTemplate.h"

#include "base/ByteReader.h"

#include <cstring>

namespace {

// The template's own encodings over the bounded reader: UTF-16 strings, ordinals and
// the 4-byte alignment of items (counted from the template's first byte). Reads are
// sticky, so a template is read whole and checked once.
class TemplateReader {
public:
    TemplateReader(const void* data, std::size_t size) : m_bytes(data, size) {}

    bool Failed() const { return m_bytes.Failed(); }
    std::uint16_t Word() { return m_bytes.U16(); }
    std::uint32_t Dword() { return m_bytes.U32(); }
    short Short() { return m_bytes.I16(); }
    void Skip(std::size_t count) { m_bytes.Advance(count); }
    void Align4() { m_bytes.Advance((4 - m_bytes.Tell() % 4) % 4); }

    // A UTF-16 string up to its terminator, as UTF-8 (a lone surrogate becomes U+FFFD).
    std::string String()
    {
        std::string out;
        for (;;) {
            std::uint32_t c = Word();
            if (Failed() || c == 0)
                break;
            if (c >= 0xD800 && c < 0xDC00) {
                std::uint32_t low = Word();
                if (low >= 0xDC00 && low < 0xE000)
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                else
                    c = 0xFFFD;
            }
            AppendUtf8(out, c);
        }
        return out;
    }

    // A string or an ordinal (0xFFFF then the number); 0 alone is neither.
    std::string StringOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        if (!m_bytes.CanRead(2)) {
            Word(); // fails the reader
            return {};
        }
        std::uint16_t first = CByteReader::PeekU16(m_bytes.Current());
        if (first == 0) {
            Word();
            return {};
        }
        if (first == 0xFFFF) {
            Word();
            *ordinal = Word();
            return {};
        }
        return String();
    }

private:
    static void AppendUtf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    CByteReader m_bytes;
};

bool IsExtended(const void* data, std::size_t size)
{
    CByteReader head(data, size);
    std::uint16_t version = head.U16();
    std::uint16_t signature = head.U16();
    return !head.Failed() && version == 1 && signature == 0xFFFF;
}

// The header up to the first item; returns the item count.
int ReadHeader(TemplateReader& r, bool extended, Win32DialogTemplate* out)
{
    if (extended) {
        r.Skip(4); // version, signature
        r.Dword(); // help id
        out->exStyle = r.Dword();
        out->style = r.Dword();
    } else {
        out->style = r.Dword();
        out->exStyle = r.Dword();
    }
    int count = r.Word();
    out->x = r.Short();
    out->y = r.Short();
    out->cx = r.Short();
    out->cy = r.Short();
    WORD ordinal;
    r.StringOrOrdinal(&ordinal); // menu
    r.StringOrOrdinal(&ordinal); // class
    out->title = r.String();
    if (out->style & DS_SETFONT) {
        r.Word(); // point size
        if (extended) {
            r.Word(); // weight
            r.Skip(2); // italic, character set
        }
        r.String(); // face
    }
    return count;
}

Win32TemplateItem ReadItem(TemplateReader& r, bool extended)
{
    Win32TemplateItem parsed;
    Win32DialogItem& item = parsed.item;
    r.Align4();
    if (extended) {
        r.Dword(); // help id
        r.Dword(); // extended style
        item.style = r.Dword();
    } else {
        item.style = r.Dword();
        r.Dword(); // extended style
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = extended ? r.Dword() : r.Word();
    parsed.className = r.StringOrOrdinal(&item.classOrdinal);
    WORD textOrdinal;
    parsed.text = r.StringOrOrdinal(&textOrdinal);
    std::uint16_t extra = r.Word(); // creation data
    r.Skip(extra);
    std::strncpy(item.text, parsed.text.c_str(), sizeof item.text - 1);
    return parsed;
}

} // namespace

bool Win32ReadDialogTemplate(const void* data, std::size_t size, Win32DialogTemplate* out)
{
    bool extended = IsExtended(data, size);
    TemplateReader r(data, size);
    int count = ReadHeader(r, extended, out);
    for (int i = 0; i < count && !r.Failed(); ++i)
        out->items.push_back(ReadItem(r, extended));
    return !r.Failed();
}

int Win32ParseDialogTemplate(const void* dialogTemplate, std::size_t size, char* title, std::size_t titleSize,
                             Win32DialogItem* items, int capacity)
{
    if (!dialogTemplate)
        return -1;
    Win32DialogTemplate dialog;
    if (!Win32ReadDialogTemplate(dialogTemplate, size, &dialog))
        return -1;
    if (title && titleSize > 0) {
        std::strncpy(title, dialog.title.c_str(), titleSize - 1);
        title[titleSize - 1] = '\0';
    }
    for (int i = 0; i < capacity && i < static_cast<int>(dialog.items.size()); ++i)
        items[i] = dialog.items[i].item;
    return static_cast<int>(dialog.items.size());
}
