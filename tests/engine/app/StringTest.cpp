// CString: comparison, editing, wide copies and bounded formatting.
#include "engine/core/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Covers CString from its empty states through comparison and editing to wide copies and
// formatting. Most tests run a table of inputs and compare the resulting text. Two differences run
// through them: GetText can return null for a string that holds nothing, while c_str serves
// wherever a text is expected, and sizes given to bounded operations include the terminator.
TEST(CString, EmptyAndNullAreTheSame)
{
    CString never;
    CString empty("");
    CString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(never.GetText(), nullptr);
    EXPECT_EQ(never.GetLength(), 0);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(fromNull.GetText(), nullptr);
    EXPECT_EQ(never.Compare(empty), 0);
    EXPECT_EQ(empty.Compare(never), 0);
}

TEST(CString, Compare)
{
    // With exactly one side empty or null the result is -1 in either order, so "x" against "" and
    // "" against "x" both give -1. Results otherwise are exactly -1, 0 or 1.
    struct Case {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    } cases[] = {
        {nullptr, "x", -1, -1},
        {"x", nullptr, -1, -1},
        {"", "x", -1, -1},
        {"x", "", -1, -1},
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"ABC", "abd", -1, -1},
        {"abd", "abc", 1, 1},
        {"ab", "abc", -1, -1},
        {"\xE9", "e", 1, 1}, // bytes compare unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(CString(c.a).Compare(CString(c.b)), c.compare);
        EXPECT_EQ(CString(c.a).CompareNoCase(CString(c.b)), c.noCase);
    }
    EXPECT_TRUE(CString("Tracks").Equals("Tracks"));
    EXPECT_FALSE(CString("Tracks").Equals("tracks"));
}

TEST(CString, Erase)
{
    // The end is exclusive and is cut at the length, so 1 to 10 leaves "a". An end of -1 removes
    // the single character at the start index, turning "abcd" at 2 into "abd". A start outside the
    // text, or an end not after the start, changes nothing.
    struct Case {
        const char* text;
        int start;
        int end;
        const char* expected;
    } cases[] = {
        {"abcd", 2, -1, "abd"},
        {"abcd", 1, 10, "a"},
        {"abcd", 0, 4, ""},
        {"abcd", -1, 2, "abcd"},
        {"abcd", 2, 2, "abcd"},
        {"abcd", 3, 1, "abcd"},
        {"abcd", 4, -1, "abcd"},
        {"abcd", 9, 12, "abcd"},
        {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        s.Erase(c.start, c.end);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " erase " << c.start << "," << c.end;
    }
}

TEST(CString, InsertAppendAssign)
{
    CString s("bc");
    s.InsertChar(0, 'a');
    EXPECT_STREQ(s.c_str(), "abc");
    // A position past the end appends the character.
    s.InsertChar(99, 'z');
    EXPECT_STREQ(s.c_str(), "abcz");
    CString empty;
    empty.InsertChar(0, 'q');
    EXPECT_STREQ(empty.c_str(), "q");

    // Appending null is allowed and leaves the text alone.
    s.Append(nullptr);
    EXPECT_STREQ(s.c_str(), "abcz");
    s.Append("!");
    EXPECT_STREQ(s.c_str(), "abcz!");

    s.Assign("hello", 3);
    EXPECT_STREQ(s.c_str(), "hel");
    // The source lies inside the string's own buffer, so Assign must not free or overwrite that
    // buffer before it has copied the text.
    s.Assign(s.GetText() + 1); // from its own text
    EXPECT_STREQ(s.c_str(), "el");
    // Assigning null brings the string back to the state of one that never had text.
    s.Assign(nullptr);
    EXPECT_EQ(s.GetText(), nullptr);
}

TEST(CString, FindAndReplaceAll)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"a.it.it", ".it", ".mo3", "a.mo3.mo3"},
        {"tracks\\song.xm", ".xm", ".mo3", "tracks\\song.mo3"},
        {"aaa", "a", "aa", "aaaaaa"}, // inserted text is not scanned again
        {"abc", "", "x", "abc"},
        {"abc", "zz", "x", "abc"},
        {"abab", "ab", "", ""},
    };
    for (const Case& c : cases) {
        // Replacement goes on behind the inserted text; otherwise replacing "a" with "aa" would
        // never end. An empty search text matches nothing.
        CString s(c.text);
        s.ReplaceAll(c.find, c.replacement);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
    }
    // The six letters of "tracks", the backslash and the "a" fill indices 0 to 7.
    EXPECT_EQ(CString("tracks\\a.xm").Find(".xm"), 8);
    EXPECT_EQ(CString("abc").Find("d"), -1);
    EXPECT_EQ(CString().Find("d"), -1);
}

TEST(CString, ToLowerLeavesOriginal)
{
    CString s("Tracks\\Foo.XM");
    CString lower = s.ToLower();
    EXPECT_STREQ(lower.c_str(), "tracks\\foo.xm");
    EXPECT_STREQ(s.c_str(), "Tracks\\Foo.XM");
}

TEST(CString, WideCopyIsBoundedAndRefreshed)
{
    CString longText(std::string(600, 'w').c_str());
    const wchar_t* wide = longText.GetWide();
    // The wide buffer has room for 511 characters and the terminator, so the rest of the 600 is
    // cut off.
    EXPECT_EQ(std::wstring(wide), std::wstring(511, L'w'));
    EXPECT_EQ(longText.GetWide(), wide); // reused buffer

    CString s("ab");
    EXPECT_EQ(std::wstring(s.GetWide()), L"ab");
    // An edit makes the earlier wide copy out of date, so GetWide has to convert the text again.
    s.Append("c");
    EXPECT_EQ(std::wstring(s.GetWide()), L"abc");
    EXPECT_EQ(std::wstring(CString().GetWide()), L"");
}

TEST(CString, FormatCutsAtBufferSize)
{
    std::string big(600, 'f');
    CString s = CString::Format(512, "%s", big.c_str());
    // A size of 512 leaves room for 511 characters, because the terminator counts too.
    EXPECT_EQ(s.GetLength(), 511);
    CString t = CString::Format(512, "%s %d", "row", 12);
    EXPECT_STREQ(t.c_str(), "row 12");
}

TEST(CString, CopyAndMove)
{
    CString a("one");
    CString b(a);
    // Changing the original after the copy shows that the two strings do not share text.
    a.Append("x");
    EXPECT_STREQ(b.c_str(), "one");
    CString c(std::move(a));
    EXPECT_STREQ(c.c_str(), "onex");
    b = c;
    EXPECT_STREQ(b.c_str(), "onex");
    // Assigning a string to itself must not free the text before copying it.
    b = b;
    EXPECT_STREQ(b.c_str(), "onex");
}

} // namespace
