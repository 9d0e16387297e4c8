// Node import without a device: the node vocabulary, matrices, materials, keys, targets,
// lights and their colours, and what hostile markup gets.
#include "SceneTestSupport.h"

#include "engine/error/ErrorLog.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/NameSpace.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SkyBoxNode.h"
#include "engine/scene/TimeController.h"

#include <cmath>
#include <limits>
#include <string>

namespace scenetest {
namespace {

// Each test writes a few tags of markup, has a new node load itself from them, and then reads the
// node's public fields. Load parses the text, makes a node of the wanted class and passes it the
// fixture's scene and the document's root tag. Import happens entirely in that call, so whatever a
// child is to inherit must be set on the parent first. Tests of animation go one step further and
// call Update with a tick, because keys only reach the current transform or the light's colour
// there. GoogleTest builds a new fixture for each test, so the scene's lists start empty every
// time.
class NodeImportTest : public ::testing::Test {
protected:
    // A node of class T loaded (for m_scene) from the root tag of the markup.
    template <class T = CSceneNode>
    qex::CRefPtr<T> Load(const std::string& markup)
    {
        // The document goes into the fixture instead of a local, so the tags the node was loaded
        // from outlive this call. Holding unique_ptr means a second Load in the same test can grow
        // the vector without moving earlier documents.
        m_documents.push_back(ParseMarkup(markup));
        auto node = qex::CRefPtr<T>::Adopt(new T);
        node->Load(&m_scene, m_documents.back()->GetRoot());
        return node;
    }

    // Members are destroyed in reverse order: the documents, then the scene, and the log last. A
    // test's own node pointers are locals of its body, so they are released before any of these.
    CErrorLog m_log;
    CScene m_scene;
    std::vector<std::unique_ptr<tkml::CTKMLDocument>> m_documents;
};

TEST_F(NodeImportTest, ChildrenMakeGroupsMeshesAndLightsOnly)
{
    auto node = Load(
        "<group id=Top><children>"
        "<group id=G/><mesh id=M/><unknown id=U/><geomobject id=Geo><mesh id=BoxMesh/></geomobject>"
        "<light id=L type=ambient/></children>"
        "<Children><group id=Hidden/></Children></group>");
    EXPECT_STREQ(node->m_strName.c_str(), "Top");
    // The group, the geomobject and the light make the three nodes. The mesh tag directly under
    // "children", the unknown tag and the capitalised "Children" list add nothing, so tag names
    // here are case-sensitive.
    ASSERT_EQ(node->GetChildCount(), 3u);
    EXPECT_STREQ(node->GetChild(0)->m_strName.c_str(), "G");
    auto* mesh = dynamic_cast<CMeshNode*>(node->GetChild(1));
    ASSERT_NE(mesh, nullptr);
    // The mesh name comes from the id of the mesh tag inside the geomobject, while the node's own
    // name would be "Geo".
    EXPECT_STREQ(mesh->m_strMeshName.c_str(), "BoxMesh");
    EXPECT_NE(dynamic_cast<CLightNode*>(node->GetChild(2)), nullptr);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(node->GetChild(i)->GetParent(), node.Get());
    // Loaded nodes are filed by class (the group itself is not).
    EXPECT_EQ(m_scene.GetMeshes().size(), 1u);
    EXPECT_EQ(m_scene.GetLights().size(), 1u);
    // The scene passed to Load is remembered by the node, even though a plain group appears in
    // neither of the two lists above.
    EXPECT_EQ(node->GetScene(), &m_scene);
}

TEST_F(NodeImportTest, ChildrenGetTheParentsControllerAndNameSpace)
{
    auto tc = qex::CRefPtr<CTimeController>::Adopt(new CTimeController);
    auto ns = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace("/file"));
    m_documents.push_back(ParseMarkup("<scene><children><group id=A><children><group id=B/></children></group>"
                                      "</children><target id=T/></scene>"));
    // Built by hand because the fixture's Load imports at once. The controller and name space have
    // to be on the root before its Load runs, since children take them over while they are being
    // made.
    auto root = qex::CRefPtr<CSceneNode>::Adopt(new CSceneNode);
    root->SetTimeController(tc.Get());
    root->SetNameSpace(ns.Get());
    root->Load(&m_scene, m_documents.back()->GetRoot());
    // B lies two levels down, so finding it here with the root's controller shows that inheritance
    // passes through A and does not stop at the first level.
    CSceneNode* b = root->FindByName("B", ns.Get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetTimeController(), tc.Get());
    EXPECT_EQ(b->GetParent(), root->GetChild(0));
    // The target takes the controller but not the name space.
    CSceneNode* target = root->GetTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->m_strName.c_str(), "T");
    EXPECT_EQ(target->GetTimeController(), tc.Get());
    EXPECT_EQ(target->GetNameSpace(), nullptr);
    EXPECT_EQ(target->GetParent(), root.Get());
    // The target has the root as its parent but is kept apart from the child list, so only A is
    // counted.
    EXPECT_EQ(root->GetChildCount(), 1u);
}

TEST_F(NodeImportTest, ALaterTargetReplacesAnEarlierOne)
{
    auto node = Load("<group><target id=First/><target id=Second/></group>");
    ASSERT_NE(node->GetTarget(), nullptr);
    EXPECT_STREQ(node->GetTarget()->m_strName.c_str(), "Second");
    // A count of 1 means the node holds the sole reference. One more left behind by the import
    // would keep the target alive after its node is gone.
    EXPECT_EQ(node->GetTarget()->GetRefCount(), 1);
}

TEST_F(NodeImportTest, NameDefaultsToTheMarkupsUndefinedId)
{
    // The temporary pointer lives until the whole comparison has finished, so the name's
    // characters are still valid when they are compared.
    EXPECT_STREQ(Load("<group/>")->m_strName.c_str(), "Undefined");
}

TEST_F(NodeImportTest, NodeTmFillsTheCurrentTransformAndTheTracksValues)
{
    struct Case {
        const char* what;
        const char* matrix;
        bool current;
        bool offset;
    };
    // Ids match whatever their case, unlike tag names. The two flags say where the matrix must
    // land: in the current transform, in the object offset, or in neither.
    const Case cases[] = {
        {"node-tm", "<matrix id=node-tm>", true, false},
        {"NODE-TM in capitals", "<matrix id=NODE-TM>", true, false},
        {"object-offset", "<matrix id=Object-Offset>", false, true},
        {"another id", "<matrix id=world-tm>", false, false},
        {"no id", "<matrix>", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body is the same in each case and only the opening matrix tag differs, so a
        // difference in the result can come only from the id.
        auto node = Load(std::string("<group><transformation>") + c.matrix +
                         "<translation x=1 y=2 z=3/><rotation x=0 y=0 z=1 w=0/>"
                         "<row number=1 column-0=7 column-1=8 column-2=9/></matrix></transformation></group>");
        // With neither flag set this refers to the object offset, but it is not examined then; the
        // world matrix check at the end covers those cases.
        const CNodeTransform& changed = c.current ? node->m_currentTransform : node->m_objectOffset;
        if (c.current || c.offset) {
            EXPECT_EQ(changed.m_vTranslation, D3DXVECTOR3(1, 2, 3));
            EXPECT_EQ(changed.m_qRotation, D3DXQUATERNION(0, 0, 1, 0));
        }
        if (c.current) {
            // The tracks have no keys here. Import still seeds their values from the matrix, so a
            // track without keys holds the imported pose and not zero.
            EXPECT_EQ(node->m_positionCtrl.GetValue(), D3DXVECTOR3(1, 2, 3));
            EXPECT_EQ(node->m_rotationCtrl.GetValue(), D3DXQUATERNION(0, 0, 1, 0));
            // The rest pose keeps the imported rows; the current matrix is remade from
            // the parts when the transform is brought up to date.
            EXPECT_TRUE(MatrixNear(node->m_nodeTransform.m_matrix,
                                   Matrix({1, 0, 0, 0, 7, 8, 9, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 0));
            // The quaternion (0, 0, 1, 0) is a half turn about z, which turns the x and y axes to
            // -1 and leaves z alone. The translation 1, 2, 3 fills the last row, and the 7, 8, 9
            // of the imported row no longer appears.
            EXPECT_TRUE(MatrixNear(node->m_mWorld, Matrix({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})));
        } else {
            EXPECT_EQ(node->m_currentTransform.m_vTranslation, D3DXVECTOR3(0, 0, 0));
            EXPECT_EQ(node->m_positionCtrl.GetValue(), D3DXVECTOR3(0, 0, 0));
        }
        if (!c.current && !c.offset) {
            EXPECT_TRUE(MatrixNear(node->m_mWorld, Translation(0, 0, 0), 0));
        }
    }
}

TEST_F(NodeImportTest, MatrixRowsAndScales)
{
    auto node = Load(
        "<group><transformation><matrix id=node-tm>"
        "<row number=0 column-0=1 column-1=2 column-2=3/>"
        "<row number=3 column-0=4 column-1=5 column-2=6/>"
        "<row number=4 column-0=99/><row number=-1 column-0=99/><row column-1=42/>"
        "<scale type=factor x=2 y=3 z=4/>"
        "<scale type=Factor x=0.5 y=0.5 z=0.5 w=0.5/>"
        "</matrix></transformation></group>");
    // Row 0 is written twice: first as 1, 2, 3, then by the row without a number as 0, 42, 0, so
    // the later tag wins. Row 3 takes 4, 5, 6, and the fourth column keeps its identity values
    // because rows only supply three columns.
    const CNodeTransform& rest = node->m_nodeTransform;
    // Rows outside 0..3 are ignored; a row without a number is row 0, and its missing
    // columns read as 0.
    EXPECT_TRUE(MatrixNear(rest.m_matrix, Matrix({0, 42, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}), 0));
    // Scale factors are kept beside the matrix and not multiplied into it, which is why the rows
    // above show no trace of 2, 3, 4.
    EXPECT_EQ(rest.m_vScale, D3DXVECTOR3(2, 3, 4));
    // "Factor" is not "factor": it sets the scale axis.
    EXPECT_EQ(rest.m_qScaleAxis, D3DXQUATERNION(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(NodeImportTest, WithoutTransformationTheRestPoseIsTheNewNodes)
{
    auto node = Load("<group id=Plain/>");
    // The defaults matter because a rotation of all zeros or a scale of 0 would not leave points
    // where they are; w = 1 and a scale of 1 do.
    EXPECT_EQ(node->m_nodeTransform.m_vTranslation, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(node->m_nodeTransform.m_qRotation, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(node->m_nodeTransform.m_vScale, D3DXVECTOR3(1, 1, 1));
    EXPECT_TRUE(MatrixNear(node->m_nodeTransform.m_matrix, Translation(0, 0, 0), 0));
}

TEST_F(NodeImportTest, MaterialsFillOneEntryEach)
{
    auto node = Load(
        "<group>"
        "<material><diffuse r=0.5 g=0.25 b=1/></material>"
        "<material><ambient r=0.1 g=0.2 b=0.3/><specular r=1 g=1 b=1/><self-illumination intensity=0.5 r=1 g=0 b=0/>"
        "<shininess-strength value=0.25/><two-sided value=true/></material>"
        "<material><self-illumination r=0.2 g=0.4 b=0.6/><two-sided value=false/><unknown r=1/></material>"
        "</group>");
    ASSERT_EQ(node->m_materials.size(), 3u);
    const D3DMATERIAL9& first = node->m_materials[0].material;
    EXPECT_EQ(first.Diffuse.r, 0.5f);
    EXPECT_EQ(first.Diffuse.g, 0.25f);
    EXPECT_EQ(first.Diffuse.b, 1.0f);
    // The markup gives no alpha. A colour tag sets it to 1, whereas a colour with no tag at all
    // stays zero in all four channels, as the loop below checks.
    EXPECT_EQ(first.Diffuse.a, 1.0f);
    for (const D3DCOLORVALUE* c : {&first.Ambient, &first.Specular, &first.Emissive})
        EXPECT_TRUE(c->r == 0 && c->g == 0 && c->b == 0 && c->a == 0);
    EXPECT_EQ(first.Power, 0.0f);
    EXPECT_EQ(node->m_materials[0].bTwoSided, 0);
    EXPECT_EQ(node->m_materials[0].bChannel6, 0);

    const D3DMATERIAL9& second = node->m_materials[1].material;
    EXPECT_EQ(second.Ambient.g, 0.2f);
    EXPECT_EQ(second.Specular.a, 1.0f);
    // The intensity wins over r, g, b.
    EXPECT_EQ(second.Emissive.r, 0.5f);
    EXPECT_EQ(second.Emissive.g, 0.5f);
    EXPECT_EQ(second.Emissive.a, 1.0f);
    // The strength is a fraction and is multiplied by 100: 0.25 gives a power of 25.
    EXPECT_EQ(second.Power, 25.0f);
    EXPECT_EQ(node->m_materials[1].bTwoSided, 1);

    const D3DMATERIAL9& third = node->m_materials[2].material;
    // Without an intensity attribute the emissive colour falls back to the tag's own r, g and b.
    EXPECT_EQ(third.Emissive.b, 0.6f);
    EXPECT_EQ(node->m_materials[2].bTwoSided, 0);
}

TEST_F(NodeImportTest, TexturesWithoutADeviceLeaveSlotsEmpty)
{
    // The last channel, 4294967295, is the largest 32-bit unsigned value and would be -1 if read
    // as signed. It lies beyond any slot, so the import must drop it without writing to the
    // texture array.
    auto node = Load(
        "<group><material><texture channel=6 filename=/gfx/none.png/></material>"
        "<material><texture channel=8 filename=/gfx/none.png/><texture channel=4294967295 filename=x/></material>"
        "</group>");
    ASSERT_EQ(node->m_materials.size(), 2u);
    // The flag follows from the channel number in the tag alone: it is set even though no texture
    // could be loaded, and it belongs to that one material.
    EXPECT_EQ(node->m_materials[0].bChannel6, 1);
    EXPECT_EQ(node->m_materials[1].bChannel6, 0);
    for (int channel = 0; channel < CSceneNode::TEXTURE_SLOTS; ++channel)
        EXPECT_EQ(node->GetTexture(channel), nullptr);
}

TEST_F(NodeImportTest, AnimationKeysKeepTheirOrder)
{
    auto node = Load(
        "<group><animation>"
        "<translation x=1 y=2 z=3 tick=320/><translation x=4 y=5 z=6 tick=160/>"
        "<rotation x=0 y=0 z=0 w=1 tick=0/>"
        "<scale type=axis x=0 y=0 z=1 w=0 tick=10/>"
        "<scale type=factor x=2 y=2 z=2 tick=20/>"
        "<scale type=Axis x=9 y=9 z=9 w=9 tick=30/>"
        "<intensity intensity=1 tick=0/><color r=1 g=1 b=1 tick=0/>"
        "</animation></group>");
    ASSERT_EQ(node->m_positionCtrl.GetKeyCount(), 2u);
    // Tick 320 comes before tick 160 in the markup and stays first, as import does not sort keys
    // by time.
    EXPECT_EQ(node->m_positionCtrl.GetKeys()[0].dwTick, 320u);
    EXPECT_EQ(node->m_positionCtrl.GetKeys()[1].vValue, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(node->m_rotationCtrl.GetKeyCount(), 1u);
    // An "axis" key has x, y, z like a factor key: it still goes to the axis track.
    ASSERT_EQ(node->m_scaleCtrl.m_axis.GetKeyCount(), 1u);
    EXPECT_EQ(node->m_scaleCtrl.m_axis.GetKeys()[0].qValue, D3DXQUATERNION(0, 0, 1, 0));
    // Of the three scale tags, "axis" and "factor" make one key each. "Axis" with a capital makes
    // none in either track, so the type of a key is case-sensitive.
    ASSERT_EQ(node->m_scaleCtrl.m_factors.GetKeyCount(), 1u);
    EXPECT_EQ(node->m_scaleCtrl.m_factors.GetKeys()[0].dwTick, 20u);
    EXPECT_TRUE(node->IsAnimated());
    // With scale keys the load takes the scale track's current value (the identity scale
    // until the track is evaluated) into the current transform, not into the rest pose.
    EXPECT_EQ(node->m_currentTransform.m_vScale, D3DXVECTOR3(1, 1, 1));
}

TEST_F(NodeImportTest, ScaleTrackValueReplacesTheImportedScale)
{
    auto node = Load(
        "<group><transformation><matrix id=node-tm><scale type=factor x=3 y=3 z=3/></matrix></transformation>"
        "<animation><scale type=factor x=5 y=5 z=5 tick=0/></animation></group>");
    // Three stages: the rest pose keeps the imported 3, the current transform already holds the
    // track's starting value of 1, and only Update evaluates the key at tick 0 and brings in 5.
    EXPECT_EQ(node->m_nodeTransform.m_vScale, D3DXVECTOR3(3, 3, 3));
    EXPECT_EQ(node->m_currentTransform.m_vScale, D3DXVECTOR3(1, 1, 1));
    node->Update(0);
    EXPECT_EQ(node->m_currentTransform.m_vScale, D3DXVECTOR3(5, 5, 5));
}

TEST_F(NodeImportTest, MissingAndHostileValuesReadAsZeroOrStayNumbers)
{
    // The text "banana" reads as 0, 1e999 is too large for a float and becomes infinity, and a
    // tick of -1 wraps to 0xFFFFFFFF. None of these makes the import drop the key.
    auto node = Load(
        "<group><animation><translation tick=banana/><translation x=1e999 y=-1e999 z=0 tick=-1/></animation>"
        "<transformation><matrix id=node-tm><translation/><rotation/><scale/></matrix></transformation>"
        "<material><diffuse/><shininess-strength/><two-sided/><texture/></material></group>");
    ASSERT_EQ(node->m_positionCtrl.GetKeyCount(), 2u);
    EXPECT_EQ(node->m_positionCtrl.GetKeys()[0].vValue, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(node->m_positionCtrl.GetKeys()[0].dwTick, 0u);
    EXPECT_TRUE(std::isinf(node->m_positionCtrl.GetKeys()[1].vValue.x));
    EXPECT_EQ(node->m_positionCtrl.GetKeys()[1].dwTick, 0xFFFFFFFFu);
    // An empty rotation tag writes four zeros over the identity's w of 1. The scale tag has no
    // type, so it counts as an axis and is zeroed in the same way.
    EXPECT_EQ(node->m_currentTransform.m_qRotation, D3DXQUATERNION(0, 0, 0, 0));
    EXPECT_EQ(node->m_currentTransform.m_qScaleAxis, D3DXQUATERNION(0, 0, 0, 0));
    ASSERT_EQ(node->m_materials.size(), 1u);
    EXPECT_EQ(node->m_materials[0].material.Diffuse.a, 1.0f);
    EXPECT_EQ(node->m_materials[0].bTwoSided, 0);
    // Infinite and undefined values animate to more of the same, without harm.
    node->Update(5);
    node->Update(0x7FFFFFFF);
}

TEST_F(NodeImportTest, ThousandsOfKeysAndDeepNesting)
{
    std::string keys = "<group><animation>";
    for (int i = 0; i < 5000; ++i)
        keys += "<translation x=" + std::to_string(i) + " y=0 z=0 tick=" + std::to_string(i * 10) + "/>";
    keys += "</animation></group>";
    auto node = Load(keys);
    ASSERT_EQ(node->m_positionCtrl.GetKeyCount(), 5000u);
    // Keys stand 10 ticks apart with x equal to their index. Tick 49985 lies halfway between key
    // 4998 at 49980 and key 4999 at 49990, which gives 4998.5.
    node->Update(49985);
    EXPECT_FLOAT_EQ(node->m_currentTransform.m_vTranslation.x, 4998.5f);

    // The markup reader stops at 256 levels, so nodes nest at most 127 deep.
    std::string deep;
    // Each node costs two levels, its group tag and its "children" tag, so 127 nodes use 254
    // levels and stay under the limit.
    for (int i = 0; i < 127; ++i)
        deep += "<group id=n" + std::to_string(i) + "><children>";
    for (int i = 0; i < 127; ++i)
        deep += "</children></group>";
    auto top = Load(deep);
    // Numbering starts at 0, so n126 is the innermost node; reaching it by name proves that no
    // level was cut off.
    CSceneNode* bottom = top->FindByName("n126", nullptr);
    ASSERT_NE(bottom, nullptr);
    bottom->Update(1);
}

// ---- Lights ------------------------------------------------------------------------

struct LightCase {
    const char* what;
    const char* markup;
    std::int32_t kind;
    // Kinds that fill no device light expect 0 here, which is none of Direct3D's light types; its
    // enumeration starts at 1.
    D3DLIGHTTYPE type;
    D3DCOLORVALUE diffuse;
    // The constant, linear and squared terms, in that order.
    float attenuation[3];
    // Packed as alpha, red, green, blue. Only ambient lights fill it; the other kinds leave it 0.
    D3DCOLOR ambient;
};

TEST_F(NodeImportTest, LightKindsAndColours)
{
    // An ambient channel is colour times intensity times 255, cut to a whole number and held
    // within 0 to 255: 0.5 gives 127 (7F) and 0.2 gives 51 (33). Diffuse colours are not limited,
    // so 0.8 at intensity 2 stays 1.6. Decay from 10 gives 1/10 = 0.1 as the linear term, or 1/(10
    // × 10) = 0.01 as the squared one; an unrecognised decay leaves the constant term alone.
    const LightCase cases[] = {
        {"ambient", "<light type=ambient r=1 g=0.5 b=0 intensity=1/>", CLightNode::KIND_AMBIENT, D3DLIGHTTYPE(0),
         {0, 0, 0, 0}, {0, 0, 0}, 0xFFFF7F00},
        {"ambient, each channel limited to 255", "<light type=ambient r=1 g=0.5 b=0 intensity=2/>",
         CLightNode::KIND_AMBIENT, D3DLIGHTTYPE(0), {0, 0, 0, 0}, {0, 0, 0}, 0xFFFFFF00},
        {"ambient below zero is dark", "<light type=ambient r=-1 g=0.2 b=1e999 intensity=1/>",
         CLightNode::KIND_AMBIENT, D3DLIGHTTYPE(0), {0, 0, 0, 0}, {0, 0, 0}, 0xFF0033FF},
        {"omni", "<light type=omni r=1 g=1 b=1 intensity=0.5/>", CLightNode::KIND_POINT, D3DLIGHT_POINT,
         {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0}, 0},
        {"omni, linear decay", "<light type=omni r=1 g=1 b=1 intensity=0.5 decay=linear decay-start=10/>",
         CLightNode::KIND_POINT, D3DLIGHT_POINT, {0.5f, 0.5f, 0.5f, 1}, {1, 0.1f, 0}, 0},
        {"omni, squared decay", "<light type=omni r=1 g=1 b=1 intensity=0.5 decay=squared decay-start=10/>",
         CLightNode::KIND_POINT, D3DLIGHT_POINT, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0.01f}, 0},
        {"omni, unknown decay", "<light type=omni r=1 g=1 b=1 intensity=1 decay=Linear decay-start=10/>",
         CLightNode::KIND_POINT, D3DLIGHT_POINT, {1, 1, 1, 1}, {1, 0, 0}, 0},
        {"direct", "<light type=direct r=0.2 g=0.4 b=0.8 intensity=2/>", CLightNode::KIND_DIRECTIONAL,
         D3DLIGHT_DIRECTIONAL, {0.4f, 0.8f, 1.6f, 1}, {0, 0, 0}, 0},
        {"Omni in capitals is no kind", "<light type=Omni r=1 g=1 b=1 intensity=1/>", CLightNode::KIND_NONE,
         D3DLIGHTTYPE(0), {0, 0, 0, 0}, {0, 0, 0}, 0},
        {"no type", "<light r=1 g=1 b=1/>", CLightNode::KIND_NONE, D3DLIGHTTYPE(0), {0, 0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto light = Load<CLightNode>(c.markup);
        EXPECT_EQ(light->m_iKind, c.kind);
        EXPECT_EQ(light->m_light.Type, c.type);
        EXPECT_FLOAT_EQ(light->m_light.Diffuse.r, c.diffuse.r);
        EXPECT_FLOAT_EQ(light->m_light.Diffuse.g, c.diffuse.g);
        EXPECT_FLOAT_EQ(light->m_light.Diffuse.b, c.diffuse.b);
        EXPECT_FLOAT_EQ(light->m_light.Diffuse.a, c.diffuse.a);
        EXPECT_FLOAT_EQ(light->m_light.Attenuation0, c.attenuation[0]);
        EXPECT_FLOAT_EQ(light->m_light.Attenuation1, c.attenuation[1]);
        EXPECT_FLOAT_EQ(light->m_light.Attenuation2, c.attenuation[2]);
        EXPECT_EQ(light->m_dwAmbient, c.ambient);
        // The range has no attribute in the markup. Device lights get the square root of the
        // largest float, the highest value Direct3D 9 accepts, so distance alone does not cut them
        // off.
        if (c.kind == CLightNode::KIND_POINT || c.kind == CLightNode::KIND_DIRECTIONAL) {
            EXPECT_FLOAT_EQ(light->m_light.Range, std::sqrt(std::numeric_limits<float>::max()));
        }
    }
}

TEST_F(NodeImportTest, LightPositionAndDirectionComeFromTheCurrentTransform)
{
    auto omni = Load<CLightNode>(
        "<light type=omni><transformation><matrix id=node-tm><translation x=1 y=2 z=3/></matrix>"
        "</transformation></light>");
    EXPECT_TRUE(VectorNear(omni->m_light.Position, D3DXVECTOR3(1, 2, 3)));
    auto down = Load<CLightNode>("<light type=direct/>");
    // With no rotation a directional light shines along its node's negative z axis.
    EXPECT_TRUE(VectorNear(down->m_light.Direction, D3DXVECTOR3(0, 0, -1)));
    // Turned 90° about x, (0, 0, -1) points along +y.
    const float s = std::sqrt(0.5f);
    // A quaternion holds the sine and cosine of half the angle, and at 45° both are the square
    // root of 0.5. std::to_string writes six decimals, so the result is slightly off and needs the
    // tolerance below.
    auto turned = Load<CLightNode>("<light type=direct><transformation><matrix id=node-tm><rotation x=" +
                                   std::to_string(s) + " y=0 z=0 w=" + std::to_string(s) +
                                   "/></matrix></transformation></light>");
    EXPECT_TRUE(VectorNear(turned->m_light.Direction, D3DXVECTOR3(0, 1, 0), 1e-5f));
}

TEST_F(NodeImportTest, LightKeysAndTheirUpdate)
{
    auto light = Load<CLightNode>(
        "<light type=omni r=0 g=0 b=0 intensity=1><animation>"
        "<color r=1 g=0.5 b=0 tick=0/><intensity intensity=2 tick=0/><intensity intensity=4 tick=100/>"
        "<translation x=5 y=6 z=7 tick=0/></animation></light>");
    EXPECT_EQ(light->m_colorCtrl.GetKeyCount(), 1u);
    EXPECT_EQ(light->m_intensityCtrl.GetKeyCount(), 2u);
    // A light reads its colour and intensity tracks in addition to the transform tracks that every
    // node has, so one "animation" tag can feed both.
    EXPECT_EQ(light->m_positionCtrl.GetKeyCount(), 1u);
    EXPECT_TRUE(light->IsAnimated());
    light->Update(0);
    // The keys replace the tag's own black colour and intensity of 1: at tick 0 the red is 1 × 2
    // and the green 0.5 × 2.
    EXPECT_FLOAT_EQ(light->m_light.Diffuse.r, 2.0f);
    EXPECT_FLOAT_EQ(light->m_light.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(light->m_light.Diffuse.b, 0.0f);
    EXPECT_FLOAT_EQ(light->m_light.Diffuse.a, 1.0f);
    // Update also carries the animated translation into the device light, not only into the node's
    // transform.
    EXPECT_TRUE(VectorNear(light->m_light.Position, D3DXVECTOR3(5, 6, 7)));
    light->Update(50);
    // Tick 50 is halfway between intensities 2 and 4. The single colour key holds its value, so
    // red is 1 × 3.
    EXPECT_FLOAT_EQ(light->m_light.Diffuse.r, 3.0f);

    auto ambient = Load<CLightNode>("<light type=ambient r=1 g=1 b=1 intensity=1.5><animation>"
                                    "<intensity intensity=1.5 tick=0/></animation></light>");
    ambient->Update(3);
    // There are no colour keys here, so the white from the tag is kept; 1.5 times white is limited
    // to 255 in each channel.
    EXPECT_EQ(ambient->m_dwAmbient, 0xFFFFFFFFu);
    // Only the light's own "animation" tags count, found anywhere in its tag.
    auto nested = Load<CLightNode>("<light type=omni><children><group><animation><color r=1 g=1 b=1 tick=0/>"
                                   "</animation></group></children></light>");
    // The colour key is written under a group inside the light's "children", and the light's own
    // track still receives it.
    EXPECT_EQ(nested->m_colorCtrl.GetKeyCount(), 1u);
}

TEST_F(NodeImportTest, LightIndexIsItsPlaceInTheScenesList)
{
    auto a = Load<CLightNode>("<light type=omni/>");
    auto b = Load<CLightNode>("<light type=direct/>");
    // The index is given at load time and counts lights of all kinds together: the directional
    // light gets 1, not a 0 of its own.
    EXPECT_EQ(a->m_dwIndex, 0u);
    EXPECT_EQ(b->m_dwIndex, 1u);
}

TEST_F(NodeImportTest, SkyBoxFacesWithoutADeviceStayEmpty)
{
    auto sky = Load<CSkyBoxNode>("<sky><up filename=a.jpg/><top filename=b.jpg/><sideways filename=c.jpg/></sky>");
    for (int face = 0; face < CSkyBoxNode::FACE_COUNT; ++face)
        EXPECT_EQ(sky->GetFace(face), nullptr);
    // The sky box is filed with the scene even when none of its faces has a texture.
    EXPECT_EQ(m_scene.GetSkyBoxes().size(), 1u);
    // Indices just below and just past the valid range return null and do not read outside the
    // face array.
    EXPECT_EQ(sky->GetFace(-1), nullptr);
    EXPECT_EQ(sky->GetFace(CSkyBoxNode::FACE_COUNT), nullptr);
}

} // namespace
} // namespace scenetest
