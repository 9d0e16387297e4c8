// MultiByteToWideChar on Windows-1252: every byte, the undefined five, sizes and refusals.
#include "win32/CodePage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks how MultiByteToWideChar turns Windows-1252 bytes into wide characters. ConvertOne feeds
// it a single byte and presets the output, so a test can tell a written result from an untouched
// one. The first two tests split the byte values into those with a character and the five listed
// here without one. The last covers counts, terminators and arguments that must be refused.
constexpr unsigned char kUndefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

int ConvertOne(UINT codePage, DWORD flags, unsigned char byte, WCHAR& out)
{
    const char text[1] = {static_cast<char>(byte)};
    // None of the expected characters is 0xFFFF, so finding it afterwards means that the call
    // wrote nothing.
    out = 0xFFFF;
    return MultiByteToWideChar(codePage, flags, text, 1, &out, 1);
}

TEST(CodePage, EveryDefinedByteConvertsToItsWindows1252Character)
{
    struct Case {
        unsigned char byte;
        WCHAR expected;
    } cases[] = {
        {0x01, 0x0001}, {'A', 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x82, 0x201A}, {0x85, 0x2026},
        {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        // The three code page values must give the same result, so each byte is tried with all of
        // them.
        for (UINT codePage : {CP_THREAD_ACP, CP_ACP, CP_WINDOWS_1252}) {
            WCHAR out;
            EXPECT_EQ(ConvertOne(codePage, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, c.byte, out), 1);
            EXPECT_EQ(out, c.expected);
        }
    }
    // Bytes 1 to 255 but the undefined five convert strictly, each to its own character.
    std::set<WCHAR> seen;
    for (int byte = 1; byte < 256; ++byte) {
        WCHAR out;
        if (ConvertOne(CP_THREAD_ACP, MB_ERR_INVALID_CHARS, static_cast<unsigned char>(byte), out) == 1)
            seen.insert(out);
    }
    // 255 bytes less the five undefined ones leaves 250. The set drops repeats, so this size also
    // proves that no two bytes share a character.
    EXPECT_EQ(seen.size(), 250u);
}

TEST(CodePage, TheFiveUndefinedBytesFailStrictlyAndBecomeC1ControlsOtherwise)
{
    for (unsigned char byte : kUndefined) {
        SCOPED_TRACE(static_cast<int>(byte));
        WCHAR out;
        EXPECT_EQ(ConvertOne(CP_THREAD_ACP, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, byte, out), 0);
        EXPECT_EQ(out, 0xFFFF) << "nothing written on failure";
        // The same byte without MB_ERR_INVALID_CHARS succeeds and keeps its value: 0x81 becomes
        // U+0081.
        EXPECT_EQ(ConvertOne(CP_THREAD_ACP, MB_PRECOMPOSED, byte, out), 1);
        EXPECT_EQ(out, byte);
    }
    // One undefined byte in a longer text fails the whole conversion before anything is written.
    WCHAR buffer[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // The first two bytes are convertible, yet buffer[0] must stay untouched, so validation has to
    // cover the whole input before the first write.
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, MB_ERR_INVALID_CHARS, "ab\x90", 3, buffer, 4), 0);
    EXPECT_EQ(buffer[0], 0xFFFF);
}

TEST(CodePage, SizesTerminatorsAndRefusals)
{
    WCHAR buffer[8] = {};
    // -1 includes the terminating zero; a size query writes nothing.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xE9!", -1, nullptr, 0), 4);
    // Four characters: h, U+00E9, the exclamation mark and the zero, which lands in buffer[3].
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xE9!", -1, buffer, 8), 4);
    EXPECT_EQ(buffer[0], u'h');
    EXPECT_EQ(buffer[1], u'\u00E9');
    EXPECT_EQ(buffer[3], 0);
    // An explicit count may stop before the zero or include bytes after it.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 2, buffer, 8), 2);
    // With an explicit count a zero byte is ordinary data, so the b behind it reaches buffer[2].
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\0b", 3, buffer, 8), 3);
    EXPECT_EQ(buffer[2], u'b');

    // Each row spoils one aspect of an otherwise valid call. A null output with size 8 is an
    // error, unlike the size query above, which passes size 0.
    struct Refusal {
        const char* name;
        UINT codePage;
        DWORD flags;
        const char* text;
        int bytes;
        WCHAR* out;
        int size;
    } refusals[] = {
        {"UTF-8 is not offered", 65001, 0, "a", 1, buffer, 8},
        {"unknown flag", CP_ACP, 0x100, "a", 1, buffer, 8},
        {"precomposed and composite", CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, buffer, 8},
        {"no input", CP_ACP, 0, nullptr, 1, buffer, 8},
        {"empty input", CP_ACP, 0, "a", 0, buffer, 8},
        {"negative count", CP_ACP, 0, "a", -2, buffer, 8},
        {"no output", CP_ACP, 0, "a", 1, nullptr, 8},
        {"output too small", CP_ACP, 0, "abc", 3, buffer, 2},
        {"negative output size", CP_ACP, 0, "a", 1, buffer, -1},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(MultiByteToWideChar(r.codePage, r.flags, r.text, r.bytes, r.out, r.size), 0);
    }
}

} // namespace
