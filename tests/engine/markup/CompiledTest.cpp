// Compiled markup: the reader against streams made with zlib directly, the writer's
// exact layout, and round trips from text through the writer and back.
#include "MarkupTestSupport.h"

#include "engine/markup/CompiledWriter.h"
#include "engine/markup/MarkupLimits.h"
#include "engine/markup/TagClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using markup_test::Compiled;
using markup_test::DumpOf;

// Exercises the binary form of markup in both directions: hand-built byte streams go into the
// reader, trees go through the writer, and the results are compared as dumps, raw bytes or node by
// node. In the serialised form a tag is a type name and NUL, its parameters, a NUL, its child tags
// and a closing NUL. A parameter is a name and NUL followed by a type byte: s starts
// NUL-terminated text, v starts a fixed-size typed record. On disk this stands behind the magic
// TKMC as a zlib stream. The helpers at the top build such streams piece by piece.
std::string Bytes(const char* text, std::size_t length)
{
    return std::string(text, length);
}
// Takes the length from sizeof, less the terminator, so NULs inside the literal survive. It works
// on string literals only: for a pointer, sizeof would give the size of the pointer.
#define B(literal) Bytes(literal, sizeof(literal) - 1)

// Emits the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
std::string Word(std::uint32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// A typed record's 24 bytes.
std::string Typed(std::uint32_t type, std::uint32_t low, std::uint32_t high = 0, std::uint32_t text = 0)
{
    // The type byte v comes in front of six words, so the string is 25 bytes long. The second and
    // sixth words are written as zero, and a 64-bit value is split into its low and high halves.
    return "v" + Word(type) + Word(0) + Word(low) + Word(high) + Word(text) + Word(0);
}

// Copies the object representation instead of converting the number, so 1.5f gives 0x3FC00000.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The serialised bytes are uncompressed here; the test wraps them with Compiled. The dump is the
// exact text expected for the tree, with two spaces of indentation for each level.
struct ReadCase {
    const char* name;
    std::string serialised;
    std::string dump;
};

class CompiledRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CompiledRead, BuildsTree)
{
    EXPECT_EQ(DumpOf(Compiled(GetParam().serialised)), GetParam().dump);
}

// Names are matched without regard to case, so A=3 overwrites a=1 in its first position. Numbers
// come from the value words alone: 0xFFFF8000 read as a 16-bit integer is -32768, and a high word
// of 0x80000000 over a low word of 0 is the smallest 64-bit integer. Type bytes other than s and
// v, including NUL, take up one byte and leave a parameter that dumps as "NULL", and reading goes
// on with the next name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CompiledRead,
    ::testing::Values(
        ReadCase{"BareRoot", B("tkml\0\0\0"), "tkml\n"},
        ReadCase{"RegisteredNameAnyCase", B("TkMl\0\0\0"), "tkml\n"},
        ReadCase{"UnregisteredKeepsSpelling", B("SkyBox\0\0\0"), "SkyBox\n"},
        ReadCase{"TextValues", B("t\0id\0sOmni 01\0path\0sgfx/a b.jpg\0\0\0"), "t id=\"Omni 01\" path=\"gfx/a b.jpg\"\n"},
        ReadCase{"OtherTypeByteIsEmptyValue", B("t\0a\0xb\0s1\0\0\0"), "t a=\"NULL\" b=\"1\"\n"},
        ReadCase{"NulTypeByteIsEmptyValue", B("t\0a\0\0\0\0"), "t a=\"NULL\"\n"},
        ReadCase{"TypedFloat", B("t\0f\0") + Typed(tkml::VAR_FLOAT, FloatBits(1.5f)) + B("\0\0"), "t f=\"1.500000\"\n"},
        ReadCase{"TypedIntIgnoresTextWord", B("t\0n\0") + Typed(tkml::VAR_INT16, 0xFFFF8000u, 0, 0xDEADBEEFu) + B("\0\0"),
                 "t n=\"-32768\"\n"},
        ReadCase{"TypedInt64", B("t\0n\0") + Typed(tkml::VAR_INT64, 0, 0x80000000u) + B("\0\0"),
                 "t n=\"-9223372036854775808\"\n"},
        ReadCase{"TypedBinaryWithoutBytes", B("t\0b\0") + Typed(tkml::VAR_BINARY, 1000000) + B("\0\0"), "t b=\"\"\n"},
        ReadCase{"Children", B("r\0\0a\0\0\0b\0\0c\0\0\0\0\0"), "r\n  a\n  b\n    c\n"},
        ReadCase{"RepeatedNameKeepsFirstPlace", B("t\0a\0s1\0b\0s2\0A\0s3\0\0\0"), "t a=\"3\" b=\"2\"\n"},
        ReadCase{"UnknownTypeCodeKeptAndEmpty", B("t\0n\0") + Typed(14, 7) + B("m\0") + Typed(0xFFFFFFFFu, 9) + B("\0\0"),
                 "t n=\"\" m=\"\"\n"},
        ReadCase{"BytesAfterTagIgnored", B("t\0\0\0garbage\0\0\0"), "t\n"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Here file is the complete file content, magic included, so that a case can also damage the
// wrapping around the markup.
struct BadCase {
    const char* name;
    std::string file;
    const char* message;
};

// The file fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class CompiledRefused : public markup_test::MarkupFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CompiledRefused, RaisesAndKeepsNoTree)
{
    tkml::CTKMLDocument document;
    try {
        document.Load(Write("bad.tkml", GetParam().file).c_str(), nullptr);
        ADD_FAILURE() << "no error";
    } catch (const qex::CErrorData& error) {
        // The same message has to arrive twice: in the thrown error here and as the last entry of
        // the log below.
        EXPECT_STREQ(error.m_strMessage.c_str(), GetParam().message);
    }
    // The tags read before the fault must be gone as well; EndsAfterChild, for instance, has
    // already delivered a root and a complete child.
    EXPECT_EQ(document.GetRoot(), nullptr);
    // An ASSERT, because back() on an empty list is undefined behaviour.
    ASSERT_FALSE(m_log.GetErrors().empty());
    EXPECT_STREQ(m_log.GetErrors().back().m_strMessage.c_str(), GetParam().message);
}

// Builds a chain of tags, each the only child of the one before. The first loop opens tags with an
// empty parameter list, and the second adds one NUL for each open child list. Two levels give ab 0
// 0 ab 0 0 0 0.
std::string Nested(int levels)
{
    std::string out;
    for (int i = 0; i < levels; ++i)
        out += B("ab\0\0");
    for (int i = 0; i < levels; ++i)
        out += B("\0");
    return out;
}

// Most cases cut the stream at a different point, and the message names the element that was being
// read. EndsInTypedValue keeps the type byte and 23 of the 24 record bytes, so it is one byte
// short. The first case is a valid zlib stream that yields no output, which fails in the markup
// reader, whereas OnlyMagic gives zlib no input at all and fails there. FinalBlock holds complete
// markup but is refused because its zlib stream is finished.
INSTANTIATE_TEST_SUITE_P(
    Files, CompiledRefused,
    ::testing::Values(
        BadCase{"NothingDecompresses", Compiled(""), "Compiled markup ends inside a name."},
        BadCase{"EndsInTypeName", Compiled("tkm"), "Compiled markup ends inside a name."},
        BadCase{"EndsBeforeParameterList", Compiled(B("t\0")), "Compiled markup ends inside a tag."},
        BadCase{"EndsInParameterName", Compiled(B("t\0na")), "Compiled markup ends inside a name."},
        BadCase{"EndsBeforeTypeByte", Compiled(B("t\0name\0")), "Compiled markup ends inside a value."},
        BadCase{"EndsInTextValue", Compiled(B("t\0name\0sabc")), "Compiled markup ends inside a value."},
        BadCase{"EndsInTypedValue", Compiled(B("t\0n\0") + Typed(tkml::VAR_INT32, 1).substr(0, 24)),
                "Compiled markup ends inside a value."},
        BadCase{"EndsBeforeChildren", Compiled(B("t\0\0")), "Compiled markup ends inside a tag."},
        BadCase{"EndsInChild", Compiled(B("t\0\0c\0\0")), "Compiled markup ends inside a tag."},
        BadCase{"EndsAfterChild", Compiled(B("t\0\0c\0\0\0")), "Compiled markup ends inside a tag."},
        BadCase{"EmptyTypeName", Compiled(B("\0\0\0")), "Compiled markup holds a tag without a type name."},
        BadCase{"TooDeep", Compiled(Nested(tkml::MAX_NESTING + 1)), "Markup nesting exceeds 256 levels."},
        BadCase{"OnlyMagic", "TKMC", "Failed to inflate data.\nError message: buffer error"},
        BadCase{"FinalBlock", "TKMC" + markup_test::Deflate(B("t\0\0\0"), true),
                "Failed to inflate data.\nError message: stream end"},
        BadCase{"NotZlib", "TKMCnot zlib at all", "Failed to inflate data.\nError message: incorrect header check"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

using CompiledLimits = markup_test::MarkupFileTest;

// The output is a single byte over the limit, the smallest size that has to be refused. The x
// bytes contain no NUL and would also be bad markup, so the message shows that the size check
// comes before any parsing.
TEST_F(CompiledLimits, StreamExpandingBeyondLimitIsRefusedBeforeAllocation)
{
    // About 65 KiB of file for 64 MiB of output.
    std::string file = "TKMC" + markup_test::Deflate(std::string(tkml::MAX_COMPILED_SIZE + 1, 'x'), false, 1);
    tkml::CTKMLDocument document;
    try {
        document.Load(Write("bomb.tkml", file).c_str(), nullptr);
        ADD_FAILURE() << "no error";
    } catch (const qex::CErrorData& error) {
        EXPECT_STREQ(error.m_strMessage.c_str(), "Compiled markup expands beyond 67108864 bytes.");
    }
    EXPECT_EQ(document.GetRoot(), nullptr);
}

// The counterpart of the TooDeep case: exactly MAX_NESTING levels are accepted and one more is
// refused. Nested makes a single chain, so following the first child down to a leaf counts its
// levels.
TEST(CompiledReader, DeepestAllowedLevelReads)
{
    tkml::CTKMLDocument document;
    std::string file = Compiled(Nested(tkml::MAX_NESTING));
    ASSERT_TRUE(document.LoadFromMemory(file.data(), file.size(), nullptr));
    int levels = 0;
    for (const tkml::CTag* tag = document.GetRoot(); tag; tag = tag->GetChildren().empty() ? nullptr : tag->GetChildren()[0])
        ++levels;
    EXPECT_EQ(levels, tkml::MAX_NESTING);
}

TEST(CompiledReader, UnknownTypeCodeKeepsItsWordsAndReadsAsEmpty)
{
    tkml::CTKMLDocument document;
    std::string file = Compiled(B("t\0n\0") + Typed(14, 0x3FC00000u, 5) + B("\0\0"));
    ASSERT_TRUE(document.LoadFromMemory(file.data(), file.size(), nullptr));
    tkml::CVariant* value = document.GetRoot()->FindParameter("n");
    ASSERT_NE(value, nullptr);
    std::uint32_t words[6];
    // GetRaw returns the six words in record order: the type is word 0, and the low and high value
    // words are 2 and 3.
    value->GetRaw(words);
    EXPECT_EQ(words[0], 14u);
    EXPECT_EQ(words[2], 0x3FC00000u);
    EXPECT_EQ(words[3], 5u);
    EXPECT_STREQ(value->AsText(), "");
}

// Without a fallback prototype, a name that is not registered cannot become a tag. That is
// reported by a false result rather than an exception, and the part of the tree already built
// stays in place: tkml is registered and remains as the root, while other is missing.
TEST(CompiledReader, NoPrototypeAtAllIsFalse)
{
    tkml::CTKMLDocument document;
    document.SetUnregisteredPrototype(nullptr);
    std::string file = Compiled(B("tkml\0\0other\0\0\0\0"));
    EXPECT_FALSE(document.LoadFromMemory(file.data(), file.size(), nullptr));
    EXPECT_EQ(tkml::DumpTree(document.GetRoot()), "tkml\n");
}

TEST(CompiledReader, TypedFloatReadsAsFloatAndHasNoTextUntilRendered)
{
    tkml::CTKMLDocument document;
    // The text word is filled with an arbitrary pattern to show that it has no influence on the
    // value read.
    std::string file = Compiled(B("t\0f\0") + Typed(tkml::VAR_FLOAT, FloatBits(1.5f), 0, 0x12345678u) + B("\0\0"));
    ASSERT_TRUE(document.LoadFromMemory(file.data(), file.size(), nullptr));
    // The parameter is stored as f; looking it up as F relies on lookups ignoring case.
    tkml::CVariant* value = document.GetRoot()->FindParameter("F");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetType(), tkml::VAR_FLOAT);
    EXPECT_EQ(value->AsFloat(), 1.5f);
}

// The writer's bytes, decompressed by zlib itself, are exactly the layout.
TEST(CompiledWriter, WritesTheLayout)
{
    tkml::CTKMLDocument document;
    std::string text = "<Scene id=a><leaf f=2.5 n=7/></Scene>";
    ASSERT_TRUE(document.LoadFromMemory(text.data(), text.size(), nullptr));
    tkml::CTag* leaf = document.GetRoot()->GetChildren()[0];
    // Values read from text markup start out as text. Asking for a number converts the stored
    // value in place, which is why the writer emits typed records for f and n but plain text for
    // id.
    leaf->FindParameter("f")->AsFloat();
    leaf->FindParameter("n")->AsInt();
    // A cached rendering must not leak into the text word.
    leaf->FindParameter("n")->AsText();

    CByteBuffer file = tkml::WriteCompiledMarkup(*document.GetRoot());
    std::string bytes(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    // Guards the fixed offsets used below: 4 bytes of magic, 2 of zlib header and 4 of trailer.
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 4), "TKMC");
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0xDA);
    // A zlib sync flush ends with an empty stored block, whose last four bytes are these. The
    // stream is left open, with no final block or checksum; the reader refuses a finished one.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), B("\0\0\xFF\xFF"));
    // Scene and leaf are not registered, so their spelling is kept. The three NULs at the end
    // close the parameters of leaf, the children of leaf and the children of Scene.
    std::string expected = B("Scene\0id\0sa\0\0leaf\0f\0") + Typed(tkml::VAR_FLOAT, FloatBits(2.5f)) + B("n\0") +
                           Typed(tkml::VAR_INT32, 7) + B("\0\0\0");
    EXPECT_EQ(markup_test::Inflate(bytes.substr(4)), expected);
}

// Decompressed sizes of 1 KiB, 2 KiB, 4 KiB... exactly fill the decompressor's output
// steps; they read back like any other size.
TEST(CompiledWriter, SerialisedSizesAtBufferBoundariesStillRead)
{
    for (std::size_t size : {1024u, 2048u, 4096u}) {
        tkml::CTKMLDocument original;
        // Everything around the text takes 8 bytes: t and NUL, v and NUL, the type byte s, the NUL
        // after the text, and the two NULs ending the parameters and children. For 1024 the value
        // is therefore 1016 characters long.
        std::string text = "<t v=" + std::string(size - 8, 'x') + ">";
        ASSERT_TRUE(original.LoadFromMemory(text.data(), text.size(), nullptr));
        CByteBuffer file = tkml::WriteCompiledMarkup(*original.GetRoot());
        std::string bytes(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
        // Confirms that the size was really hit; otherwise the boundary would go untested without
        // anyone noticing.
        EXPECT_EQ(markup_test::Inflate(bytes.substr(4)).size(), size);
        tkml::CTKMLDocument copy;
        ASSERT_TRUE(copy.LoadFromMemory(file.GetData(), file.GetSize(), nullptr)) << size;
        EXPECT_EQ(tkml::DumpTree(copy.GetRoot()), tkml::DumpTree(original.GetRoot()));
    }
}

struct RoundTripCase {
    const char* name;
    std::string text;
};

class CompiledRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// No parameter is read as a number before writing, so the values travel as text and a comparison
// of dumps is enough. Typed values have their own test further down.
TEST_P(CompiledRoundTrip, EqualsTextOriginal)
{
    tkml::CTKMLDocument original;
    const std::string& text = GetParam().text;
    ASSERT_TRUE(original.LoadFromMemory(text.data(), text.size(), nullptr));
    ASSERT_NE(original.GetRoot(), nullptr);
    CByteBuffer file = tkml::WriteCompiledMarkup(*original.GetRoot());
    tkml::CTKMLDocument copy;
    ASSERT_TRUE(copy.LoadFromMemory(file.GetData(), file.GetSize(), nullptr));
    EXPECT_EQ(tkml::DumpTree(copy.GetRoot()), tkml::DumpTree(original.GetRoot()));
}

// UnclosedTags and DeepestAllowed leave their tags open, which the text reader accepts by nesting
// each tag in the one before. DeepestAllowed goes to the limit that both sides must handle.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompiledRoundTrip,
    ::testing::Values(RoundTripCase{"WorkedExample", "<tkml><light id=Omni01 type=omni><color r=1 g=0.5 b=0/></light>"
                                                     "<vertices>1 2 3\n4 5 6</vertices></tkml>"},
                      RoundTripCase{"QuotedBytes", "<t v=\"a\\b\t\r\n<>=/ \x01\xFF\" flag><c/>tail words</t>"},
                      RoundTripCase{"UnclosedTags", "<a><b x=1><c>"},
                      RoundTripCase{"DeepestAllowed", [] {
                                        std::string s;
                                        for (int i = 0; i < tkml::MAX_NESTING; ++i)
                                            s += "<n i=" + std::to_string(i) + ">";
                                        return s;
                                    }()}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Tag for tag and parameter for parameter, typed values included.
void ExpectSameTree(tkml::CTag* a, tkml::CTag* b)
{
    // A failed ASSERT leaves only this call of the function, not the callers above it in the
    // recursion. It still protects the indexing below, which needs equal counts on both sides.
    ASSERT_EQ(a->GetTypeName(), b->GetTypeName());
    ASSERT_EQ(a->GetParameterCount(), b->GetParameterCount()) << a->GetTypeName();
    for (int i = 0; i < a->GetParameterCount(); ++i) {
        tkml::CParameter* pa = a->GetParameter(i);
        tkml::CParameter* pb = b->GetParameter(i);
        EXPECT_EQ(pa->m_strName, pb->m_strName);
        EXPECT_EQ(pa->m_value.GetType(), pb->m_value.GetType()) << pa->m_strName;
        // Typed values are compared by their bits, which is exact and avoids both rounding in a
        // rendering and converting the values under test. Text is compared by content.
        if (pa->m_value.GetType() == tkml::VAR_TEXT)
            EXPECT_STREQ(pa->m_value.AsText(), pb->m_value.AsText()) << pa->m_strName;
        else
            EXPECT_EQ(pa->m_value.GetValueBits(), pb->m_value.GetValueBits()) << pa->m_strName;
    }
    EXPECT_STREQ(a->GetId()->AsText(), b->GetId()->AsText());
    ASSERT_EQ(a->GetChildren().size(), b->GetChildren().size());
    for (std::size_t i = 0; i < a->GetChildren().size(); ++i)
        ExpectSameTree(a->GetChildren()[i], b->GetChildren()[i]);
}

TEST(CompiledWriter, TypedValuesSurviveTheRoundTrip)
{
    tkml::CTKMLDocument original;
    std::string text = "<tkml><matrix id=node-tm><row number=2 column-0=0.25 column-1=-3 column-2=1e3/></matrix>"
                       "<material><two-sided value=TRUE/><texture channel=6 filename=\"gfx/bark.jpg\"/></material>"
                       "<big n=-9000000000 u=18446744073709551615 d=0.1/></tkml>";
    ASSERT_TRUE(original.LoadFromMemory(text.data(), text.size(), nullptr));
    tkml::CTag* root = original.GetRoot();
    // FindChild searches the whole subtree, so row is found although it sits below matrix.
    tkml::CTag* row = root->FindChild("row");
    // The calls from here on are made for their effect on the stored type, not for their result:
    // each turns a text value into the type asked for, so that the writer has typed records to
    // produce.
    row->FindParameter("number")->AsInt();
    row->FindParameter("column-0")->AsFloat();
    row->FindParameter("column-1")->AsFloat();
    root->FindChild("two-sided")->FindParameter("value")->AsBool();
    root->FindChild("texture")->FindParameter("channel")->AsUInt();
    tkml::CTag* big = root->FindChild("big");
    // The 64-bit and double types are set explicitly. -9000000000 does not fit into 32 bits, so
    // both value words have to survive the trip.
    big->FindParameter("n")->ChangeType(tkml::VAR_INT64);
    big->FindParameter("u")->ChangeType(tkml::VAR_UINT64);
    big->FindParameter("d")->ChangeType(tkml::VAR_DOUBLE);
    big->SetParameter("empty", tkml::CVariant());
    big->ResetGroup();

    CByteBuffer file = tkml::WriteCompiledMarkup(*root);
    tkml::CTKMLDocument copy;
    ASSERT_TRUE(copy.LoadFromMemory(file.GetData(), file.GetSize(), nullptr));
    ExpectSameTree(root, copy.GetRoot());
    EXPECT_EQ(copy.GetRoot()->FindChild("row")->FindParameter("column-0")->AsFloat(), 0.25f);
    EXPECT_TRUE(copy.GetRoot()->FindChild("two-sided")->FindParameter("value")->AsBool());
    EXPECT_EQ(copy.GetRoot()->FindChild("big")->GetGroup()->AsInt(), -1);
}

class CompiledWriterRefuses : public ::testing::Test {
protected:
    // Exists for the length of each test, so that a log is present while the errors are raised.
    CErrorLog m_log;
};

TEST_F(CompiledWriterRefuses, TreesTheFormCannotCarry)
{
    std::string deep;
    for (int i = 0; i < tkml::MAX_NESTING; ++i)
        deep += "<n>";
    // The text reader accepts an empty type name and an empty parameter name, but the compiled
    // form cannot express them: where a name is expected, a NUL means the end of the list.
    const std::string texts[] = {"<\"\">", "<t \"\">"};
    for (const std::string& text : texts) {
        tkml::CTKMLDocument document;
        ASSERT_TRUE(document.LoadFromMemory(text.data(), text.size(), nullptr));
        ASSERT_NE(document.GetRoot(), nullptr) << text;
        EXPECT_THROW(tkml::WriteCompiledMarkup(*document.GetRoot()), qex::CErrorData) << text;
    }

    tkml::CTKMLDocument document;
    ASSERT_TRUE(document.LoadFromMemory(deep.data(), deep.size(), nullptr));
    tkml::CTag* deepest = document.GetRoot();
    while (!deepest->GetChildren().empty())
        deepest = deepest->GetChildren()[0];
    // The text opened exactly MAX_NESTING tags, which is still allowed. This child makes one level
    // too many, and the tree takes ownership of it.
    deepest->AddChild(tkml::GetUnregisteredPrototype()->Create());
    EXPECT_THROW(tkml::WriteCompiledMarkup(*document.GetRoot()), qex::CErrorData);

    const char bytes[] = {1, 2, 3};
    document.GetRoot()->SetParameter("blob", tkml::CVariant(bytes, 3));
    EXPECT_THROW(tkml::WriteCompiledMarkup(*document.GetRoot()), qex::CErrorData);
}

} // namespace
