// tkml::CParameters, tkml::CTag and tkml::CTKMLDocument: lookups, bindings, ownership, Load.
#include "MarkupTestSupport.h"

#include "engine/markup/TagClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tkml::CTag;
using tkml::CVariant;

// Tests tags on their own, then the document that creates them from prototypes, then loading from
// files. Parents own their children, and the document owns its root; CCountedTag makes this
// visible by counting live instances and noting which children reported their destruction. Name,
// id and group are reached through accessors that point at the matching parameter when there is
// one and at a default otherwise. The loading tests write small files into a temporary folder and
// compare the resulting tree as a dump, with and without a parent to attach to.
CVariant Text(const char* text)
{
    return CVariant(text, 0);
}

// Counts its instances so that tests can see what was destroyed.
class CCountedTag : public CTag {
public:
    explicit CCountedTag(const char* typeName = "counted") { SetTypeName(typeName); ++s_nLive; }
    ~CCountedTag() override { --s_nLive; }
    // Makes a new tag with the same type name, which the caller owns. This lets an instance serve
    // as a prototype for a document.
    CTag* Create() const override { return new CCountedTag(GetTypeName().c_str()); }
    // Keeps a copy of the name rather than the pointer, since the child is about to disappear.
    void OnChildDestroy(CTag* child) override { m_destroyed.push_back(child->GetTypeName()); }

    // Shared by the tests in this file, so a tag left alive by one of them would upset the counts
    // in another.
    static int s_nLive;
    std::vector<std::string> m_destroyed;
};

int CCountedTag::s_nLive = 0;

// The parent takes ownership; the returned pointer is only for access and is valid as long as the
// child lives.
CCountedTag* Child(CTag* parent, const char* typeName)
{
    auto* child = new CCountedTag(typeName);
    parent->AddChild(child);
    return child;
}

class BindingNames : public ::testing::TestWithParam<const char*> {};

TEST_P(BindingNames, NameIdAndGroupBindInAnyCase)
{
    std::string spelling = GetParam();
    CCountedTag tag;
    tag.SetParameter(spelling.c_str(), Text("7"));
    std::string lower = tkml::CTKMLDocument().FindPrototype("tkml") ? spelling : spelling;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CVariant* bound = lower == "name" ? tag.GetName() : lower == "id" ? tag.GetId() : tag.GetGroup();
    // Compares addresses, not contents: the accessor must lead to the parameter's own value, so
    // that a change through one is seen through the other.
    EXPECT_EQ(bound, tag.FindParameter(lower.c_str()));
    EXPECT_EQ(bound->AsInt(), 7);
}

INSTANTIATE_TEST_SUITE_P(Spellings, BindingNames,
                         ::testing::Values("Name", "NAME", "name", "id", "ID", "Id", "group", "GROUP", "gRoUp"));

TEST(Tag, DefaultsWithoutParameters)
{
    CCountedTag tag;
    EXPECT_STREQ(tag.GetId()->AsText(), "Undefined");
    EXPECT_STREQ(tag.GetName()->AsText(), "");
    EXPECT_EQ(tag.GetGroup()->AsInt(), -1);
    EXPECT_EQ(tag.GetGroup()->GetType(), tkml::VAR_INT32);
    EXPECT_EQ(tag.GetParameterCount(), 0);
}

TEST(Tag, OtherNamesDoNotBind)
{
    CCountedTag tag;
    // Near misses: one letter more, one letter less, a space inside, a longer word and the empty
    // name, which is accepted as a parameter name but binds to nothing.
    for (const char* name : {"names", "i d", "identifier", "grou", ""})
        tag.SetParameter(name, Text("x"));
    EXPECT_STREQ(tag.GetId()->AsText(), "Undefined");
    EXPECT_STREQ(tag.GetName()->AsText(), "");
    EXPECT_EQ(tag.GetGroup()->AsInt(), -1);
}

// A repeated name, in any case, replaces the value but keeps the position and the spelling of its
// first use. Five calls therefore leave three parameters: a, Id and b.
TEST(Tag, SameParameterTwiceKeepsFirstPlaceAndLastValue)
{
    CCountedTag tag;
    tag.SetParameter("a", Text("1"));
    tag.SetParameter("Id", Text("first"));
    tag.SetParameter("b", Text("2"));
    tag.SetParameter("ID", Text("second"));
    tag.SetParameter("A", Text("3"));
    ASSERT_EQ(tag.GetParameterCount(), 3);
    EXPECT_EQ(tag.GetParameter(0)->m_strName, "a");
    EXPECT_STREQ(tag.GetParameter(0)->m_value.AsText(), "3");
    EXPECT_EQ(tag.GetParameter(1)->m_strName, "Id");
    EXPECT_STREQ(tag.GetId()->AsText(), "second");
    EXPECT_EQ(tag.FindParameter("missing"), nullptr);
}

TEST(Tag, NamesFoldOnlyAsciiLetters)
{
    CCountedTag tag;
    // In Latin-1, 0xC4 and 0xE4 are the two cases of one letter and differ by 0x20, just like
    // ASCII letters. They must still count as different names.
    tag.SetParameter("\xC4pfel", Text("1"));
    tag.SetParameter("x_y", Text("2"));
    EXPECT_EQ(tag.FindParameter("\xE4pfel"), nullptr);
    EXPECT_EQ(tag.FindParameter("X_Y")->AsInt(), 2);
    EXPECT_EQ(tag.FindParameter("x-y"), nullptr);
    EXPECT_EQ(tag.FindParameter("x_y "), nullptr);
}

TEST(Tag, ResetGroupWritesIntoBoundParameter)
{
    CCountedTag tag;
    tag.SetParameter("group", Text("5"));
    EXPECT_EQ(tag.GetGroup()->AsInt(), 5);
    EXPECT_EQ(tag.ResetGroup(), -1);
    EXPECT_EQ(tag.FindParameter("group")->AsInt(), -1);
    // The text has to follow the new number; the earlier "5" must not remain.
    EXPECT_STREQ(tag.FindParameter("group")->AsText(), "-1");
}

// The search goes down into b before it moves on to the next child, so the deeper c is found ahead
// of the direct child C. The tag that the search starts from is not itself a candidate.
TEST(Tag, FindChildIsPreOrderBelowTheTag)
{
    CCountedTag a("a");
    CCountedTag* b = Child(&a, "b");
    CCountedTag* grandchild = Child(b, "c");
    Child(&a, "C");
    EXPECT_EQ(a.FindChild("c"), grandchild);
    EXPECT_EQ(a.FindChild("B"), b);
    EXPECT_EQ(a.FindChild("a"), nullptr);
    EXPECT_EQ(b->FindChild("b"), nullptr);
    EXPECT_EQ(grandchild->GetDepth(), 2);
}

TEST(Tag, DestroyingChildUnlinksItAndItsSubtree)
{
    {
        CCountedTag root("root");
        CCountedTag* first = Child(&root, "first");
        Child(first, "inner");
        Child(first, "inner2");
        CCountedTag* second = Child(&root, "second");
        // The root, first, its two inner tags and second.
        EXPECT_EQ(CCountedTag::s_nLive, 5);

        // Deleting a child directly is allowed: it takes its own two children along, leaving 5 - 3
        // = 2 tags, and removes itself from the parent's list. The root hears only about its
        // direct child, not about the inner ones.
        delete first;
        EXPECT_EQ(CCountedTag::s_nLive, 2);
        ASSERT_EQ(root.GetChildren().size(), 1u);
        EXPECT_EQ(root.GetChildren()[0], second);
        EXPECT_EQ(root.m_destroyed, std::vector<std::string>{"first"});
    }
    EXPECT_EQ(CCountedTag::s_nLive, 0);
}

TEST(Document, PrototypeRegistry)
{
    tkml::CTKMLDocument document;
    EXPECT_EQ(document.FindPrototype("TkMl"), tkml::GetTKMLPrototype());
    EXPECT_EQ(document.FindPrototype("tkmltag"), nullptr);
    EXPECT_EQ(document.GetUnregisteredPrototype(), tkml::GetUnregisteredPrototype());
    EXPECT_EQ(tkml::GetUnregisteredPrototype()->GetTypeName(), "unregistered");
    EXPECT_EQ(tkml::GetTKMLTagPrototype()->GetTypeName(), "tkmltag");
    EXPECT_EQ(tkml::GetTKMLPrototype()->GetGroup()->AsInt(), -1);

    // Registered by address, so it must outlive the use of the registry below.
    CCountedTag light("light");
    document.RegisterPrototype(&light);
    // With no parent given, the new tag becomes the root of the document and belongs to it.
    CTag* made = document.CreateTag("LIGHT", nullptr);
    EXPECT_NE(dynamic_cast<CCountedTag*>(made), nullptr);
    // A registered class keeps its own type name, not the spelling in the file.
    EXPECT_EQ(made->GetTypeName(), "light");
    EXPECT_EQ(made->GetDocument(), &document);
    EXPECT_EQ(document.GetRoot(), made);
    document.ReleaseRoot();
    EXPECT_EQ(document.GetRoot(), nullptr);
}

using DocumentLoad = markup_test::MarkupFileTest;

TEST_F(DocumentLoad, ReadsTextAndCompiledFiles)
{
    tkml::CTKMLDocument document;
    EXPECT_TRUE(document.Load(Write("a.tkml", "<tkml><a x=1/></tkml>").c_str(), nullptr));
    EXPECT_EQ(tkml::DumpTree(document.GetRoot()), "tkml\n  a x=\"1\"\n");
    // The explicit length of 4 is needed because the string would otherwise end at the first NUL.
    EXPECT_TRUE(document.Load(Write("b.tkml", markup_test::Compiled(std::string("b\0\0\0", 4))).c_str(), nullptr));
    EXPECT_EQ(tkml::DumpTree(document.GetRoot()), "b\n");
}

TEST_F(DocumentLoad, EmptyFileGivesNoTreeAndTrue)
{
    // An empty file is not an error: the load succeeds and leaves no root, so callers cannot take
    // true as proof that there is a tree.
    tkml::CTKMLDocument document;
    EXPECT_TRUE(document.Load(Write("empty.tkml", "").c_str(), nullptr));
    EXPECT_EQ(document.GetRoot(), nullptr);
}

TEST_F(DocumentLoad, MissingFileOrFolderIsFalseAndDropsOldRoot)
{
    tkml::CTKMLDocument document;
    ASSERT_TRUE(document.Load(Write("a.tkml", "<a/>").c_str(), nullptr));
    // The previous tree is dropped even though the load fails, and pointers into it are invalid
    // afterwards.
    EXPECT_FALSE(document.Load((m_dir / "missing.tkml").string().c_str(), nullptr));
    EXPECT_EQ(document.GetRoot(), nullptr);
    EXPECT_FALSE(document.Load(m_dir.string().c_str(), nullptr));
}

TEST_F(DocumentLoad, PathIsResolvedLikeWindows)
{
    std::filesystem::create_directories(m_dir / "Gfx");
    Write("Gfx/Tree6.TKML", "<tree/>");
    tkml::CTKMLDocument document;
    // The path uses backslashes and lower case, whereas the folder and file were created as Gfx
    // and Tree6.TKML; the load has to find them regardless.
    std::string path = m_dir.string() + "\\gfx\\tree6.tkml";
    EXPECT_TRUE(document.Load(path.c_str(), nullptr));
    EXPECT_EQ(tkml::DumpTree(document.GetRoot()), "tree\n");
}

TEST_F(DocumentLoad, WithParentAttachesUnderItWhenThereIsARoot)
{
    tkml::CTKMLDocument document;
    ASSERT_TRUE(document.Load(Write("scene.tkml", "<tkml><scene/></tkml>").c_str(), nullptr));
    CTag* scene = document.GetRoot()->GetChildren()[0];
    // The closing scene tag stands in front of the c tag on purpose: reading stops there, so c
    // must not appear in the dump.
    std::string part = Write("part.tkml", "words <a/><b>text</b></scene> <c/>");
    EXPECT_TRUE(document.Load(part.c_str(), scene));
    // The file reads like the parent's body: its text run goes to the parent and the
    // parent's closing tag ends it.
    EXPECT_EQ(tkml::DumpTree(document.GetRoot()), "tkml\n  scene text=\"words\"\n    a\n    b text=\"text\"\n");
}

// Without a root, the first tag of the file takes that place and has no parent, even though one
// was passed. Only the tags after it go to the parent, so the two end up with different owners:
// first with the document, second with holder.
TEST_F(DocumentLoad, WithParentBecomesRootWhenThereIsNone)
{
    tkml::CTKMLDocument document;
    CCountedTag holder("holder");
    EXPECT_TRUE(document.Load(Write("one.tkml", "<first/><second/>").c_str(), &holder));
    ASSERT_NE(document.GetRoot(), nullptr);
    EXPECT_EQ(document.GetRoot()->GetTypeName(), "first");
    EXPECT_EQ(document.GetRoot()->GetParent(), nullptr);
    ASSERT_EQ(holder.GetChildren().size(), 1u);
    EXPECT_EQ(holder.GetChildren()[0]->GetTypeName(), "second");
}

TEST_F(DocumentLoad, FailedCompiledLoadRemovesWhatItAttached)
{
    tkml::CTKMLDocument document;
    ASSERT_TRUE(document.Load(Write("scene.tkml", "<tkml><scene/></tkml>").c_str(), nullptr));
    CTag* scene = document.GetRoot()->GetChildren()[0];
    // A whole child, then data ending inside the second one.
    std::string broken = markup_test::Compiled(std::string("part\0\0kid\0\0\0kid2\0a\0s", 20));
    // By the time the data ends, part and kid are already attached below scene. The failure must
    // take them away again while scene itself, which was there before the load, stays usable.
    EXPECT_THROW(document.Load(Write("broken.tkml", broken).c_str(), scene), qex::CErrorData);
    EXPECT_TRUE(scene->GetChildren().empty());
    EXPECT_EQ(m_log.GetErrors().back().m_strMessage.c_str(), std::string("Compiled markup ends inside a value."));
}

} // namespace
