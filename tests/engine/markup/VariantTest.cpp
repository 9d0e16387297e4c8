// tkml::CVariant: lazy in-place conversion, rendering, copying and raw records.
#include "engine/markup/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using tkml::CVariant;

namespace {

// A size of zero makes the constructor take its argument as terminated text; the binary tests
// below pass a byte count instead.
CVariant Text(const char* text)
{
    return CVariant(text, 0);
}

// Builds a variant of any type code, even an unknown one, without going through a conversion. The
// type is word 0 and the value is split over words 2 (low half) and 3 (high half):
// 0xABCD000000000007 becomes 0x00000007 and 0xABCD0000. The other words are zero.
CVariant Raw(std::uint32_t type, std::uint64_t value)
{
    std::uint32_t words[6] = {type, 0, static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32), 0, 0};
    CVariant variant;
    variant.SetRaw(words);
    return variant;
}

// memcpy reads the representation without breaking the aliasing rules. 1.5f gives 0x3FC00000; when
// widened to 64 bits for a table row, the high half is zero.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t DoubleBits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct BoolCase {
    const char* text;
    bool expected;
};

class TextAsBool : public ::testing::TestWithParam<BoolCase> {};

// The read converts the variant in place, so the type is checked after AsBool and must have become
// VAR_BOOL.
TEST_P(TextAsBool, ReadsFlag)
{
    CVariant value = Text(GetParam().text);
    EXPECT_EQ(value.AsBool(), GetParam().expected) << '"' << GetParam().text << '"';
    EXPECT_EQ(value.GetType(), tkml::VAR_BOOL);
}

// The word "true" counts in any case, but only as the whole text: " true" and "true " fail the
// comparison and then read as the number 0. Other texts count as true when their leading integer
// is not zero, so "  7abc" is true through 7 while "yes" and the empty text are false.
INSTANTIATE_TEST_SUITE_P(Texts, TextAsBool,
                         ::testing::Values(BoolCase{"true", true}, BoolCase{"TRUE", true}, BoolCase{"True", true},
                                           BoolCase{"false", false}, BoolCase{"FaLsE", false}, BoolCase{"yes", false},
                                           BoolCase{"2", true}, BoolCase{" true", false}, BoolCase{"0", false},
                                           BoolCase{"-1", true}, BoolCase{"", false}, BoolCase{"  7abc", true},
                                           BoolCase{"true ", false}));

struct IntCase {
    const char* text;
    std::int32_t expected;
};

class TextAsInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextAsInt, ReadsLikeAtoi)
{
    CVariant value = Text(GetParam().text);
    EXPECT_EQ(value.AsInt(), GetParam().expected) << '"' << GetParam().text << '"';
}

// Leading white space and one sign are accepted, and reading stops at the first other character,
// so "0x10" gives 0 and "- 3" gives 0. Digits beyond the range wrap modulo 2^32 and do not
// saturate: 4294967295 becomes -1, 4294967296 becomes 0, and the 23 nines leave -159383553.
INSTANTIATE_TEST_SUITE_P(Texts, TextAsInt,
                         ::testing::Values(IntCase{"-5", -5}, IntCase{"3.9", 3}, IntCase{"  +42xyz", 42}, IntCase{"abc", 0},
                                           IntCase{"", 0}, IntCase{"\t\n 12", 12}, IntCase{"- 3", 0}, IntCase{"0x10", 0},
                                           IntCase{"2147483647", 2147483647}, IntCase{"4294967295", -1},
                                           IntCase{"4294967296", 0}, IntCase{"99999999999999999999999", -159383553}));

struct FloatCase {
    const char* text;
    float expected;
};

class TextAsFloat : public ::testing::TestWithParam<FloatCase> {};

// The comparison is exact, so the parsed value must round to the very float the compiler produces
// for the literal.
TEST_P(TextAsFloat, ReadsLikeAtof)
{
    CVariant value = Text(GetParam().text);
    EXPECT_EQ(value.AsFloat(), GetParam().expected) << '"' << GetParam().text << '"';
}

// Unlike the C library's atof, this reading knows no "inf", "nan" or hexadecimal form; "0x1p3"
// stops at the x and gives 0. An exponent without digits is ignored, so "3e" is 3, and a comma
// ends the number. A value too large for a float becomes infinity.
INSTANTIATE_TEST_SUITE_P(Texts, TextAsFloat,
                         ::testing::Values(FloatCase{"2.75", 2.75f}, FloatCase{"-0.5", -0.5f}, FloatCase{".25", 0.25f},
                                           FloatCase{"1e3", 1000.0f}, FloatCase{"1.5E-1x", 0.15f}, FloatCase{"3e", 3.0f},
                                           FloatCase{"  +7", 7.0f}, FloatCase{"abc", 0.0f}, FloatCase{"inf", 0.0f},
                                           FloatCase{"nan", 0.0f}, FloatCase{"0x1p3", 0.0f}, FloatCase{"1,5", 1.0f},
                                           FloatCase{"1e999", INFINITY}));

// AsInt converts the text to VAR_INT32. AsUInt then reads the same 32 bits as unsigned, 2^32 - 5 =
// 4294967291, and does not retag the value.
TEST(VariantConversion, SameBitsReadInAnotherWidth)
{
    CVariant value = Text("-5");
    EXPECT_EQ(value.AsInt(), -5);
    EXPECT_EQ(value.AsUInt(), 4294967291u);
    EXPECT_EQ(value.GetType(), tkml::VAR_INT32);
}

// Conversion replaces the stored value, so it can lose information for good: after AsInt the
// fraction of 2.75 is gone and the next AsFloat yields 2.0. The order of reads therefore matters
// to callers.
TEST(VariantConversion, FloatThenIntThenFloat)
{
    CVariant value = Text("2.75");
    EXPECT_EQ(value.AsFloat(), 2.75f);
    EXPECT_EQ(value.AsInt(), 2);
    EXPECT_EQ(value.GetType(), tkml::VAR_INT32);
    EXPECT_EQ(value.AsFloat(), 2.0f);
}

// Once parsed, the original spelling is not kept: the text is rendered anew from the number with
// six decimals. Rendering does not turn the variant back into text.
TEST(VariantConversion, ParsedFloatRendersAsFloat)
{
    CVariant value = Text("2.5");
    value.AsFloat();
    EXPECT_STREQ(value.AsText(), "2.500000");
    EXPECT_EQ(value.GetType(), tkml::VAR_FLOAT);
}

// SetString leaves the value bits alone, and the conversion to a type of 32 bits or fewer writes
// only the low half. The pattern in the high half therefore survives both steps.
TEST(VariantConversion, TextToIntKeepsHighHalf)
{
    CVariant value = Raw(tkml::VAR_TEXT, 0xABCD000000000000ull);
    value.SetString("7");
    EXPECT_TRUE(value.ChangeType(tkml::VAR_UINT16));
    EXPECT_EQ(value.GetValueBits(), 0xABCD000000000007ull);
}

// -9000000000 does not fit in 32 bits, so a conversion that wrote only the low half would fail
// here.
TEST(VariantConversion, TextToInt64UsesAllBits)
{
    CVariant value = Text("-9000000000");
    EXPECT_TRUE(value.ChangeType(tkml::VAR_INT64));
    EXPECT_EQ(static_cast<std::int64_t>(value.GetValueBits()), -9000000000ll);
    EXPECT_STREQ(value.AsText(), "-9000000000");
}

// The characters are not moved into the byte buffer: only the type code changes, and both the
// value and the buffer size stay 0.
TEST(VariantConversion, TextToBinaryOnlyRetags)
{
    CVariant value = Text("abc");
    EXPECT_TRUE(value.ChangeType(tkml::VAR_BINARY));
    EXPECT_EQ(value.GetType(), tkml::VAR_BINARY);
    EXPECT_EQ(value.GetValueBits(), 0u);
    EXPECT_EQ(value.GetBytes().GetSize(), 0u);
}

// The 9 is still in the value bits, but rendering goes by the type code and gives "NULL".
TEST(VariantConversion, ToNullKeepsValue)
{
    CVariant value = Raw(tkml::VAR_INT32, 9);
    EXPECT_TRUE(value.ChangeType(tkml::VAR_NULL));
    EXPECT_EQ(value.GetType(), tkml::VAR_NULL);
    EXPECT_EQ(value.GetValueBits(), 9u);
    EXPECT_STREQ(value.AsText(), "NULL");
}

// `converted` is the expected return value of ChangeType, and `expectedBits` is the whole 64-bit
// value afterwards, including a half the conversion may not touch.
struct ChangeCase {
    const char* name;
    std::uint32_t from;
    std::uint64_t bits;
    std::uint32_t to;
    bool converted;
    std::uint64_t expectedBits;
};

class ChangeTypeTable : public ::testing::TestWithParam<ChangeCase> {};

// A refused change must leave the variant as it was, with the old type code and the same bits.
TEST_P(ChangeTypeTable, ConvertsOrRefuses)
{
    const ChangeCase& c = GetParam();
    CVariant value = Raw(c.from, c.bits);
    EXPECT_EQ(value.ChangeType(c.to), c.converted);
    EXPECT_EQ(value.GetType(), c.converted ? c.to : c.from);
    EXPECT_EQ(value.GetValueBits(), c.expectedBits);
}

using namespace tkml;

// Float to integer truncates and stores a full 64-bit result, not narrowed to the target: 300.9 as
// VAR_UINT8 keeps 300, and -2.75 as VAR_INT32 is -2 extended over all 64 bits. NaN and 1e300 both
// give 0x8000000000000000. In the other direction small integer types are read as 32 bits, so
// 0x100 tagged VAR_UINT8 becomes 256.0. Double to float overwrites only the low half, so the
// expected bits keep the high half of the double. Pairs of integer types are refused.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ChangeTypeTable,
    ::testing::Values(
        ChangeCase{"same type", VAR_INT32, 5, VAR_INT32, false, 5},
        ChangeCase{"int to other int", VAR_INT32, 0xFFFFFFFFull, VAR_INT8, false, 0xFFFFFFFFull},
        ChangeCase{"int to bool", VAR_INT32, 1, VAR_BOOL, false, 1},
        ChangeCase{"bool to int", VAR_BOOL, 1, VAR_INT32, false, 1},
        ChangeCase{"null to int", VAR_NULL, 3, VAR_INT32, false, 3},
        ChangeCase{"binary to float", VAR_BINARY, 3, VAR_FLOAT, false, 3},
        ChangeCase{"float to int truncates", VAR_FLOAT, FloatBits(-2.75f), VAR_INT32, true, static_cast<std::uint64_t>(-2ll)},
        ChangeCase{"double to uint8", VAR_DOUBLE, DoubleBits(300.9), VAR_UINT8, true, 300},
        ChangeCase{"double to int64", VAR_DOUBLE, DoubleBits(-1e12), VAR_INT64, true, static_cast<std::uint64_t>(-1000000000000ll)},
        ChangeCase{"nan to int", VAR_DOUBLE, DoubleBits(NAN), VAR_INT32, true, 0x8000000000000000ull},
        ChangeCase{"huge to int", VAR_DOUBLE, DoubleBits(1e300), VAR_INT64, true, 0x8000000000000000ull},
        ChangeCase{"int8 to float reads 32 signed bits", VAR_INT8, 0xFFFFFFFEull, VAR_FLOAT, true, FloatBits(-2.0f)},
        ChangeCase{"uint8 to float reads 32 unsigned bits", VAR_UINT8, 0x100, VAR_FLOAT, true, FloatBits(256.0f)},
        ChangeCase{"uint32 to double", VAR_UINT32, 0xFFFFFFFFull, VAR_DOUBLE, true, DoubleBits(4294967295.0)},
        ChangeCase{"int64 to double", VAR_INT64, static_cast<std::uint64_t>(-3ll), VAR_DOUBLE, true, DoubleBits(-3.0)},
        ChangeCase{"uint64 to double", VAR_UINT64, 1ull << 63, VAR_DOUBLE, true, DoubleBits(9223372036854775808.0)},
        ChangeCase{"float to double", VAR_FLOAT, FloatBits(1.5f), VAR_DOUBLE, true, DoubleBits(1.5)},
        ChangeCase{"double to float", VAR_DOUBLE, DoubleBits(0.1), VAR_FLOAT, true,
                   (DoubleBits(0.1) & 0xFFFFFFFF00000000ull) | FloatBits(0.1f)},
        ChangeCase{"double beyond float range", VAR_DOUBLE, DoubleBits(1e300), VAR_FLOAT, true,
                   (DoubleBits(1e300) & 0xFFFFFFFF00000000ull) | FloatBits(INFINITY)},
        ChangeCase{"unknown code to int", 99, 1, VAR_INT32, false, 1}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the row
        // names contain spaces.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

struct RenderCase {
    std::uint32_t type;
    std::uint64_t bits;
    const char* text;
};

class Rendering : public ::testing::TestWithParam<RenderCase> {};

// The text is asked for twice, through AsText and AsString, so the second answer has to agree with
// what the first call left behind. The type must not become VAR_TEXT on the way.
TEST_P(Rendering, CachesTextAndKeepsType)
{
    CVariant value = Raw(GetParam().type, GetParam().bits);
    EXPECT_STREQ(value.AsText(), GetParam().text);
    EXPECT_EQ(value.GetType(), GetParam().type);
    EXPECT_STREQ(value.AsString().c_str(), GetParam().text);
}

// Here, unlike in conversions, the small types are cut to their own width: 0x1FF as VAR_UINT8
// prints 255, 0x18000 as VAR_INT16 prints -32768, and 0x100 as VAR_BOOL is false because its low
// byte is zero. Raw binary and text variants have no content behind them and render as empty, as
// does the unknown code 77.
INSTANTIATE_TEST_SUITE_P(
    Types, Rendering,
    ::testing::Values(RenderCase{VAR_NULL, 0, "NULL"}, RenderCase{VAR_BOOL, 0x100, "false"}, RenderCase{VAR_BOOL, 2, "true"},
                      RenderCase{VAR_INT8, 0xFF, "-1"}, RenderCase{VAR_UINT8, 0x1FF, "255"},
                      RenderCase{VAR_INT16, 0x18000, "-32768"}, RenderCase{VAR_UINT16, 0xFFFF, "65535"},
                      RenderCase{VAR_INT32, 0xFFFFFFFFull, "-1"}, RenderCase{VAR_UINT32, 0xFFFFFFFFull, "4294967295"},
                      RenderCase{VAR_INT64, 0x8000000000000000ull, "-9223372036854775808"},
                      RenderCase{VAR_UINT64, 0xFFFFFFFFFFFFFFFFull, "18446744073709551615"},
                      RenderCase{VAR_FLOAT, FloatBits(1.5f), "1.500000"}, RenderCase{VAR_DOUBLE, DoubleBits(-0.25), "-0.250000"},
                      // 1e30 has 38 characters in "%f"; the rendering keeps 31.
                      RenderCase{VAR_DOUBLE, DoubleBits(1e30), "1000000000000000019884624838656"},
                      RenderCase{VAR_BINARY, 5, ""}, RenderCase{VAR_TEXT, 0, ""}, RenderCase{77, 0, ""}));

TEST(VariantBasics, EmptyVariantRendersNull)
{
    CVariant value;
    EXPECT_STREQ(value.AsText(), "NULL");
    EXPECT_EQ(value.GetType(), VAR_NULL);
    // Changing to the type the variant already has is reported as no conversion.
    EXPECT_FALSE(value.ChangeType(VAR_NULL));
}

// Setting a number has to drop the earlier text, or AsText would go on returning "hello".
TEST(VariantBasics, SetIntRendersNumberNotOldText)
{
    CVariant value = Text("hello");
    value.SetInt(-1);
    EXPECT_EQ(value.GetType(), VAR_INT32);
    EXPECT_STREQ(value.AsText(), "-1");
}

// A null pointer is accepted and gives an empty text, which is distinct from the "NULL" of an
// unset variant.
TEST(VariantBasics, SetStringNullIsEmpty)
{
    CVariant value;
    value.SetString(nullptr);
    EXPECT_EQ(value.GetType(), VAR_TEXT);
    EXPECT_STREQ(value.AsText(), "");
}

// The value bits of a binary variant hold its byte count. All four bytes are kept, but the text
// form ends at the zero byte, so 'c' is visible only through GetBytes.
TEST(VariantBasics, BinaryHoldsBytesAndRendersUpToNul)
{
    const char bytes[] = {'a', 'b', '\0', 'c'};
    CVariant value(bytes, 4);
    EXPECT_EQ(value.GetType(), VAR_BINARY);
    EXPECT_EQ(value.GetValueBits(), 4u);
    EXPECT_EQ(value.GetBytes().GetSize(), 4u);
    EXPECT_STREQ(value.AsText(), "ab");
}

TEST(VariantBasics, AssignmentCopiesTextFormButNotBytes)
{
    const char bytes[] = {'x', 'y', 'z'};
    CVariant binary(bytes, 3);
    CVariant target;
    // Assignment takes over the type and value bits but not the byte buffer, so the target claims
    // 3 bytes while its buffer is empty. Copy construction differs, as
    // CopyConstructionCopiesBytesAndText shows.
    target = binary;
    EXPECT_EQ(target.GetType(), VAR_BINARY);
    EXPECT_EQ(target.GetValueBits(), 3u);
    // The source's text form is its three bytes, with no terminator after them: the
    // copy must stop at the end of the buffer (AddressSanitizer watches this).
    EXPECT_EQ(target.GetBytes().GetSize(), 0u);
    EXPECT_STREQ(target.AsText(), "");

    CVariant text = Text("words");
    CVariant other = Raw(VAR_INT32, 3);
    other = text;
    EXPECT_EQ(other.GetType(), VAR_TEXT);
    EXPECT_STREQ(other.AsText(), "words");
    // Self-assignment must not clear the text before copying it from itself.
    other = other;
    EXPECT_STREQ(other.AsText(), "words");
}

TEST(VariantBasics, AssignmentOfTypedValueCarriesItsCachedText)
{
    CVariant source = Text("12");
    // The read turns the source into VAR_INT32 before the assignment, so the copy receives the
    // converted type along with the value.
    source.AsInt();
    CVariant copy;
    copy = source;
    EXPECT_EQ(copy.GetType(), VAR_INT32);
    EXPECT_EQ(copy.AsInt(), 12);
}

TEST(VariantBasics, CopyConstructionCopiesBytesAndText)
{
    const char bytes[] = {'q', 'r'};
    CVariant binary(bytes, 2);
    // Unlike assignment, the constructor brings the bytes along, so the copy has both the buffer
    // and its text form.
    CVariant copy(binary);
    EXPECT_EQ(copy.GetBytes().GetSize(), 2u);
    EXPECT_STREQ(copy.AsText(), "qr");

    CVariant text = Text("copy me");
    CVariant textCopy(text);
    // Changing the source afterwards shows that the copy holds its own text and does not share the
    // source's storage.
    text.SetString("changed");
    EXPECT_STREQ(textCopy.AsText(), "copy me");
}

// Distinct patterns in every word show which ones are kept. Word 4 reads back as 0 whatever was
// put in; the others return unchanged, even though AsFloat ran in between. That read uses only
// word 2, so the pattern in word 3 does not disturb the 1.5.
TEST(VariantBasics, RawWordsRoundTrip)
{
    std::uint32_t words[6] = {VAR_FLOAT, 0x11111111, FloatBits(1.5f), 0x22222222, 0xDEADBEEF, 0x33333333};
    CVariant value;
    value.SetRaw(words);
    EXPECT_EQ(value.AsFloat(), 1.5f);
    std::uint32_t back[6];
    value.GetRaw(back);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
    EXPECT_EQ(back[2], words[2]);
    EXPECT_EQ(back[3], words[3]);
    EXPECT_EQ(back[4], 0u);
    EXPECT_EQ(back[5], words[5]);
}

} // namespace
