// Mesh sharing through the scene: two mesh nodes of one file with the same mesh id hold
// one Direct3D mesh; the same file loaded under another path builds a mesh of its own.
#include "RenderFixture.h"

#include "engine/render/Texture.h"
#include "engine/scene/MeshCache.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MeshSharingTest = rendertest::RenderTest;

TEST_F(MeshSharingTest, OneMeshPerFileAndMeshId)
{
    ASSERT_TRUE(CreateDirect3D());
    const std::string box = std::string(DISK_SOURCE_DIR) + "/tests/engine/scene/meshes/box.tkml";
    const std::string sameFileOtherPath = std::string(DISK_SOURCE_DIR) + "/tests/engine/scene/../scene/meshes/box.tkml";
    {
        CScene scene;
        scene.SetDirect3D(m_pD3D);
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(scene.Load(box.c_str()));
        ASSERT_TRUE(scene.Load(sameFileOtherPath.c_str()));
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(scene.GetMeshes().size(), 4u);
        // In load order: BoxA and BoxB of the first file, then of the second.
        ID3DXMesh* first = scene.GetMeshes()[0]->GetMesh();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(scene.GetMeshes()[1]->GetMesh(), first);
        ID3DXMesh* second = scene.GetMeshes()[2]->GetMesh();
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        EXPECT_EQ(scene.GetMeshes()[3]->GetMesh(), second);
        // Two builds, one per file.
        std::size_t builds = 0;
        for (std::size_t at = output.find("Optimized mesh"); at != std::string::npos; at = output.find("Optimized mesh", at + 1))
            ++builds;
        EXPECT_EQ(builds, 2u) << output;
    }
    // The cache holds the meshes (and through them the device) until it is cleared.
    ClearMeshCache();
}

} // namespace
