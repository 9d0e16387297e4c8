// Scenes drawn on the real device and read back: lit meshes, ambient light, two-sided and
// mirrored drawing, the transparent pass, material textures and skinned meshes.
#include "MeshMarkup.h"
#include "SceneDeviceFixture.h"

#include "engine/render/Texture.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/NameSpace.h"

#include <cmath>

namespace scenetest {
namespace {

using rendertest::ColorNear;

// A directional light shining along +y (from the camera at -y towards the scene): (0, 0, -1)
// turned 90° about x.
const char SUN[] =
    "<light id=Sun type=direct r=1 g=1 b=1 intensity=1><transformation><matrix id=node-tm>"
    "<rotation x=0.70710678 y=0 z=0 w=0.70710678/></matrix></transformation></light>";

std::string SceneWith(const std::string& children)
{
    return "<tkml><scene id=Root><children>" + children + "</children></scene></tkml>";
}

class ScenePixelTest : public SceneDeviceTest {
protected:
    static constexpr int kCx = kViewWidth / 2;
    static constexpr int kCy = kViewHeight / 2;

    DWORD CullMode()
    {
        DWORD value = 0;
        Device()->GetRenderState(D3DRS_CULLMODE, &value);
        return value;
    }
};

TEST_F(ScenePixelTest, LitMeshDrawnByTheScene)
{
    LoadScene("lit.tkml", SceneWith(std::string(SUN) +
                                    "<geomobject id=Square><mesh id=SquareMesh/>"
                                    "<material><diffuse r=1 g=0.5 b=0/></material></geomobject>"));
    ASSERT_EQ(m_scene->GetLights().size(), 1u);
    BOOL enabled = FALSE;
    EXPECT_EQ(Device()->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    Attach("Square", MakeSquare(3));
    const auto pixels = DrawFrame();
    // Full diffuse light on a surface facing it: the material's diffuse colour.
    EXPECT_TRUE(ColorNear(At(pixels, kCx, kCy), 0xFF7F00, 3));
    EXPECT_EQ(At(pixels, 0, 0), kClearColor);

    // Turned 60° away from the light, the square gets cos 60° of it.
    CSceneNode* square = m_scene->GetRootNode()->FindByName("Square", nullptr);
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&square->m_currentTransform.m_qRotation, &z, static_cast<float>(M_PI / 3));
    square->UpdateTransform();
    EXPECT_TRUE(ColorNear(At(DrawFrame(), kCx, kCy), 0x7F3F00, 3));
}

TEST_F(ScenePixelTest, MeshBuiltFromItsDataIsLitByTheScene)
{
    // A square in y = 0 written as the files write faces: clockwise seen from the front
    // (-y), so that the build's reversed corners face the camera under the disk's culling.
    meshtest::CMeshSource square;
    square.vertices = {{-3, 0, 3}, {3, 0, 3}, {-3, 0, -3}, {3, 0, -3}};
    square.faces = {{1, 2, 0, 1}, {3, 2, 1, 1}};
    LoadScene("built.tkml", SceneWith(square.MeshTag("Square") + SUN +
                                      "<geomobject id=Shown><mesh id=square/>"
                                      "<material><diffuse r=0 g=0.5 b=1/></material></geomobject>"));
    auto* node = dynamic_cast<CMeshNode*>(m_scene->GetRootNode()->FindByName("Shown", nullptr));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMesh(), nullptr);
    EXPECT_EQ(node->GetMesh()->GetNumFaces(), 2u);
    const auto pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, kCx, kCy), 0x007FFF, 3));
    EXPECT_TRUE(ColorNear(At(pixels, kCx - 10, kCy - 10), 0x007FFF, 3));
    EXPECT_EQ(At(pixels, kCx - 14, kCy - 14), kClearColor);
}

TEST_F(ScenePixelTest, AmbientLightColourReachesThePixels)
{
    LoadScene("ambient.tkml", SceneWith("<light id=Sky type=ambient r=0 g=1 b=0.5 intensity=0.5/>"
                                        "<geomobject id=Square><mesh id=M/>"
                                        "<material><ambient r=1 g=1 b=1/></material></geomobject>"));
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF007F3Fu);
    Attach("Square", MakeSquare(3));
    EXPECT_TRUE(ColorNear(At(DrawFrame(), kCx, kCy), 0x007F3F, 2));
}

TEST_F(ScenePixelTest, AnimatedLightFollowsItsColourTrack)
{
    LoadScene("animated.tkml",
              "<tkml><animation first-frame=0 last-frame=100 frame-rate=30 tick-rate=160/>" +
                  SceneWith("<light id=Sky type=ambient r=0 g=0 b=0 intensity=1><animation>"
                            "<color r=0 g=0 b=1 tick=0/><color r=1 g=0 b=0 tick=4800/></animation></light>"
                            "<geomobject id=Square><mesh id=M/><material><ambient r=1 g=1 b=1/></material>"
                            "</geomobject>")
                      .substr(6));
    Attach("Square", MakeSquare(3));
    EXPECT_TRUE(ColorNear(At(DrawFrame(0), kCx, kCy), 0x0000FF, 2));
    EXPECT_TRUE(ColorNear(At(DrawFrame(500), kCx, kCy), 0x7F007F, 2));
    EXPECT_TRUE(ColorNear(At(DrawFrame(1000), kCx, kCy), 0xFF0000, 2));
}

TEST_F(ScenePixelTest, TwoSidedMaterialDrawsBothFacesAndRestoresCulling)
{
    LoadScene("sides.tkml", SceneWith("<light id=Sky type=ambient r=1 g=1 b=1 intensity=1/>"
                                      "<geomobject id=Both><mesh id=A/><material><ambient r=0 g=1 b=0/>"
                                      "<two-sided value=true/></material></geomobject>"
                                      "<geomobject id=One><mesh id=B/><material><ambient r=0 g=0 b=1/>"
                                      "</material></geomobject>"));
    // Both squares are wound clockwise on screen: the disk's culling drops them.
    Attach("Both", MakeSquare(1, true));
    CMeshNode* one = Attach("One", MakeSquare(1, true));
    one->m_currentTransform.m_vTranslation = D3DXVECTOR3(2.5f, 0, 0);
    one->UpdateTransform();
    const auto pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, kCx, kCy), 0x00FF00, 2));
    const int right = kCx + static_cast<int>(2.5f / 5.7735f * kCy);
    EXPECT_EQ(At(pixels, right, kCy), kClearColor);
    // The cull mode is back to the base once the pops are flushed.
    EXPECT_EQ(CullMode(), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(m_pD3D->m_renderStates.GetLevelCount(), 1u);
}

TEST_F(ScenePixelTest, MirroredNodeDrawsWithCounterClockwiseCulling)
{
    LoadScene("mirror.tkml",
              SceneWith("<light id=Sky type=ambient r=1 g=1 b=1 intensity=1/>"
                        "<geomobject id=Mirrored><mesh id=A/><material><ambient r=1 g=0 b=0/></material>"
                        "<transformation><matrix id=node-tm><scale type=factor x=-1 y=1 z=1/></matrix>"
                        "</transformation></geomobject>"
                        "<geomobject id=Plain><mesh id=B/><material><ambient r=0 g=0 b=1/></material>"
                        "<transformation><matrix id=node-tm><translation x=3 y=0 z=0/></matrix></transformation>"
                        "</geomobject>"));
    // The first square is counter-clockwise on screen in its own frame; its mirror image
    // is clockwise, and the mirrored node's counter-clockwise culling keeps it. The plain
    // clockwise square is culled.
    CMeshNode* mirrored = Attach("Mirrored", MakeSquare(1, false));
    Attach("Plain", MakeSquare(1, true));
    EXPECT_EQ(mirrored->m_bMirrored, 1);
    const auto pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, kCx, kCy), 0xFF0000, 2));
    const int right = kCx + static_cast<int>(3.0f / 5.7735f * kCy);
    EXPECT_EQ(At(pixels, right, kCy), kClearColor);
    EXPECT_EQ(CullMode(), static_cast<DWORD>(D3DCULL_CW));
}

TEST_F(ScenePixelTest, TransparentPassDrawsTheChannelSixEntries)
{
    LoadScene("passes.tkml", SceneWith("<light id=Sky type=ambient r=1 g=1 b=1 intensity=1/>"
                                       "<geomobject id=Two><mesh id=A/>"
                                       "<material><ambient r=1 g=0 b=0/></material>"
                                       "<material><ambient r=0 g=0 b=1/></material></geomobject>"));
    CMeshNode* node = Attach("Two", nullptr);
    // Left half attribute 0, right half attribute 1.
    const std::vector<LitVertex> v = {{-2, 0, 1, 0, -1, 0}, {0, 0, 1, 0, -1, 0}, {-2, 0, -1, 0, -1, 0},
                                      {0, 0, -1, 0, -1, 0}, {2, 0, 1, 0, -1, 0}, {2, 0, -1, 0, -1, 0}};
    ID3DXMesh* mesh = MakeMesh(v, {0, 2, 1, 1, 2, 3, 1, 3, 4, 4, 3, 5}, {0, 0, 1, 1});
    node->SetMesh(mesh);
    mesh->Release();
    const int left = kCx - 8, right = kCx + 8;

    auto pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, left, kCy), 0xFF0000, 2));
    EXPECT_TRUE(ColorNear(At(pixels, right, kCy), 0x0000FF, 2));

    // The second entry moves to the transparent pass: still drawn (alpha 1 passes the
    // test), now with blending, and the opaque pass no longer draws it.
    node->m_materials[1].bChannel6 = 1;
    node->m_materials[1].material.Diffuse.a = 1;
    pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, right, kCy), 0x0000FF, 2));
    // An alpha below the reference (111 / 255) fails the alpha test.
    node->m_materials[1].material.Diffuse.a = 0.3f;
    pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, left, kCy), 0xFF0000, 2));
    EXPECT_EQ(At(pixels, right, kCy), kClearColor);
    // The pass's states are undone once flushed.
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 0u);
}

TEST_F(ScenePixelTest, MaterialTexturesFillTheNodesSlots)
{
    WriteSolidPng("gfx/red.png", 0xFF0000);
    WriteSolidPng("gfx/green.png", 0x00FF00);
    WriteSolidPng("gfx/blue.png", 0x0000FF);
    // Beside the mounted folder, not in it.
    const auto outside = d3dx9test::WritePng(d3dx9test::Picture{4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF)}, false);
    std::ofstream(m_root / "outside.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(outside.data()), static_cast<std::streamsize>(outside.size()));
    LoadScene("gfx/textured.tkml",
              SceneWith("<geomobject id=Square><mesh id=A/>"
                        "<material><self-illumination intensity=1/><texture channel=1 filename=\"/gfx/red.png\"/></material>"
                        "<material><texture channel=1 filename=\"/gfx/green.png\"/>"
                        "<texture channel=9 filename=\"/gfx/blue.png\"/><texture channel=6 filename=\"/gfx/blue.png\"/>"
                        "<texture channel=2 filename=\"/gfx/../../outside.png\"/>"
                        "<texture channel=3 filename=\"/gfx/missing.png\"/></material></geomobject>"));
    CMeshNode* node = Attach("Square", MakeSquare(3));
    ASSERT_EQ(node->m_materials.size(), 2u);
    // The slots belong to the node: the later channel-1 texture replaced the earlier one.
    ASSERT_NE(node->GetTexture(1), nullptr);
    EXPECT_STREQ(node->GetTexture(1)->GetPath().c_str(), "/gfx/green.png");
    EXPECT_NE(node->GetTexture(6), nullptr);
    EXPECT_EQ(node->m_materials[1].bChannel6, 1);
    // A name that climbs out of the mount, and a missing file, leave their slots empty.
    EXPECT_EQ(node->GetTexture(2), nullptr);
    EXPECT_EQ(node->GetTexture(3), nullptr);
    EXPECT_EQ(g_textureCache.Find("/gfx/red.png"), nullptr);

    // The opaque entry draws with the channel-1 texture under its white glow.
    EXPECT_TRUE(ColorNear(At(DrawFrame(), kCx, kCy), 0x00FF00, 2));
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    Device()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(ScenePixelTest, SceneWithoutSkyBoxesLeavesTheCameraAlone)
{
    LookFrom(D3DXVECTOR3(1, -10, 2), D3DXVECTOR3(0, 0, 0));
    DrawFrame();
    D3DMATRIX view{};
    Device()->GetTransform(D3DTS_VIEW, &view);
    EXPECT_TRUE(MatrixNear(D3DXMATRIX(view), m_camera->m_mView, 0));
    EXPECT_EQ(m_camera->GetEye(), D3DXVECTOR3(1, -10, 2));
}

TEST_F(ScenePixelTest, MeshesComeFromTheCacheByNameSpaceAndId)
{
    auto ns = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace("/file"));
    auto other = qex::CRefPtr<CNameSpace>::Adopt(new CNameSpace("/file"));
    ID3DXMesh* square = MakeSquare(1);
    AddCachedMesh(square, ns.Get(), "Square");
    square->Release();
    struct Case {
        CNameSpace* nameSpace;
        const char* id;
        bool found;
    };
    const Case cases[] = {{ns.Get(), "Square", true}, {other.Get(), "Square", false}, {ns.Get(), "square", false},
                          {nullptr, "Square", false}};
    for (const Case& c : cases) {
        auto node = qex::CRefPtr<CMeshNode>::Adopt(new CMeshNode);
        node->SetScene(m_scene.get());
        node->SetNameSpace(c.nameSpace);
        node->m_strMeshName = c.id;
        node->Prepare();
        EXPECT_EQ(node->GetMesh() == square, c.found) << c.id;
        EXPECT_TRUE(node->m_bPrepared);
    }
    // A found mesh replaces one the node held.
    auto node = qex::CRefPtr<CMeshNode>::Adopt(new CMeshNode);
    ID3DXMesh* own = MakeSquare(2);
    node->SetMesh(own);
    own->Release();
    node->SetNameSpace(ns.Get());
    node->m_strMeshName = "Square";
    node->Prepare();
    EXPECT_EQ(node->GetMesh(), square);
    EXPECT_EQ(GetCachedMeshCount(), 1u);
}

// ---- Skinning ------------------------------------------------------------------------

// Position, three blend weights, four bone-index bytes, normal.
struct SkinVertex {
    float x, y, z;
    float w0, w1, w2;
    std::uint8_t bones[4];
    float nx, ny, nz;
};
static_assert(sizeof(SkinVertex) == 40);

TEST_F(ScenePixelTest, SkinnedVerticesFollowTheirBones)
{
    LoadScene("skin.tkml", SceneWith("<light id=Sky type=ambient r=1 g=1 b=1 intensity=1/>"
                                     "<geomobject id=Skin><mesh id=A/><material><ambient r=1 g=1 b=0/></material>"
                                     "</geomobject><geomobject id=Still/><geomobject id=Arm/>"));
    const DWORD fvf = D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_SYSTEMMEM, fvf, Device(), &mesh), D3D_OK);
    // The left edge belongs to bone 0 ("Still"), the right edge to bone 1 ("Arm").
    const SkinVertex vertices[4] = {
        {-1, 0, 1, 1, 0, 0, {0, 0, 0, 0}, 0, -1, 0}, {1, 0, 1, 0, 1, 0, {0, 1, 0, 0}, 0, -1, 0},
        {-1, 0, -1, 1, 0, 0, {0, 0, 0, 0}, 0, -1, 0}, {1, 0, -1, 0, 1, 0, {0, 1, 0, 0}, 0, -1, 0}};
    const std::uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::memcpy(data, vertices, sizeof vertices);
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    std::memcpy(data, indices, sizeof indices);
    mesh->UnlockIndexBuffer();
    CMeshNode* skin = Attach("Skin", mesh);
    skin->AddBone("Still");
    skin->AddBone("Arm");
    skin->AddBone("Nobody");
    skin->ResolveBones();
    ASSERT_NE(skin->GetBone(0), nullptr);
    EXPECT_STREQ(skin->GetBone(1)->m_strName.c_str(), "Arm");
    EXPECT_EQ(skin->GetBone(2), nullptr);

    const int pixelsPerUnit = static_cast<int>(kCy / 5.7735f);
    auto pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, kCx, kCy), 0xFFFF00, 2));
    EXPECT_EQ(At(pixels, kCx + 2 * pixelsPerUnit, kCy), kClearColor);

    // Moving the arm stretches the square's right edge out to x = 3.
    CSceneNode* arm = skin->GetBone(1);
    arm->m_currentTransform.m_vTranslation = D3DXVECTOR3(2, 0, 0);
    arm->UpdateTransform();
    pixels = DrawFrame();
    EXPECT_TRUE(ColorNear(At(pixels, kCx + 2 * pixelsPerUnit, kCy), 0xFFFF00, 2));
    EXPECT_TRUE(ColorNear(At(pixels, kCx - pixelsPerUnit / 2, kCy), 0xFFFF00, 2));
    EXPECT_EQ(At(pixels, kCx - 2 * pixelsPerUnit, kCy), kClearColor);
    EXPECT_EQ(Device()->GetSoftwareVertexProcessing(), TRUE);  // REF processes in software only
    EXPECT_EQ(RenderState(D3DRS_VERTEXBLEND), 0u);
    EXPECT_EQ(RenderState(D3DRS_INDEXEDVERTEXBLENDENABLE), 0u);

    // A bone whose node is gone leaves its vertices with the mesh's own matrix.
    CSceneNode* root = m_scene->GetRootNode();
    ASSERT_TRUE(root->RemoveChild(arm));
    EXPECT_EQ(skin->GetBone(1), nullptr);
    pixels = DrawFrame();
    EXPECT_EQ(At(pixels, kCx + 2 * pixelsPerUnit, kCy), kClearColor);
    EXPECT_TRUE(ColorNear(At(pixels, kCx, kCy), 0xFFFF00, 2));
}

} // namespace
} // namespace scenetest
