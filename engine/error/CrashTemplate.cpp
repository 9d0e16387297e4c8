// The crash dialog's in-memory template (DLGTEMPLATEEX): the header, five items and their UTF-16 texts.
#include "engine/error/CrashTemplate.h"

#include "win32/CodePage.h"

#include <cstring>
#include <string>
#include <vector>

namespace crash {

const char* const kTitle = "Unhandled Exception";
const char* const kFace = "MS Shell Dlg";
const char* const kApology =
    "Sorry, an unhandled exception has been caught.\n\nThis means something that wasn't expected occurred, and "
    "therefore this program will shut down gracefully.\n\nHowever, you can choose to create a dump file so this silly "
    "programmer can fix it. Yeah, right. Like that'll happen.";

namespace {

// Narrow text in the engine's one reading, the ANSI code page (Windows-1252: every
// byte is a character), as UTF-16. With `crlf`, "\n" becomes "\r\n".
std::u16string Utf16(const char* text, bool crlf)
{
    std::u16string out;
    const char* p = text ? text : "";
    const int n = static_cast<int>(std::strlen(p));
    std::vector<WCHAR> wide(static_cast<std::size_t>(n) + 1);
    const int units = n ? MultiByteToWideChar(CP_ACP, 0, p, n, wide.data(), n) : 0;
    for (int i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(wide[static_cast<std::size_t>(i)]);
        if (c == u'\n' && crlf)
            out += u'\r';
        out += c;
    }
    return out;
}

// Little-endian writes into the buffer; a write that would pass its end is refused
// and marks the writer failed.
class Writer {
public:
    Writer(std::uint8_t* buffer, std::size_t size) : m_buffer(buffer), m_size(size) {}
    bool Ok() const { return m_ok; }
    std::size_t Offset() const { return m_at; }
    void Word(std::uint16_t v) { Bytes({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }
    void Dword(std::uint32_t v)
    {
        Word(static_cast<std::uint16_t>(v));
        Word(static_cast<std::uint16_t>(v >> 16));
    }
    void Byte(std::uint8_t v) { Bytes({v}); }
    void Text(const std::u16string& text)
    {
        for (char16_t c : text)
            Word(static_cast<std::uint16_t>(c));
        Word(0);
    }
    void Align4()
    {
        while (m_ok && m_at % 4)
            Byte(0);
    }

private:
    void Bytes(std::initializer_list<std::uint8_t> bytes)
    {
        if (!m_ok || bytes.size() > m_size - m_at) {
            m_ok = false;
            return;
        }
        for (std::uint8_t b : bytes)
            m_buffer[m_at++] = b;
    }

    std::uint8_t* m_buffer;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

struct Item {
    std::uint16_t ordinal;
    std::uint32_t id;
    std::uint32_t style;
    short x, y, cx, cy;
    std::u16string text;
};

void WriteItem(Writer& w, const Item& item)
{
    w.Align4();
    w.Dword(0); // help id
    w.Dword(0); // extended style
    w.Dword(item.style);
    w.Word(static_cast<std::uint16_t>(item.x));
    w.Word(static_cast<std::uint16_t>(item.y));
    w.Word(static_cast<std::uint16_t>(item.cx));
    w.Word(static_cast<std::uint16_t>(item.cy));
    w.Dword(item.id);
    w.Word(0xFFFF); // class by ordinal
    w.Word(item.ordinal);
    w.Text(item.text);
    w.Word(0); // no creation data
}

// The bytes an item takes from a 4-aligned offset: help id, styles, geometry, id and
// class (28), the text with its terminator, the creation-data count.
std::size_t ItemSize(const Item& item)
{
    return 28 + 2 * (item.text.size() + 1) + 2;
}

// Cuts the text to at most `units` code units (one a character: the code page has no
// surrogates) without splitting a "\r\n".
void CutTo(std::u16string& text, std::size_t units)
{
    if (text.size() <= units)
        return;
    std::size_t end = units;
    if (end > 0 && text[end - 1] == u'\r')
        --end;
    text.resize(end);
}

} // namespace

bool BuildTemplate(const char* message, std::uint8_t* buffer, std::size_t size)
{
    const int W = DIALOG_WIDTH, H = DIALOG_HEIGHT;
    Item items[5] = {
        {0x0082, 0, 0x50000000, 2, 0, static_cast<short>(W - 5), 60, Utf16(kApology, false)},
        {0x0080, 0, 0x50000007, 0, 60, static_cast<short>(W - 1), 90, Utf16("Error description", false)},
        {0x0081, 0, 0x50010804, 2, 70, static_cast<short>(W - 5), 90 - 10 - 2, Utf16(message, true)},
        {0x0080, static_cast<std::uint32_t>(ID_WRITE_DUMP), 0x50010001, static_cast<short>(W / 2 - 67),
         static_cast<short>(H - 20), 65, 15, Utf16("&Write dump", false)},
        {0x0080, static_cast<std::uint32_t>(ID_DONT_WRITE_DUMP), 0x50010000, static_cast<short>(W / 2 + 3),
         static_cast<short>(H - 20), 65, 15, Utf16("&Don't write dump", false)},
    };

    Writer w(buffer, size);
    w.Word(1);      // version
    w.Word(0xFFFF); // signature
    w.Dword(0);     // help id
    w.Dword(DIALOG_EX_STYLE);
    w.Dword(DIALOG_STYLE);
    w.Word(5); // items
    w.Word(0); // x
    w.Word(0); // y
    w.Word(static_cast<std::uint16_t>(W));
    w.Word(static_cast<std::uint16_t>(H));
    w.Word(0); // no menu
    w.Word(0); // the standard dialog class
    w.Text(Utf16(kTitle, false));
    w.Word(8); // points
    w.Word(0); // weight
    w.Byte(0); // not italic
    w.Byte(0); // character set
    w.Text(Utf16(kFace, false));
    WriteItem(w, items[0]);
    WriteItem(w, items[1]);

    // The message takes what is left once the two buttons (each after at most 3 bytes
    // of alignment) are set aside: a longer one is cut, and the dialog still shows.
    w.Align4();
    const std::size_t tail = ItemSize(items[3]) + 3 + ItemSize(items[4]) + 3;
    const std::size_t fixed = ItemSize(items[2]) - 2 * items[2].text.size();
    if (!w.Ok() || w.Offset() + fixed + tail > size)
        return false;
    CutTo(items[2].text, (size - w.Offset() - fixed - tail) / 2);
    WriteItem(w, items[2]);
    WriteItem(w, items[3]);
    WriteItem(w, items[4]);
    return w.Ok();
}

} // namespace crash
