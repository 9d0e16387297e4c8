// The crash dialog's template, byte for byte against the layout of the dialog, and bad messages.
#include "engine/error/CrashTemplate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the template back the way its layout is written down: little-endian words,
// UTF-16 strings, items on 4-byte boundaries. Every read is checked against the end.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    std::size_t Offset() const { return m_at; }
    std::uint16_t Word()
    {
        EXPECT_LE(m_at + 2, m_bytes.size());
        if (m_at + 2 > m_bytes.size())
            return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    std::uint32_t Dword()
    {
        const std::uint32_t lo = Word();
        return lo | (static_cast<std::uint32_t>(Word()) << 16);
    }
    std::uint8_t Byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : 0; }
    std::u16string Text()
    {
        std::u16string out;
        for (std::uint16_t c = Word(); c != 0 && m_at < m_bytes.size(); c = Word())
            out += static_cast<char16_t>(c);
        return out;
    }
    void Align()
    {
        while (m_at % 4) {
            EXPECT_EQ(Byte(), 0) << "padding is zero";
        }
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_at = 0;
};

std::u16string U(const char* ascii)
{
    std::u16string out;
    for (const char* p = ascii; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

std::vector<std::uint8_t> Build(const char* message)
{
    std::vector<std::uint8_t> bytes(crash::TEMPLATE_SIZE, 0);
    EXPECT_TRUE(crash::BuildTemplate(message, bytes.data(), bytes.size()));
    return bytes;
}

struct ItemRow {
    std::uint16_t ordinal;
    std::uint32_t id;
    std::uint32_t style;
    std::uint16_t x, y, cx, cy;
    const char* text;
};

const char* const kApology =
    "Sorry, an unhandled exception has been caught.\n\nThis means something that wasn't expected occurred, and "
    "therefore this program will shut down gracefully.\n\nHowever, you can choose to create a dump file so this silly "
    "programmer can fix it. Yeah, right. Like that'll happen.";

// The item texts after the edit box's come from the table; the edit's is given.
std::u16string ReadItems(Reader& r)
{
    const ItemRow rows[] = {
        {0x0082, 0, 0x50000000, 2, 0, 235, 60, kApology},
        {0x0080, 0, 0x50000007, 0, 60, 239, 90, "Error description"},
        {0x0081, 0, 0x50010804, 2, 70, 235, 78, nullptr},
        {0x0080, 1, 0x50010001, 53, 155, 65, 15, "&Write dump"},
        {0x0080, 7, 0x50010000, 123, 155, 65, 15, "&Don't write dump"},
    };
    std::u16string edit;
    for (const ItemRow& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "edit");
        r.Align();
        EXPECT_EQ(r.Offset() % 4, 0u);
        EXPECT_EQ(r.Dword(), 0u) << "help id";
        EXPECT_EQ(r.Dword(), 0u) << "extended style";
        EXPECT_EQ(r.Dword(), row.style);
        EXPECT_EQ(r.Word(), row.x);
        EXPECT_EQ(r.Word(), row.y);
        EXPECT_EQ(r.Word(), row.cx);
        EXPECT_EQ(r.Word(), row.cy);
        EXPECT_EQ(r.Dword(), row.id);
        EXPECT_EQ(r.Word(), 0xFFFF) << "class by ordinal";
        EXPECT_EQ(r.Word(), row.ordinal);
        const std::u16string text = r.Text();
        if (row.text)
            EXPECT_TRUE(text == U(row.text));
        else
            edit = text;
        EXPECT_EQ(r.Word(), 0) << "no creation data";
    }
    return edit;
}

TEST(CrashTemplate, HeaderAndItemsAreLaidOutAsTheDialogDescribes)
{
    const std::vector<std::uint8_t> bytes = Build("Still can't load notedata.\nSecond line\n");
    Reader r(bytes);
    EXPECT_EQ(r.Word(), 1) << "version";
    EXPECT_EQ(r.Word(), 0xFFFF) << "signature";
    EXPECT_EQ(r.Dword(), 0u) << "help id";
    EXPECT_EQ(r.Dword(), 0x00000008u) << "WS_EX_TOPMOST";
    EXPECT_EQ(r.Dword(), 0x80C808C8u) << "style";
    EXPECT_EQ(r.Word(), 5) << "items";
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 240);
    EXPECT_EQ(r.Word(), 175);
    EXPECT_EQ(r.Word(), 0) << "no menu";
    EXPECT_EQ(r.Word(), 0) << "standard class";
    EXPECT_TRUE(r.Text() == U("Unhandled Exception"));
    EXPECT_EQ(r.Word(), 8) << "points";
    EXPECT_EQ(r.Word(), 0) << "weight";
    EXPECT_EQ(r.Byte(), 0) << "italic";
    EXPECT_EQ(r.Byte(), 0) << "character set";
    EXPECT_TRUE(r.Text() == U("MS Shell Dlg"));
    // Header, menu and class, title, font, face: the first item follows, 4-byte aligned.
    EXPECT_EQ(r.Offset(), 26u + 4 + 2 * 20 + 6 + 2 * 13);
    const std::u16string edit = ReadItems(r);
    EXPECT_TRUE(edit == U("Still can't load notedata.\r\nSecond line\r\n"));
    // The rest of the buffer stays zero.
    for (std::size_t i = r.Offset(); i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

// Messages the dialog must survive: the template never passes its buffer (a guard
// area after it stays untouched) and every item is still there.
TEST(CrashTemplate, BadMessagesStayInsideTheBuffer)
{
    struct Case {
        const char* name;
        std::string message;
        std::u16string expectedStart; // the edit text begins so
    } cases[] = {
        {"empty", "", u""},
        {"long", std::string(20000, 'x'), std::u16string(100, u'x')},
        {"long lines", [] {
             std::string s;
             for (int i = 0; i < 5000; ++i)
                 s += "a\n";
             return s;
         }(), u"a\r\na\r\n"},
        // Windows-1252, the engine's one reading of narrow text: every byte is a character
        // (the five it leaves undefined become the C1 controls of the same value).
        {"Windows-1252", "caf\xe9 \x80 \x93quoted\x94 \x81", u"caf\u00e9 \u20ac \u201cquoted\u201d \u0081"},
        {"UTF-8 read as Windows-1252", "caf\xc3\xa9", u"caf\u00c3\u00a9"},
        {"long, every byte high", std::string(20000, '\xe9'), std::u16string(100, u'\u00e9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> area(crash::TEMPLATE_SIZE + 64, 0xAB);
        std::fill(area.begin(), area.begin() + crash::TEMPLATE_SIZE, 0);
        ASSERT_TRUE(crash::BuildTemplate(c.message.c_str(), area.data(), crash::TEMPLATE_SIZE));
        for (std::size_t i = crash::TEMPLATE_SIZE; i < area.size(); ++i)
            ASSERT_EQ(area[i], 0xAB) << "written past the buffer at " << i;
        std::vector<std::uint8_t> bytes(area.begin(), area.begin() + crash::TEMPLATE_SIZE);
        Reader r(bytes);
        r.Word(), r.Word(), r.Dword(), r.Dword(), r.Dword();
        EXPECT_EQ(r.Word(), 5);
        for (int i = 0; i < 6; ++i)
            r.Word();
        r.Text();
        r.Word(), r.Word(), r.Byte(), r.Byte();
        r.Text();
        const std::u16string edit = ReadItems(r);
        EXPECT_EQ(edit.compare(0, c.expectedStart.size(), c.expectedStart), 0);
        // A cut never leaves half a line break (nor, were there any, half a surrogate pair).
        if (!edit.empty()) {
            EXPECT_FALSE(edit.back() >= 0xD800 && edit.back() < 0xDC00);
            EXPECT_NE(edit.back(), u'\r');
        }
        EXPECT_LE(r.Offset(), crash::TEMPLATE_SIZE);
    }
    // A buffer too small for even the fixed texts: refused, nothing written past it.
    std::vector<std::uint8_t> small(600 + 16, 0xAB);
    std::fill(small.begin(), small.begin() + 600, 0);
    EXPECT_FALSE(crash::BuildTemplate("x", small.data(), 600));
    for (std::size_t i = 600; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xAB);
}

} // namespace
