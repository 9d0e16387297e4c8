// Scene nodes without a device: defaults, transforms and mirroring, the update order, names
// and name spaces, cloning, the tree and unfiling on release.
#include "SceneTestSupport.h"

#include "engine/error/ErrorLog.h"
#include "engine/render/Texture.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/NameSpace.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SkyBoxNode.h"
#include "engine/scene/TimeController.h"

#include <cmath>
#include <string>
#include <vector>

namespace scenetest {
namespace {

// A new object starts with a count of one, and Adopt takes that reference over without adding
// another. The reference counts expected in the tests below rest on this: the handle itself
// accounts for one.
template <class T>
qex::CRefPtr<T> New()
{
    return qex::CRefPtr<T>::Adopt(new T);
}

// Turns degrees into radians for D3DX. With D3DX's row vectors a positive angle takes x towards y,
// so AboutZ(90) gives a matrix whose first row is (0, 1, 0) and whose second is (-1, 0, 0).
D3DXQUATERNION AboutZ(float degrees)
{
    D3DXQUATERNION q;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&q, &z, degrees * static_cast<float>(M_PI) / 180.0f);
    return q;
}

class SceneNodeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the log exists before the test body runs
    // and goes only after the body's local handles have released their nodes.
    CErrorLog m_log;
};

TEST_F(SceneNodeTest, NewNodeStartsEmptyWithIdentityTransforms)
{
    auto node = New<CSceneNode>();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(node->GetRefCount(), 1);
    for (const CNodeTransform* t : {&node->m_objectOffset, &node->m_currentTransform, &node->m_nodeTransform}) {
        EXPECT_EQ(t->m_vTranslation, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(t->m_qRotation, D3DXQUATERNION(0, 0, 0, 1));
        EXPECT_EQ(t->m_qScaleAxis, D3DXQUATERNION(0, 0, 0, 1));
        EXPECT_EQ(t->m_vScale, D3DXVECTOR3(1, 1, 1));
        EXPECT_TRUE(MatrixNear(t->m_matrix, identity, 0));
    }
    for (const D3DXMATRIX* m : {&node->m_mWorld, &node->m_mNodeWorld, &node->m_mBindPoseWorld, &node->m_mInvBindPose})
        EXPECT_TRUE(MatrixNear(*m, identity, 0));
    EXPECT_FALSE(node->IsAnimated());
    EXPECT_EQ(node->GetTimeController(), nullptr);
    // The starting value of -1 lies before tick 0, so a first Update(0) is not mistaken for a
    // repeat of a tick already done.
    EXPECT_EQ(node->m_iLastTick, -1);
    EXPECT_TRUE(node->m_strName.IsEmpty());
    EXPECT_EQ(node->GetNameSpace(), nullptr);
    EXPECT_EQ(node->m_bPrepared, 0);
    EXPECT_EQ(node->m_bMirrored, 0);
    EXPECT_TRUE(node->m_materials.empty());
    for (int channel = 0; channel < CSceneNode::TEXTURE_SLOTS; ++channel)
        EXPECT_EQ(node->GetTexture(channel), nullptr);
    EXPECT_EQ(node->GetScene(), nullptr);
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetChildCount(), 0u);
    EXPECT_EQ(node->GetTarget(), nullptr);
}

TEST_F(SceneNodeTest, CameraDefaults)
{
    auto camera = New<CCameraNode>();
    EXPECT_FLOAT_EQ(camera->m_fFov * 180.0f / static_cast<float>(M_PI), 60.0f);
    EXPECT_EQ(camera->m_fFov, 1.0471976f);
    EXPECT_EQ(camera->m_fNear, 1.0f);
    EXPECT_EQ(camera->m_fFar, 2000.0f);
    // The default aspect is the rounded 1.333, not 4/3. The projection expected in the next test
    // divides by the same 1.333f, so a change to the default has to be made in both places.
    EXPECT_EQ(camera->m_fAspect, 1.333f);
    EXPECT_NE(camera->m_fAspect, 4.0f / 3.0f);
    EXPECT_EQ(camera->m_vUp, D3DXVECTOR3(0, 0, 1));
}

TEST_F(SceneNodeTest, CameraViewAndProjection)
{
    auto camera = New<CCameraNode>();
    camera->SetEye(D3DXVECTOR3(0, -10, 0));
    camera->m_vTarget = D3DXVECTOR3(0, 0, 0);
    // Direction has unit length: from eye (0, -10, 0) to the target is (0, 10, 0), which becomes
    // (0, 1, 0).
    EXPECT_TRUE(VectorNear(camera->Direction(), D3DXVECTOR3(0, 1, 0)));
    camera->UpdateView();
    // Looking along +y with z up: the target lies straight ahead at distance 10.
    D3DXVECTOR3 target(0, 0, 0), inView;
    // The view space is right-handed, so the camera looks down its own -z and a point 10 units
    // ahead lands at z = -10.
    D3DXVec3TransformCoord(&inView, &target, &camera->m_mView);
    EXPECT_TRUE(VectorNear(inView, D3DXVECTOR3(0, 0, -10)));
    // The cotangent of half the field of view, about 1.732 for 60 degrees. It scales y directly,
    // and x after division by the aspect, about 1.299.
    const float c = std::cos(camera->m_fFov / 2) / std::sin(camera->m_fFov / 2);
    const float n = 1.0f, f = 2000.0f;
    // Right-handed projection with depth from 0 to 1, where w is -z of the view. A point at z = -1
    // gets depth 0; one at z = -2000 gets 2000 before the divide and w = 2000, so depth 1.
    EXPECT_TRUE(MatrixNear(camera->m_mProjection,
                           Matrix({c / 1.333f, 0, 0, 0, 0, c, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0})));
    // Eye on the target: no direction rather than a division by zero.
    camera->m_vTarget = camera->GetEye();
    EXPECT_EQ(camera->Direction(), D3DXVECTOR3(0, 0, 0));
}

// One row of the composition test: the node's transform and object offset going in, then the world
// matrix and the mirrored state expected after UpdateTransform.
struct TransformCase {
    const char* what;
    CNodeTransform current;
    CNodeTransform offset;
    D3DXMATRIX world;
    bool mirrored;
};

// Fills in the parts of a transform only. Its m_matrix is not built here but when the node that
// receives the transform runs UpdateTransform, so the result must not be read as a matrix before
// that.
CNodeTransform Make(D3DXVECTOR3 t, D3DXQUATERNION r = {0, 0, 0, 1}, D3DXVECTOR3 s = {1, 1, 1},
                    D3DXQUATERNION axis = {0, 0, 0, 1})
{
    CNodeTransform transform;
    transform.m_vTranslation = t;
    transform.m_qRotation = r;
    transform.m_vScale = s;
    transform.m_qScaleAxis = axis;
    return transform;
}

// With row vectors the steps apply left to right and the translation sits in the last row. For a
// 90 degree turn and a move by 5 along x, the point (1, 0, 0) turns to (0, 1, 0) and then moves to
// (5, 1, 0); moving first would put the translation at (0, 5, 0) instead.
TEST_F(SceneNodeTest, TransformsComposeScaleAxisScaleRotationTranslation)
{
    const D3DXVECTOR3 none(0, 0, 0);
    const TransformCase cases[] = {
        {"identity", Make(none), Make(none), Translation(0, 0, 0), false},
        {"translation", Make({1, 2, 3}), Make(none), Translation(1, 2, 3), false},
        {"rotation about z", Make(none, AboutZ(90)), Make(none),
         Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), false},
        {"rotation, then translation", Make({5, 0, 0}, AboutZ(90)), Make(none),
         Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}), false},
        {"factors", Make(none, {0, 0, 0, 1}, {2, 3, 4}), Make(none),
         Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), false},
        // Scaling x by 2 along an axis frame turned 90° about z scales the world's y.
        {"factors along a turned axis", Make(none, {0, 0, 0, 1}, {2, 1, 1}, AboutZ(90)), Make(none),
         Matrix({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), false},
        {"one negative factor mirrors", Make(none, {0, 0, 0, 1}, {-1, 1, 1}), Make(none),
         Matrix({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), true},
        {"two negative factors turn", Make(none, {0, 0, 0, 1}, {-1, -1, 1}), Make(none),
         Matrix({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), false},
        {"a mirroring object offset", Make({1, 0, 0}), Make(none, {0, 0, 0, 1}, {1, 1, -1}),
         Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 1}), true},
        // The offset applies in the node's own frame, before its transform.
        {"object offset, then transform", Make({1, 0, 0}, AboutZ(90)), Make({0, 0, 5}),
         Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 5, 1}), false},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = New<CSceneNode>();
        node->m_currentTransform = c.current;
        node->m_objectOffset = c.offset;
        // Called directly rather than through Update, so no animation track can replace the values
        // the row has just set.
        node->UpdateTransform();
        EXPECT_TRUE(MatrixNear(node->m_mWorld, c.world));
        // The flag follows the handedness of transform and offset together. One negative factor
        // flips it; two make a half turn, since -1 * -1 * 1 is positive; a negative factor in the
        // offset alone is enough to set it.
        EXPECT_EQ(node->m_bMirrored != 0, c.mirrored);
        // The node world leaves the offset out.
        D3DXMATRIX own = node->m_currentTransform.m_matrix;
        // This equality holds because the node has no parent; under a parent the node world would
        // also carry the parent's.
        EXPECT_TRUE(MatrixNear(node->m_mNodeWorld, own, 0));
    }
}

// The parent's offset of 100 along y shows in its own world matrix but must not reach the child,
// which gets 10 + 1 = 11 along x and nothing along y.
TEST_F(SceneNodeTest, ChildrenInheritTheNodeWorldButNotTheOffset)
{
    auto parent = New<CSceneNode>();
    auto child = New<CSceneNode>();
    parent->AddChild(child.Get());
    parent->m_currentTransform.m_vTranslation = D3DXVECTOR3(10, 0, 0);
    parent->m_objectOffset.m_vTranslation = D3DXVECTOR3(0, 100, 0);
    child->m_currentTransform.m_vTranslation = D3DXVECTOR3(1, 0, 0);
    // The parent goes first so that its node world is up to date when the child builds on it.
    parent->UpdateTransform();
    child->UpdateTransform();
    EXPECT_TRUE(MatrixNear(parent->m_mWorld, Translation(10, 100, 0)));
    EXPECT_TRUE(MatrixNear(child->m_mNodeWorld, Translation(11, 0, 0)));
    EXPECT_TRUE(MatrixNear(child->m_mWorld, Translation(11, 0, 0)));
}

// Counts its Update calls.
class CCountingNode : public CSceneNode {
public:
    // The count rises before the base class can turn away a repeated tick, so it shows how often
    // the method was called, not how often it did any work.
    void Update(std::int32_t tick) override
    {
        ++m_nUpdates;
        CSceneNode::Update(tick);
    }
    int m_nUpdates = 0;
};

TEST_F(SceneNodeTest, UpdateAnimatesParentFirstAndOncePerTick)
{
    auto parent = New<CCountingNode>();
    auto a = New<CSceneNode>();
    auto b = New<CSceneNode>();
    parent->AddChild(a.Get());
    parent->AddChild(b.Get());
    // Two keys make a straight move of one unit per tick, so the parent's x equals the tick: 30 at
    // tick 30 and 31 at tick 31.
    parent->m_positionCtrl.AddKey(CVectorKey{D3DXVECTOR3(0, 0, 0), 0});
    parent->m_positionCtrl.AddKey(CVectorKey{D3DXVECTOR3(100, 0, 0), 100});
    // A single key holds beyond its own time, so the turn set at tick 0 still applies at tick 30.
    a->m_rotationCtrl.AddKey(CQuaternionKey{AboutZ(90), 0});

    // Only the children are updated here; the parent is brought up to date through them. The
    // second child finds it already at tick 30 and does not call it again, which keeps the count
    // at 1.
    a->Update(30);
    b->Update(30);
    EXPECT_EQ(parent->m_nUpdates, 1);
    EXPECT_EQ(parent->m_iLastTick, 30);
    // The parent moved before the children took its node world.
    EXPECT_TRUE(MatrixNear(b->m_mWorld, Translation(30, 0, 0)));
    EXPECT_TRUE(MatrixNear(a->m_mWorld, Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 30, 0, 0, 1})));
    EXPECT_EQ(a->m_currentTransform.m_qRotation, AboutZ(90));

    // The same tick again does nothing, even when the transform was changed meanwhile.
    b->m_currentTransform.m_vTranslation = D3DXVECTOR3(0, 7, 0);
    b->Update(30);
    EXPECT_TRUE(MatrixNear(b->m_mWorld, Translation(30, 0, 0)));
    b->Update(31);
    // The new tick takes in both changes: 31 along x from the parent and the 7 along y set by
    // hand, which survives because b has no position track to overwrite it.
    EXPECT_TRUE(MatrixNear(b->m_mWorld, Translation(31, 7, 0)));
    EXPECT_EQ(parent->m_nUpdates, 2);
}

TEST_F(SceneNodeTest, UpdateTakesTheScaleTrackWhole)
{
    auto node = New<CSceneNode>();
    // An axis other than the identity is set beforehand, so that the check below can tell an axis
    // replaced by the track from one left alone.
    node->m_currentTransform.m_qScaleAxis = AboutZ(30);
    node->m_scaleCtrl.m_factors.AddKey(CVectorKey{D3DXVECTOR3(2, 2, 2), 0});
    node->Update(0);
    // The factor track sets the factors; the axis comes from the track's value too.
    EXPECT_EQ(node->m_currentTransform.m_vScale, D3DXVECTOR3(2, 2, 2));
    EXPECT_EQ(node->m_currentTransform.m_qScaleAxis, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_TRUE(node->IsAnimated());
}

// The tree is root with children x and y, and x has a y of its own in the other name space.
// Results are compared as pointers, so the two nodes named y are told apart.
TEST_F(SceneNodeTest, FindByNameSearchesDepthFirstWithinANameSpace)
{
    auto first = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace("/first"));
    auto second = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace("/second"));
    auto root = New<CSceneNode>();
    auto x = New<CSceneNode>();
    auto deepY = New<CSceneNode>();
    auto y = New<CSceneNode>();
    root->m_strName = "root";
    x->m_strName = "x";
    deepY->m_strName = "y";
    y->m_strName = "y";
    x->SetNameSpace(first.Get());
    deepY->SetNameSpace(first.Get());
    y->SetNameSpace(second.Get());
    root->AddChild(x.Get());
    x->AddChild(deepY.Get());
    root->AddChild(y.Get());

    struct Case {
        const char* name;
        CNameSpace* nameSpace;
        CSceneNode* found;
    };
    // A null name space matches nodes of any space or none, while a given one matches only nodes
    // filed under it. That is why root, which has no name space, is not found within the first
    // one.
    const Case cases[] = {
        {"root", nullptr, root.Get()},
        {"y", nullptr, deepY.Get()},  // a child's subtree comes before the next child
        {"y", first.Get(), deepY.Get()},
        {"y", second.Get(), y.Get()},
        {"x", second.Get(), nullptr},
        {"X", nullptr, nullptr},  // bytes compare exactly
        {"root", first.Get(), nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root->FindByName(c.name, c.nameSpace), c.found);
    }
    // The handle, x and deepY hold one reference each; the searches must leave none behind.
    EXPECT_EQ(first->GetRefCount(), 3);
}

TEST_F(SceneNodeTest, ForEachVisitsParentsBeforeChildren)
{
    auto root = New<CSceneNode>();
    std::vector<qex::CRefPtr<CSceneNode>> nodes;
    // The nodes are made flat, with a, a1, a2 and b at indices 0 to 3, and linked into a tree by
    // those indices below.
    for (const char* name : {"a", "a1", "a2", "b"}) {
        nodes.push_back(New<CSceneNode>());
        nodes.back()->m_strName = name;
    }
    root->m_strName = "root";
    root->AddChild(nodes[0].Get());
    nodes[0]->AddChild(nodes[1].Get());
    nodes[0]->AddChild(nodes[2].Get());
    root->AddChild(nodes[3].Get());
    std::string order;
    // The lambda captures nothing, so the string it appends to travels through the data pointer.
    // The cast must match the type of the address passed as the second argument.
    root->ForEach([](CSceneNode* node, void* data) { *static_cast<std::string*>(data) += node->m_strName.c_str() + std::string(" "); },
                  &order);
    EXPECT_EQ(order, "root a a1 a2 b ");
}

// The controller goes to the node and its descendants, not upwards to root and not to the target,
// which the node refers to but does not have as a child.
TEST_F(SceneNodeTest, SubtreeTakesOneTimeController)
{
    auto tc = qex::CRefPtr<CTimeController>::Adopt(new CTimeController);
    auto root = New<CSceneNode>();
    auto child = New<CSceneNode>();
    auto grandchild = New<CSceneNode>();
    auto target = New<CSceneNode>();
    root->AddChild(child.Get());
    child->AddChild(grandchild.Get());
    child->SetTarget(target.Get());
    child->SetSubtreeTimeController(tc.Get());
    EXPECT_EQ(root->GetTimeController(), nullptr);
    EXPECT_EQ(child->GetTimeController(), tc.Get());
    EXPECT_EQ(grandchild->GetTimeController(), tc.Get());
    EXPECT_EQ(target->GetTimeController(), nullptr);
    // One reference each from the handle, child and grandchild. Setting null from root then clears
    // the whole subtree and leaves only the handle's.
    EXPECT_EQ(tc->GetRefCount(), 3);
    root->SetSubtreeTimeController(nullptr);
    EXPECT_EQ(tc->GetRefCount(), 1);
}

TEST_F(SceneNodeTest, TreeRefusesLoopsAndMovesChildren)
{
    auto a = New<CSceneNode>();
    auto b = New<CSceneNode>();
    auto c = New<CSceneNode>();
    EXPECT_TRUE(a->AddChild(b.Get()));
    EXPECT_TRUE(b->AddChild(c.Get()));
    // Here a is already the grandparent of c, so accepting it would close a ring. A refused call
    // returns false and leaves the tree as it was.
    EXPECT_FALSE(c->AddChild(a.Get()));
    EXPECT_FALSE(a->AddChild(a.Get()));
    EXPECT_FALSE(a->AddChild(nullptr));
    EXPECT_EQ(c->GetChildCount(), 0u);

    // Adding a child of another parent moves it.
    EXPECT_TRUE(a->AddChild(c.Get()));
    EXPECT_EQ(b->GetChildCount(), 0u);
    EXPECT_EQ(c->GetParent(), a.Get());
    // The handle and the new parent hold one reference each; the move dropped the one b held.
    EXPECT_EQ(c->GetRefCount(), 2);
    EXPECT_EQ(a->GetChild(1), c.Get());
    // An index past the end gives null, so callers can probe without checking the count first.
    EXPECT_EQ(a->GetChild(2), nullptr);

    EXPECT_TRUE(a->RemoveChild(b.Get()));
    EXPECT_FALSE(a->RemoveChild(b.Get()));
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);

    // A child held elsewhere outlives its parent and forgets it.
    a.Reset();
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    // Update looks to the parent first, so this call would reach a deleted node if the pointer had
    // not been cleared.
    c->Update(5);
}

TEST_F(SceneNodeTest, CloneCopiesDeeplyAndSharesCountedParts)
{
    // The scene is declared before the handles, so it is destroyed after them and the nodes can
    // still unfile themselves from it.
    CScene scene;
    auto tc = qex::CRefPtr<CTimeController>::Adopt(new CTimeController);
    auto ns = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace("/file"));
    auto texture = qex::CRefPtr<CTexture>::Adopt(new CTexture);
    auto node = New<CSceneNode>();
    node->SetScene(&scene);
    node->m_strName = "original";
    node->SetTimeController(tc.Get());
    node->SetNameSpace(ns.Get());
    node->SetTexture(3, texture.Get());
    node->m_materials.resize(2);
    node->m_materials[1].bTwoSided = 1;
    node->m_positionCtrl.AddKey(CVectorKey{D3DXVECTOR3(1, 2, 3), 7});
    node->m_currentTransform.m_vTranslation = D3DXVECTOR3(4, 5, 6);
    node->m_nodeTransform.m_vScale = D3DXVECTOR3(2, 2, 2);
    node->m_objectOffset.m_qRotation = AboutZ(45);
    // Builds a world matrix that is not the identity, so that the comparison with the copy shows
    // the matrix was carried over without the copy being updated.
    node->UpdateTransform();
    node->m_bPrepared = 1;
    auto light = New<CLightNode>();
    auto mesh = New<CMeshNode>();
    light->m_strName = "lamp";
    mesh->m_strName = "box";
    mesh->m_strMeshName = "BoxMesh";
    mesh->AddBone("bone");
    // SetScene only stores the scene and does not file the mesh in its lists. The single mesh
    // found there later must therefore be the clone.
    mesh->SetScene(&scene);
    node->AddChild(light.Get());
    node->AddChild(mesh.Get());

    // Clone hands its caller the one reference to the copy, so it is adopted; taking another would
    // keep the copy alive after the handle is reset.
    auto copy = qex::CRefPtr<CSceneNode>::Adopt(node->Clone());
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_STREQ(copy->m_strName.c_str(), "original");
    EXPECT_EQ(copy->GetTimeController(), tc.Get());
    EXPECT_EQ(copy->GetNameSpace(), ns.Get());
    EXPECT_EQ(copy->GetTexture(3), texture.Get());
    // The copy shares the controller and the texture instead of duplicating them: each has one
    // reference from the handle, one from the original and one from the copy.
    EXPECT_EQ(tc->GetRefCount(), 3);
    EXPECT_EQ(texture->GetRefCount(), 3);
    ASSERT_EQ(copy->m_materials.size(), 2u);
    EXPECT_EQ(copy->m_materials[1].bTwoSided, 1);
    EXPECT_EQ(copy->m_positionCtrl.GetKeyCount(), 1u);
    EXPECT_EQ(copy->m_currentTransform.m_vTranslation, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(copy->m_nodeTransform.m_vScale, D3DXVECTOR3(2, 2, 2));
    EXPECT_TRUE(MatrixNear(copy->m_mWorld, node->m_mWorld, 0));
    EXPECT_EQ(copy->m_bPrepared, 1);
    EXPECT_EQ(copy->GetScene(), &scene);
    EXPECT_EQ(copy->m_iLastTick, -1);

    // Children are cloned in order under the copy; a light becomes a plain node, a mesh
    // stays a mesh with its mesh id and bones, and is filed with the scene.
    ASSERT_EQ(copy->GetChildCount(), 2u);
    CSceneNode* lampCopy = copy->GetChild(0);
    auto* boxCopy = dynamic_cast<CMeshNode*>(copy->GetChild(1));
    EXPECT_STREQ(lampCopy->m_strName.c_str(), "lamp");
    EXPECT_EQ(dynamic_cast<CLightNode*>(lampCopy), nullptr);
    ASSERT_NE(boxCopy, nullptr);
    EXPECT_EQ(boxCopy->GetParent(), copy.Get());
    EXPECT_STREQ(boxCopy->m_strMeshName.c_str(), "BoxMesh");
    EXPECT_EQ(boxCopy->GetBoneCount(), 1u);
    ASSERT_EQ(scene.GetMeshes().size(), 1u);
    EXPECT_EQ(scene.GetMeshes()[0], boxCopy);
    EXPECT_NE(light.Get(), lampCopy);

    // The cloned mesh is held only by its parent, so releasing the copy releases it too and takes
    // it off the scene's list. The controller returns to two references, the handle's and the
    // original's.
    copy.Reset();
    EXPECT_TRUE(scene.GetMeshes().empty());
    EXPECT_EQ(tc->GetRefCount(), 2);
}

TEST_F(SceneNodeTest, ReleasingTheLastReferenceUnfiles)
{
    CScene scene;
    std::vector<CMeshNode*> meshes;
    for (int i = 0; i < 3; ++i) {
        // Raw pointers are used so that the test decides when each reference is released. The
        // scene's lists hold no references, so the one from new is the last.
        auto* mesh = new CMeshNode;
        // The node needs its scene pointer to take itself off the lists on its last release, so
        // SetScene goes along with AddNode.
        mesh->SetScene(&scene);
        scene.AddNode(mesh);
        meshes.push_back(mesh);
    }
    // Filing twice lists once.
    scene.AddNode(meshes[0]);
    ASSERT_EQ(scene.GetMeshes(), meshes);

    // A reference that is not the last leaves the lists alone.
    meshes[0]->AddRef();
    meshes[0]->Release();
    EXPECT_EQ(scene.GetMeshes().size(), 3u);
    // The last mesh takes the place of the one that goes.
    meshes[0]->Release();
    // Removing slot 0 of [0, 1, 2] moves the last entry into it, giving [2, 1]. The order of the
    // list is therefore not kept, and meshes[0] now points to a deleted node.
    EXPECT_EQ(scene.GetMeshes(), (std::vector<CMeshNode*>{meshes[2], meshes[1]}));

    auto* light = new CLightNode;
    auto* sky = new CSkyBoxNode;
    // The list type is spelled out because light and sky have different pointer types, from which
    // a bare braced list could not deduce one.
    for (CSceneNode* node : std::initializer_list<CSceneNode*>{light, sky}) {
        node->SetScene(&scene);
        scene.AddNode(node);
    }
    EXPECT_EQ(scene.GetLights().size(), 1u);
    EXPECT_EQ(scene.GetSkyBoxes().size(), 1u);
    light->Release();
    sky->Release();
    EXPECT_TRUE(scene.GetLights().empty());
    EXPECT_TRUE(scene.GetSkyBoxes().empty());

    // The camera is not filed; its last release clears the scene's camera.
    auto* camera = new CCameraNode;
    camera->Load(&scene, nullptr);
    // SetCamera takes no reference of its own, so the Release below is the last one and must clear
    // the scene's pointer, which would otherwise dangle.
    scene.SetCamera(camera);
    EXPECT_EQ(scene.GetCamera(), camera);
    camera->Release();
    EXPECT_EQ(scene.GetCamera(), nullptr);

    // By now the list is [2, 1], so these two releases cover removing the last entry and then the
    // only one.
    meshes[1]->Release();
    meshes[2]->Release();
    EXPECT_TRUE(scene.GetMeshes().empty());
}

TEST_F(SceneNodeTest, NodesOutlivingTheirSceneForgetIt)
{
    // This handle and the mesh's are declared outside the block, so both nodes live on when the
    // scene is destroyed at its end.
    qex::CRefPtr<CSceneNode> kept;
    auto mesh = New<CMeshNode>();
    {
        CScene scene;
        // Load both ties the mesh to the scene and files it, so the list holds it without a call
        // to AddNode.
        mesh->Load(&scene, nullptr);
        scene.GetRootNode()->AddChild(mesh.Get());
        kept = scene.GetRootNode();
        EXPECT_EQ(scene.GetMeshes().size(), 1u);
    }
    EXPECT_EQ(mesh->GetScene(), nullptr);
    EXPECT_EQ(kept->GetScene(), nullptr);
    EXPECT_EQ(mesh->GetDevice(), nullptr);
    // With no scene there is no device to draw with, and Render has to return without touching
    // either.
    mesh->Render(0);
    // Drops the last reference to the old root, which on its way out must clear the parent pointer
    // of the mesh still held here.
    kept.Reset();
    EXPECT_EQ(mesh->GetParent(), nullptr);
}

} // namespace
} // namespace scenetest
