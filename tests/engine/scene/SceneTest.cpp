// CScene without a device: loading files (name spaces, time controllers, several files
// under one root), the per-frame update, and files that add nothing.
#include "SceneTestSupport.h"

#include "engine/error/Error.h"
#include "engine/error/ErrorLog.h"
#include "engine/markup/CompiledWriter.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/NameSpace.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TimeController.h"

#include <string>

namespace scenetest {
namespace {

// Loads small markup files into a scene that has no device and checks the node tree they leave and
// the ticks that reach it. The first test covers the path-to-name rule used for name spaces; the
// others share a fixture and write their markup to a file before handing its path to Load. Nodes
// from successive loads gather under one root, so the order of loads decides child order and what
// the root carries. Update then turns milliseconds into ticks through the time controller of each
// node's own file.
TEST(NameSpaceName, ComesFromTheFileNameWithoutExtension)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // The name starts at the last separator of either kind and keeps it, and ends before the last
    // dot after that separator. So "a/b\c.d.tkml" gives "\c.d", while the dot in "gfx.d/tree" lies
    // before the separator and cuts nothing.
    const Case cases[] = {
        {"gfx/tree6.tkml", "/tree6"},
        {"gfx/butterfly.tkml", "/butterfly"},
        {"gfx\\tree6.tkml", "\\tree6"},
        {"a/b\\c.d.tkml", "\\c.d"},
        {"tree6.tkml", "tree6"},
        {"/tree6.tkml", "/tree6"},  // a separator in first place does not count
        {"gfx.d/tree", "/tree"},
        {"gfx/", "/"},
        {"noext", "noext"},
        {".tkml", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CNameSpace::NameFromPath(c.path).c_str(), c.name) << c.path;
    EXPECT_STREQ(CNameSpace::NameFromPath(nullptr).c_str(), "");
}

// Each test gets a fresh fixture. The log is declared before the scene, so it is built first and
// destroyed last, and exists for the scene's whole lifetime.
class SceneTest : public ::testing::Test {
protected:
    CErrorLog m_log;
    CScene m_scene;
};

// Two "animation" tags and two "scene" tags in one file: the first test shows that only the first
// "animation" counts, while the children of both scenes are added.
const char TREE[] =
    "<tkml>\n"
    "<animation first-frame=0 last-frame=100 frame-rate=30 tick-rate=160/>\n"
    "<animation first-frame=5 last-frame=6 frame-rate=1 tick-rate=1/>\n"
    "<scene id=Root><children>\n"
    "  <group id=Trunk><children><geomobject id=Leaves><mesh id=LeafMesh/></geomobject></children></group>\n"
    "  <light id=Sun type=direct r=1 g=1 b=1 intensity=1/>\n"
    "</children></scene>\n"
    "<scene id=Second><children><group id=Shared/></children></scene>\n"
    "</tkml>\n";

// The only "animation" here sits inside the geomobject and holds its keys, so the file as a whole
// has no time controller.
const char BUTTERFLY[] =
    "<tkml><scene id=Root><children>\n"
    "  <geomobject id=Shared><mesh id=Wing/>\n"
    "    <animation><translation x=0 y=0 z=0 tick=0/><translation x=10 y=0 z=0 tick=100/></animation>\n"
    "  </geomobject>\n"
    "</children></scene></tkml>\n";

TEST_F(SceneTest, FilesAddTheirNodesUnderOneRootInOrder)
{
    ASSERT_TRUE(m_scene.Load(WriteSceneFile("tree6.tkml", TREE).c_str()));
    ASSERT_TRUE(m_scene.Load(WriteSceneFile("butterfly.tkml", BUTTERFLY).c_str()));
    CSceneNode* root = m_scene.GetRootNode();
    // Three nodes come from the first file (Trunk and Sun, then Shared from its second scene) and
    // one from the second. The "scene" tags themselves add no level.
    ASSERT_EQ(root->GetChildCount(), 4u);
    const char* names[] = {"Trunk", "Sun", "Shared", "Shared"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(root->GetChild(i)->m_strName.c_str(), names[i]);
    // The root takes the last file's name, name space and time controller.
    EXPECT_STREQ(root->m_strName.c_str(), "Root");
    ASSERT_NE(root->GetNameSpace(), nullptr);
    EXPECT_STREQ(root->GetNameSpace()->m_strName.c_str(), "/butterfly");
    // The second file has no controller, and loading it clears the one the first file gave the
    // root.
    EXPECT_EQ(root->GetTimeController(), nullptr);
    EXPECT_TRUE(root->m_bPrepared);
    // Both files count: Leaves and the second file's Shared are the meshes. The first file's
    // Shared is a group and is not listed.
    EXPECT_EQ(m_scene.GetMeshes().size(), 2u);
    EXPECT_EQ(m_scene.GetLights().size(), 1u);

    // Each file's nodes share its name space; names repeat across files.
    CNameSpace* tree = root->GetChild(0)->GetNameSpace();
    CNameSpace* butterfly = root->GetChild(3)->GetNameSpace();
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->m_strName.c_str(), "/tree6");
    // Child 2 comes from the file's second scene, so the name space is made per file, not per
    // scene.
    EXPECT_EQ(root->GetChild(2)->GetNameSpace(), tree);
    // A null name space matches any, and the earliest node in the tree wins; passing a name space
    // is the way to reach the later duplicate.
    EXPECT_EQ(root->FindByName("Shared", nullptr), root->GetChild(2));
    EXPECT_EQ(root->FindByName("Shared", butterfly), root->GetChild(3));
    EXPECT_EQ(root->FindByName("Leaves", butterfly), nullptr);
    EXPECT_NE(root->FindByName("Leaves", tree), nullptr);
    // Every node of the tree was prepared.
    EXPECT_TRUE(root->FindByName("Leaves", tree)->m_bPrepared);

    // The first "animation" tag of a file gives its time controller.
    CTimeController* tc = root->GetChild(0)->GetTimeController();
    ASSERT_NE(tc, nullptr);
    // Last frame times tick rate: 100 * 160 = 16000. The second "animation" tag would give 6 * 1 =
    // 6.
    EXPECT_EQ(tc->m_iLastTick, 16000);
    EXPECT_EQ(root->GetChild(1)->GetTimeController(), tc);
    EXPECT_EQ(root->GetChild(3)->GetTimeController(), nullptr);
    // The document keeps the last file's tags.
    ASSERT_NE(m_scene.GetRoot(), nullptr);
    EXPECT_NE(m_scene.GetRoot()->FindChild("geomobject"), nullptr);
}

TEST_F(SceneTest, UpdateAnimatesLightsAndMeshesWithTheirFilesTicks)
{
    ASSERT_TRUE(m_scene.Load(WriteSceneFile("animated.tkml",
                                            "<tkml><animation first-frame=0 last-frame=100 frame-rate=30 tick-rate=160/>"
                                            "<scene><children><group id=Carrier>"
                                            "<animation><translation x=0 y=0 z=0 tick=0/><translation x=0 y=480 z=0 "
                                            "tick=4800/></animation><children>"
                                            "<geomobject id=Ship/><group id=Lonely>"
                                            "<animation><translation x=9 y=9 z=9 tick=0/></animation></group>"
                                            "</children></group></children></scene></tkml>")
                                 .c_str()));
    ASSERT_TRUE(m_scene.Load(WriteSceneFile("still.tkml", BUTTERFLY).c_str()));
    CSceneNode* root = m_scene.GetRootNode();
    CSceneNode* carrier = root->FindByName("Carrier", nullptr);
    CSceneNode* ship = root->FindByName("Ship", nullptr);
    CSceneNode* lonely = root->FindByName("Lonely", nullptr);
    CSceneNode* still = root->FindByName("Shared", nullptr);
    ASSERT_TRUE(carrier && ship && lonely && still);

    // 500 ms at 30 frames per second is 15 frames, and 15 * 160 = 2400 ticks, half of the last
    // key's 4800.
    m_scene.Update(500);  // 2400 ticks: halfway
    EXPECT_EQ(ship->m_iLastTick, 2400);
    EXPECT_EQ(carrier->m_iLastTick, 2400);
    // Ship has no keys of its own. Its update brings Carrier to the same tick first, and Carrier's
    // halfway offset of 240 reaches it through the parent matrix.
    EXPECT_TRUE(MatrixNear(ship->m_mWorld, Translation(0, 240, 0)));
    // A file without "animation" animates with tick 0.
    EXPECT_EQ(still->m_iLastTick, 0);
    // Plain nodes follow only when a light or mesh below them asks.
    EXPECT_EQ(lonely->m_iLastTick, -1);
    // Neither its own key at (9, 9, 9) nor Carrier's 240 has been applied: the matrix is still the
    // identity.
    EXPECT_TRUE(MatrixNear(lonely->m_mWorld, Translation(0, 0, 0)));
}

TEST_F(SceneTest, FilesThatAddNothing)
{
    EXPECT_FALSE(m_scene.Load("/nonexistent/scene.tkml"));
    EXPECT_FALSE(m_scene.Load(WriteSceneFile("words.tkml", "no tags at all").c_str()));
    EXPECT_EQ(m_scene.GetRootNode()->GetChildCount(), 0u);
    // No "scene" tag: nothing is added, but the root is still prepared.
    EXPECT_TRUE(m_scene.Load(WriteSceneFile("empty.tkml", "<tkml><Scene><children><group/></children></Scene></tkml>")
                                 .c_str()));
    // Tag names are case-sensitive, so "Scene" is not taken for "scene" and its group is ignored.
    EXPECT_EQ(m_scene.GetRootNode()->GetChildCount(), 0u);
    EXPECT_TRUE(m_scene.GetRootNode()->m_bPrepared);

    // Nesting beyond the markup's limit raises and adds nothing.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    EXPECT_THROW(m_scene.Load(WriteSceneFile("deep.tkml", "<tkml><scene><children>" + deep).c_str()),
                 qex::CErrorData);
    EXPECT_EQ(m_scene.GetRootNode()->GetChildCount(), 0u);
    // The failed load also leaves no tags behind, not even those of the file loaded just before.
    EXPECT_EQ(m_scene.GetRoot(), nullptr);
}

// The frame range is empty, the frame rate is not a number and the tick rate is negative. Both
// ends of the range are 7 * -3 = -21, so whatever the time, the light must get tick -21.
TEST_F(SceneTest, HostileTimeSettingsStillGiveTicks)
{
    ASSERT_TRUE(m_scene.Load(WriteSceneFile("hostile.tkml",
                                            "<tkml><animation first-frame=7 last-frame=7 frame-rate=nan tick-rate=-3/>"
                                            "<scene><children><light id=L type=omni><animation><color r=1 g=1 b=1 "
                                            "tick=0/></animation></light></children></scene></tkml>")
                                 .c_str()));
    auto* light = m_scene.GetLights().at(0);
    m_scene.Update(123456);
    EXPECT_EQ(light->m_iLastTick, -21);
}

TEST_F(SceneTest, CompiledFilesLoadLikeText)
{
    auto document = ParseMarkup(TREE);
    ASSERT_NE(document->GetRoot(), nullptr);
    // The empty file only reserves a path, which the compiled form then overwrites. The extension
    // stays .tkml, so Load has to recognise the format from the content.
    const std::string path = WriteSceneFile("compiled.tkml", "");
    tkml::SaveCompiledMarkup(*document->GetRoot(), path.c_str());
    ASSERT_TRUE(m_scene.Load(path.c_str()));
    CSceneNode* root = m_scene.GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 3u);
    EXPECT_STREQ(root->GetChild(0)->GetChild(0)->m_strName.c_str(), "Leaves");
    EXPECT_EQ(root->GetChild(1)->GetTimeController()->m_iLastTick, 16000);
}

} // namespace
} // namespace scenetest
