// Built meshes on the real device: a sphere built smooth shades smoothly where the same
// sphere built faceted shows its faces, and a skinned mesh loaded into a scene follows
// the bone that moves.
#include "MeshBuildFixture.h"

#include "RenderFixture.h"
#include "SceneTestSupport.h"

#include "engine/render/Texture.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace meshtest {
namespace {

// A latitude-longitude sphere of radius 1, every face in `groups`, wound so that the
// build's face normals point outward.
CMeshSource Sphere(int rings, int segments, std::uint32_t groups)
{
    CMeshSource s;
    s.vertices.push_back({0, 1, 0});
    for (int r = 1; r < rings; ++r) {
        const float theta = D3DX_PI * static_cast<float>(r) / static_cast<float>(rings);
        for (int j = 0; j < segments; ++j) {
            const float phi = 2 * D3DX_PI * static_cast<float>(j) / static_cast<float>(segments);
            s.vertices.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    }
    s.vertices.push_back({0, -1, 0});
    const std::uint32_t south = static_cast<std::uint32_t>(s.vertices.size() - 1);
    auto ring = [&](int r, int j) { return static_cast<std::uint32_t>(1 + (r - 1) * segments + (j % segments)); };
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const CVec3 pa = s.vertices[a], pb = s.vertices[b], pc = s.vertices[c];
        const D3DXVECTOR3 ca(pc.x - pa.x, pc.y - pa.y, pc.z - pa.z), ba(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z);
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &ca, &ba);
        const D3DXVECTOR3 centre(pa.x + pb.x + pc.x, pa.y + pb.y + pc.y, pa.z + pb.z + pc.z);
        if (D3DXVec3Dot(&n, &centre) > 0)
            s.faces.push_back({a, b, c, groups});
        else
            s.faces.push_back({a, c, b, groups});
    };
    for (int j = 0; j < segments; ++j) {
        add(0, ring(1, j), ring(1, j + 1));
        add(south, ring(rings - 1, j + 1), ring(rings - 1, j));
        for (int r = 1; r + 1 < rings; ++r) {
            add(ring(r, j), ring(r + 1, j), ring(r + 1, j + 1));
            add(ring(r, j), ring(r + 1, j + 1), ring(r, j + 1));
        }
    }
    return s;
}

class MeshShadingTest : public MeshBuildTest {
protected:
    static constexpr UINT kSize = 96;

    void SetUp() override { CreateDevice(kSize, kSize, true); }

    // The mesh lit by one white directional light from the upper left front, seen
    // from (0, 0, -3): the green channel of each pixel, -1 where the mesh is not drawn.
    std::vector<int> Shade(ID3DXMesh* mesh)
    {
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        const D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 1.0f, 10.0f);
        m_pDevice->SetTransform(D3DTS_WORLD, &world);
        m_pDevice->SetTransform(D3DTS_VIEW, &view);
        m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        const D3DXVECTOR3 direction = Normalized(D3DXVECTOR3(1, -1, 1));
        light.Direction = direction;
        m_pDevice->SetLight(0, &light);
        m_pDevice->LightEnable(0, TRUE);
        D3DMATERIAL9 material{};
        material.Diffuse = {1, 1, 1, 1};
        m_pDevice->SetMaterial(&material);
        m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        // Blue marks the background: the lit sphere is grey.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
        m_pDevice->BeginScene();
        EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
        m_pDevice->EndScene();
        const std::vector<D3DCOLOR> pixels = ReadBack();
        std::vector<int> green(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            green[i] = (pixels[i] & 0xFFFFFF) == 0x0000FF ? -1 : static_cast<int>((pixels[i] >> 8) & 0xFF);
        return green;
    }

    // The largest step between horizontal or vertical neighbours in the lit part, away
    // from the silhouette (where the surface turns edge-on, smooth shading is steep too).
    static int LargestStep(const std::vector<int>& green, int& litPixels)
    {
        const int size = static_cast<int>(kSize);
        auto inside = [&](int x, int y) {
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= size || v >= size || green[v * size + u] < 0)
                        return false;
                }
            }
            return true;
        };
        int largest = 0;
        litPixels = 0;
        for (int y = 0; y + 1 < size; ++y) {
            for (int x = 0; x + 1 < size; ++x) {
                const int here = green[y * size + x];
                const int right = green[y * size + x + 1];
                const int below = green[(y + 1) * size + x];
                // The terminator is an edge of its own: lit pixels only.
                if (here < 24 || right < 24 || below < 24 || !inside(x, y))
                    continue;
                ++litPixels;
                largest = std::max({largest, std::abs(here - right), std::abs(here - below)});
            }
        }
        return largest;
    }
};

TEST_F(MeshShadingTest, SmoothSphereShadesSmoothlyWhereTheFacetedOneShowsItsFaces)
{
    const CBuilt smooth = Build(Sphere(10, 16, 1));
    const CBuilt faceted = Build(Sphere(10, 16, 0));
    ASSERT_NE(smooth.pMesh, nullptr);
    ASSERT_NE(faceted.pMesh, nullptr);
    EXPECT_EQ(smooth.vertices.size(), 2u + 9u * 16u);
    EXPECT_EQ(faceted.vertices.size(), smooth.pMesh->GetNumFaces() * 3u);

    int smoothLit = 0, facetedLit = 0;
    const int smoothStep = LargestStep(Shade(smooth.pMesh), smoothLit);
    const int facetedStep = LargestStep(Shade(faceted.pMesh), facetedLit);
    // Both light about the same area, two fifths of the view. Neighbours differ by about
    // 10 levels at most on the smooth sphere, by 70 across the faceted one's edges.
    EXPECT_GT(smoothLit, 2000);
    EXPECT_NEAR(facetedLit, smoothLit, smoothLit / 10);
    EXPECT_LE(smoothStep, 16) << "faceted: " << facetedStep;
    EXPECT_GE(facetedStep, 3 * smoothStep) << "smooth: " << smoothStep;
}

// A quad whose left vertices follow Bone01 and right vertices Bone02, loaded into a scene
// with the two bones as mesh nodes of their own, drawn by the scene in clip space.
std::string SkinnedScene()
{
    CMeshSource quad;
    quad.vertices = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    quad.faces = {{0, 1, 2, 1}, {2, 1, 3, 1}};
    quad.skin[0] = {{"Bone01", 1.0f}};
    quad.skin[2] = {{"Bone01", 1.0f}};
    quad.skin[1] = {{"Bone02", 1.0f}};
    quad.skin[3] = {{"Bone02", 1.0f}};
    return SceneFile(quad.MeshTag("QuadMesh") +
                     "<geomobject id=Skin><mesh id=QuadMesh/>"
                     "<material><self-illumination intensity=1/><two-sided value=true/></material></geomobject>"
                     "<geomobject id=Bone01/><geomobject id=Bone02/>");
}

class MeshSkinnedSceneTest : public rendertest::RenderTest {
protected:
    std::vector<std::uint32_t> Draw(CScene& scene)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        Device()->SetTransform(D3DTS_VIEW, &identity);
        Device()->SetTransform(D3DTS_PROJECTION, &identity);
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Device()->BeginScene();
        scene.Render(0);
        Device()->EndScene();
        return ReadBackBuffer();
    }
};

TEST_F(MeshSkinnedSceneTest, MovingABoneMovesTheVerticesItWeights)
{
    ASSERT_TRUE(CreateDirect3D());
    CScene scene;
    scene.SetDirect3D(m_pD3D);
    ::testing::internal::CaptureStdout();
    const bool loaded = scene.Load(scenetest::WriteSceneFile("skinned.tkml", SkinnedScene()).c_str());
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_NE(output.find("4 skinned vertices, 2 bones...\n"), std::string::npos) << output;
    auto* skin = dynamic_cast<CMeshNode*>(scene.GetRootNode()->FindByName("Skin", nullptr));
    CSceneNode* bone = scene.GetRootNode()->FindByName("Bone02", nullptr);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(bone, nullptr);
    ASSERT_NE(skin->GetMesh(), nullptr);
    ASSERT_EQ(skin->GetBoneCount(), 2u);
    EXPECT_EQ(skin->GetBone(1), bone);

    // At rest the quad covers x 16..47 and y 12..35 of the 64 × 48 view.
    auto pixels = Draw(scene);
    EXPECT_EQ(At(pixels, 44, 30), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, 44, 4), 0u);
    EXPECT_EQ(At(pixels, 20, 30), 0xFFFFFFu);

    // Bone02 rises by half the view's height in clip space: 12 pixels.
    bone->m_currentTransform.m_vTranslation = D3DXVECTOR3(0, 0.5f, 0);
    bone->UpdateTransform();
    pixels = Draw(scene);
    EXPECT_EQ(At(pixels, 44, 4), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, 44, 30), 0u);
    // Bone01's side stays where it was.
    EXPECT_EQ(At(pixels, 20, 30), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, 20, 8), 0u);
}

} // namespace
} // namespace meshtest
