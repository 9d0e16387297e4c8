// tkml::CTKMLParser: the text syntax, rule by rule, as the trees it builds.
#include "MarkupTestSupport.h"

#include "engine/markup/MarkupLimits.h"
#include "engine/markup/TagClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using markup_test::DumpOf;

// `name` becomes part of the generated test name, so it must be unique in the table and use only
// letters, digits and underscores. `input` is a std::string and not a C string because the
// NulCutsToken row holds a zero byte in the middle and passes its length of 12 explicitly.
struct SyntaxCase {
    const char* name;
    std::string input;
    std::string dump;
};

class TextSyntax : public ::testing::TestWithParam<SyntaxCase> {};

// Every row is parsed by a fresh document and flattened to text, so a single string comparison
// covers tag names, attribute order, text and nesting, which the dump shows as two spaces per
// level.
TEST_P(TextSyntax, BuildsTree)
{
    EXPECT_EQ(DumpOf(GetParam().input), GetParam().dump) << GetParam().input;
}

// Some rows need tracing. `<TKML>` takes the registered spelling "tkml", and closing names are
// compared exactly, so `</TKML>` closes nothing and `<y/>` lands inside the root. In `<t
// a=1\nb=2>` the line feed does not end the value, so "1" and "b" join into "1b", which the second
// equals sign then turns into a name, and `a` is lost. In `<t a = b>` the space ends each word
// before an equals sign can bind it, which leaves two flags.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextSyntax,
    ::testing::Values(
        SyntaxCase{"WorkedExample",
                   "<tkml>\n<light id=Omni01 type=omni>\n\t<color r=1 g=0.5 b=0/>\n</light>\n"
                   "<vertices>1 2 3\n4 5 6</vertices>\n</tkml>\n",
                   "tkml\n  light id=\"Omni01\" type=\"omni\"\n    color r=\"1\" g=\"0.5\" b=\"0\"\n"
                   "  vertices text=\"1 2 3\\n4 5 6\"\n"},
        SyntaxCase{"EmptyInput", "", "(empty)\n"},
        SyntaxCase{"SpacesAroundEqualsMakeFlags", "<t a = b>", "t a=\"true\" b=\"true\"\n"},
        SyntaxCase{"EmptyQuotedValue", "<t a=\"\">", "t a=\"\"\n"},
        SyntaxCase{"BareWordIsFlag", "<t visible>", "t visible=\"true\"\n"},
        SyntaxCase{"CapitalTkmlNeverCloses", "<TKML></TKML><y/>", "tkml\n  y\n"},
        SyntaxCase{"RegisteredNameClosesExactly", "<tkml></tkml><y/>", "y\n"},
        SyntaxCase{"LaterTopLevelTagReplacesRoot", "<a/><b x=1/>", "b x=\"1\"\n"},
        SyntaxCase{"OnlyLastTextRunCounts", "<t>one two<c/>three</t>", "t text=\"three\"\n  c\n"},
        SyntaxCase{"TextRunBeforeChildOnly", "<t>one<c/></t>", "t text=\"one\"\n  c\n"},
        SyntaxCase{"BackslashKeepsSpace", "<t v=a\\ b>", "t v=\"a b\"\n"},
        SyntaxCase{"BackslashTakesAnyByte", "<t v=a\\\"b\\>c\\\\>", "t v=\"a\\\"b>c\\\\\"\n"},
        SyntaxCase{"SlashEndsBodyWithOrWithoutSpace", "<r><a/><b /><c/></r>", "r\n  a\n  b\n  c\n"},
        SyntaxCase{"ClosingTagClosesBody", "<r><a><b/></a><c/></r>", "r\n  a\n    b\n  c\n"},
        SyntaxCase{"ClosingNameIsCaseExact", "<r><A></a><b/></r>", "r\n  A\n    b\n"},
        SyntaxCase{"OtherClosingNameIgnored", "<r><a></x><b/></a><c/></r>", "r\n  a\n    b\n  c\n"},
        SyntaxCase{"TabJoinsWords", "<t>1\t2 3</t>", "t text=\"12 3\"\n"},
        SyntaxCase{"CarriageReturnVanishes", "<t>1\r\n2</t>", "t text=\"1\\n2\"\n"},
        SyntaxCase{"LineFeedInTagDoesNotSeparate", "<t a=1\nb=2>", "t 1b=\"2\"\n"},
        SyntaxCase{"LineFeedOnlyAfterWord", "<t>\nx\n y\n</t>", "t text=\"x\\n y\\n\"\n"},
        SyntaxCase{"QuotesKeepEverything", "<t v=\"a b<c>=/\\\">", "t v=\"a b<c>=/\\\\\"\n"},
        SyntaxCase{"QuoteDiscardsPendingToken", "<t v=ab\"cd\">", "t v=\"cd\"\n"},
        SyntaxCase{"QuotedLineFeedAndTab", "<t v=\"a\n\tb\">", "t v=\"a\\n\\tb\"\n"},
        SyntaxCase{"QuotedWordsInText", "<t>\"a b\" \"\" c</t>", "t text=\"a b  c\"\n"},
        SyntaxCase{"UnterminatedQuoteDropped", "<r><t v=\"abc", "r\n  t\n"},
        SyntaxCase{"TrailingBackslashDropped", "<r><t v=x\\", "r\n  t\n"},
        SyntaxCase{"TrailingWordDropped", "<r>x y", "r\n"},
        SyntaxCase{"TextBeforeFirstTagIgnored", "hello world <r/>", "r\n"},
        SyntaxCase{"RepeatedNameKeepsFirstSpelling", "<t a=1 A=2 b=3>", "t a=\"2\" b=\"3\"\n"},
        SyntaxCase{"AttributeOutsideTagGoesToText", "<t>x=5 y</t>", "t text=\"5 y\"\n"},
        SyntaxCase{"SlashAfterNameEndsBody", "<r><a/ x=1><b/></r>", "r\n  a x=\"1\"\n  b\n"},
        SyntaxCase{"UnregisteredKeepsCase", "<r><LiGhT/></r>", "r\n  LiGhT\n"},
        SyntaxCase{"UnclosedTagsEndWithData", "<r><a><b>", "r\n  a\n    b\n"},
        SyntaxCase{"NoCommentSyntax", "<r><!-- c --></r>", "r\n  !-- c=\"true\" --=\"true\"\n"},
        SyntaxCase{"NulCutsToken", std::string("<r n=ab\0cd/>", 12), "r n=\"ab\"\n"},
        SyntaxCase{"EqualsWithoutNameThenWord", "<t =v>", "t v=\"true\"\n"},
        SyntaxCase{"NameFromWordAfterAttribute", "< x=1>", "1\n"}),
    [](const ::testing::TestParamInfo<SyntaxCase>& info) { return std::string(info.param.name); });

// Records the tag events and hook calls in the order they happen.
class CRecordingTag : public tkml::CTag {
public:
    // The type name is what ties this prototype to `<rec>` in the test input.
    explicit CRecordingTag(std::vector<std::string>* log) : m_pLog(log) { SetTypeName("rec"); }
    // The new tag gets the same log pointer, so what parsed tags record joins the one sequence the
    // test compares.
    CTag* Create() const override { return new CRecordingTag(m_pLog); }
    void OnChildOpen(CTag* child) override { m_pLog->push_back("child-open " + child->GetTypeName()); }
    void OnChildClose(CTag* child) override { m_pLog->push_back("child-close " + child->GetTypeName()); }

private:
    // Borrowed, not owned: the vector is a member of the recording document, which has to outlive
    // any hook call.
    std::vector<std::string>* m_pLog;
};

class CRecordingDocument : public tkml::CTKMLDocument {
public:
    // Both extra arguments are expected to be zero for every event these inputs cause, and the
    // handler returns 0 each time.
    std::int32_t OnTagEvent(tkml::CTag* tag, std::uint32_t event, std::uint32_t arg1, std::uint32_t arg2) override
    {
        EXPECT_EQ(arg1, 0u);
        EXPECT_EQ(arg2, 0u);
        std::string text = tag->GetTypeName() + " " + std::to_string(event);
        // The parameter count is logged for this event alone, to prove that all attributes are
        // already on the tag when it arrives.
        if (event == tkml::TAG_EVENT_PARAMETERS_DONE)
            text += " params=" + std::to_string(tag->GetParameterCount());
        m_log.push_back(text);
        return 0;
    }
    // Public because the test hands its address to CRecordingTag, which merges hook calls and
    // events into one ordered list.
    std::vector<std::string> m_log;
};

// The hooks run on the parent and the events on the document, so only a shared log can show how
// the two interleave.
TEST(TextParser, EventsAndHooksInOrder)
{
    CRecordingDocument document;
    CRecordingTag prototype(&document.m_log);
    document.RegisterPrototype(&prototype);
    std::string text = "<rec a=1><x b=2 c=3/><y></y></rec>";
    EXPECT_TRUE(document.LoadFromMemory(text.data(), text.size(), nullptr));
    // For `x` the order is event 2 with both attributes set, the parent's open hook, event 1, the
    // parent's close hook, then event 0. The root has no parent and so no hook lines, and
    // `<y></y>` gives the same sequence as a self-closed tag.
    std::vector<std::string> expected = {
        "rec 2 params=1", "rec 1",
        "x 2 params=2", "child-open x", "x 1", "child-close x", "x 0",
        "y 2 params=0", "child-open y", "y 1", "child-close y", "y 0",
        "rec 0",
    };
    EXPECT_EQ(document.m_log, expected);
}

// `</TKML>` does not match the stored name "tkml", so the data ends with the root still open and
// the list stops at "a 0", with no "tkml 0" after it.
TEST(TextParser, UnclosedTagGetsNoCloseEvent)
{
    CRecordingDocument document;
    std::string text = "<TKML><a></a></TKML>";
    document.LoadFromMemory(text.data(), text.size(), nullptr);
    std::vector<std::string> expected = {"tkml 2 params=0", "tkml 1", "a 2 params=0", "a 1", "a 0"};
    EXPECT_EQ(document.m_log, expected);
}

TEST(TextParser, WithoutAnyPrototypeUnknownTagsAndTheirBodiesVanish)
{
    tkml::CTKMLDocument document;
    // A null fallback leaves names without a registered prototype with no class to be created
    // from. `<TKML/>` is still found, whatever its case.
    document.SetUnregisteredPrototype(nullptr);
    std::string text = "<tkml><unknown p=1><inner/>words</unknown><TKML/></tkml>";
    EXPECT_TRUE(document.LoadFromMemory(text.data(), text.size(), nullptr));
    // The unknown tag's body is read at the level of its parent: there is no tag to
    // hold it, and its contents must not escape the tree.
    EXPECT_EQ(tkml::DumpTree(document.GetRoot()), "tkml text=\"words\"\n  tkml\n");
}

// The fallback supplies only the class: the tag keeps its own spelling, "Mesh". The root is still
// a CTKML, because a registered name is matched before the fallback is used.
TEST(TextParser, FallbackPrototypeDecidesClassOfUnknownNames)
{
    tkml::CTKMLDocument document;
    document.SetUnregisteredPrototype(tkml::GetTKMLTagPrototype());
    std::string text = "<tkml><Mesh/></tkml>";
    document.LoadFromMemory(text.data(), text.size(), nullptr);
    // An ASSERT, since the next line indexes the first child.
    ASSERT_EQ(document.GetRoot()->GetChildren().size(), 1u);
    tkml::CTag* mesh = document.GetRoot()->GetChildren()[0];
    EXPECT_NE(dynamic_cast<tkml::CTKMLTag*>(mesh), nullptr);
    EXPECT_EQ(mesh->GetTypeName(), "Mesh");
    EXPECT_NE(dynamic_cast<tkml::CTKML*>(document.GetRoot()), nullptr);
}

// Nothing is closed, so each tag becomes the child of the one before: Nested(3) gives `<a><a><a>`,
// three levels deep. The parser accepts tags left open at the end of the data.
std::string Nested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    return text;
}

// Each test gets its own live error log, so a raised error is recorded where the test can look for
// it.
class NestingTest : public ::testing::Test {
protected:
    CErrorLog m_log;
};

// The limit is inclusive. Following the first child down from the root counts the levels really
// built, so a silently shortened tree would fail too.
TEST_F(NestingTest, DeepestAllowedLevelParses)
{
    tkml::CTKMLDocument document;
    std::string text = Nested(tkml::MAX_NESTING);
    ASSERT_TRUE(document.LoadFromMemory(text.data(), text.size(), nullptr));
    const tkml::CTag* tag = document.GetRoot();
    int levels = 0;
    for (; tag; tag = tag->GetChildren().empty() ? nullptr : tag->GetChildren()[0])
        ++levels;
    EXPECT_EQ(levels, tkml::MAX_NESTING);
}

TEST_F(NestingTest, DeeperInputRaisesAndLeavesNoTree)
{
    // One level past the limit checks the boundary itself; 200000 checks that the error is the
    // same however much input follows.
    for (int levels : {tkml::MAX_NESTING + 1, 200000}) {
        tkml::CTKMLDocument document;
        std::string text = Nested(levels);
        try {
            document.LoadFromMemory(text.data(), text.size(), nullptr);
            ADD_FAILURE() << "no error for " << levels << " levels";
        } catch (const qex::CErrorData& error) {
            EXPECT_STREQ(error.m_strMessage.c_str(), "Markup nesting exceeds 256 levels.");
        }
        // The partly built tree must not stay reachable through the document after the exception.
        EXPECT_EQ(document.GetRoot(), nullptr);
    }
    EXPECT_FALSE(m_log.GetErrors().empty());
}

// The parent already sits at level 200, so 100 more would reach 300 and pass the limit of 256,
// though neither input does so alone.
TEST_F(NestingTest, LevelsCountFromTheParentOfALoad)
{
    tkml::CTKMLDocument document;
    std::string outer = Nested(200);
    ASSERT_TRUE(document.LoadFromMemory(outer.data(), outer.size(), nullptr));
    tkml::CTag* deepest = document.GetRoot();
    while (!deepest->GetChildren().empty())
        deepest = deepest->GetChildren()[0];
    // `<keep/>` is complete before the limit is hit, so the rollback has to remove finished
    // siblings as well as the branch that failed.
    std::string inner = "<keep/>" + Nested(100);
    EXPECT_THROW(document.LoadFromMemory(inner.data(), inner.size(), deepest), qex::CErrorData);
    // What the failed load attached is gone again; the tree it was loaded into stays.
    EXPECT_TRUE(deepest->GetChildren().empty());
    EXPECT_NE(document.GetRoot(), nullptr);
}

} // namespace
