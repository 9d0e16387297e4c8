// The mesh node's part of Prepare without a device: bind pose from the rest poses up the
// tree, and bones resolved to mesh nodes by exact name.
#include "SceneTestSupport.h"

#include "engine/error/ErrorLog.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"

namespace scenetest {
namespace {

class BindPoseTest : public ::testing::Test {
protected:
    // A mesh node filed in the scene, with a name and (optionally) a rest pose matrix.
    CMeshNode* AddMesh(CSceneNode* parent, const char* name, const D3DXMATRIX* rest = nullptr)
    {
        auto* mesh = new CMeshNode;
        mesh->Load(&m_scene, nullptr);
        mesh->m_strName = name;
        if (rest)
            mesh->m_nodeTransform.m_matrix = *rest;
        parent->AddChild(mesh);
        mesh->Release();
        return mesh;
    }

    CErrorLog m_log;
    CScene m_scene;
};

TEST_F(BindPoseTest, ProductOfRestPosesFromTheNodeUpAndItsInverse)
{
    CSceneNode* root = m_scene.GetRootNode();
    root->m_nodeTransform.m_matrix = Translation(1, 0, 0);
    const D3DXMATRIX scaleTwo = Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    CMeshNode* arm = AddMesh(root, "Arm", &scaleTwo);
    const D3DXMATRIX moved = Translation(0, 0, 3);
    CMeshNode* hand = AddMesh(arm, "Hand", &moved);
    root->Prepare();
    // hand × arm × root: (0, 0, 3) scaled by 2, then moved by (1, 0, 0).
    EXPECT_TRUE(MatrixNear(hand->m_mBindPoseWorld, Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 6, 1})));
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &hand->m_mBindPoseWorld, &hand->m_mInvBindPose);
    EXPECT_TRUE(MatrixNear(product, Translation(0, 0, 0)));
    EXPECT_TRUE(MatrixNear(arm->m_mBindPoseWorld, Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1})));
    EXPECT_TRUE(hand->m_bPrepared);

    // A rest pose without an inverse leaves the inverse as the identity.
    const D3DXMATRIX flat = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    CMeshNode* squashed = AddMesh(root, "Squashed", &flat);
    squashed->Prepare();
    EXPECT_TRUE(MatrixNear(squashed->m_mInvBindPose, Translation(0, 0, 0), 0));
}

TEST_F(BindPoseTest, BonesResolveToTheFirstMeshNodeOfThatExactName)
{
    CSceneNode* root = m_scene.GetRootNode();
    CMeshNode* skin = AddMesh(root, "Skin");
    CMeshNode* first = AddMesh(root, "Bone");
    AddMesh(root, "Bone");
    auto plain = qex::CRefPtr<CSceneNode>::Adopt(new CSceneNode);
    plain->m_strName = "Plain";
    root->AddChild(plain.Get());
    for (const char* name : {"Bone", "bone", "Plain", "Skin"})
        skin->AddBone(name);
    root->Prepare();
    ASSERT_EQ(skin->GetBoneCount(), 4u);
    EXPECT_EQ(skin->GetBone(0), first);
    EXPECT_EQ(skin->GetBone(1), nullptr);  // letter case counts
    EXPECT_EQ(skin->GetBone(2), nullptr);  // only mesh nodes are bones
    EXPECT_EQ(skin->GetBone(3), skin);
    EXPECT_EQ(skin->GetBone(4), nullptr);

    // A clone shares the bones; a bone node that goes reads null in both.
    auto clone = qex::CRefPtr<CSceneNode>::Adopt(skin->Clone());
    auto* cloned = dynamic_cast<CMeshNode*>(clone.Get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetBone(0), first);
    root->RemoveChild(first);
    EXPECT_EQ(skin->GetBone(0), nullptr);
    EXPECT_EQ(cloned->GetBone(0), nullptr);
    // A node that is its own bone still ends with its last reference.
    clone.Reset();
    root->RemoveChild(skin);
    EXPECT_TRUE(m_scene.GetMeshes().size() == 1u);
}

} // namespace
} // namespace scenetest
