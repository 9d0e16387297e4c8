// The emulated fixed-function pipeline on the real device: blending, depth, alpha test,
// texture stages, lighting and vertex blending, checked against their formulas.
#include <cmath>

#include "DeviceFixture.h"
#include "d3d9/Device.h"

namespace d3d9test {
namespace {

using PipelineTest = DeviceTest;

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX Translation(float x, float y, float z)
{
    D3DMATRIX m = Identity();
    // Direct3D multiplies row vectors from the left, so the translation belongs in the fourth row
    // and not in the fourth column.
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// The first pass computes src * dst + dst, which is dst * (1 + src), the second dst - src * dst,
// which is dst * (1 - src). For red, 64 rises to 64 * (1 + 64 / 255), about 80, and then falls to
// 80 * (1 - 128 / 255), about 40.
TEST_F(PipelineTest, DestColorBlendsScaleThePictureAsTheGradingQuadsExpect)
{
    const D3DCOLOR base = 0xFF404080;
    const D3DCOLOR a = 0xFF408000;
    const D3DCOLOR b = 0xFF800040;
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, base, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawRect(0, 0, kWidth, kHeight, a);
    m_pDevice->EndScene();
    const D3DCOLOR lifted = Pixel(ReadBack(), 5, 5);
    // Channels 0 to 2 are blue, green and red; alpha is left out. The tolerance of one step allows
    // for rounding to 8 bits.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(Channel(lifted, ch), std::min(255.0, Channel(base, ch) * (1.0 + Channel(a, ch) / 255.0)), 1.0) << ch;

    m_pDevice->BeginScene();
    // Only the operation changes. The blend factors set before the first pass persist across
    // scenes, and the target still holds the lifted picture that this pass darkens. The expected
    // value starts from the pixel read back, so the rounding of the first pass is not counted
    // twice.
    m_pDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
    DrawRect(0, 0, kWidth, kHeight, b);
    m_pDevice->EndScene();
    const D3DCOLOR lowered = Pixel(ReadBack(), 5, 5);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(Channel(lowered, ch), Channel(lifted, ch) * (1.0 - Channel(b, ch) / 255.0), 1.0) << ch;
}

TEST_F(PipelineTest, SourceAlphaBlendMixesByVertexAlphaWithoutATexture)
{
    // Default stage states take alpha from the texture; with none bound the vertex decides.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawRect(0, 0, 8, 8, 0x40FF0000);
    m_pDevice->EndScene();
    // 0x40 is 64, so a is about 0.251: red becomes 64 and the blue background keeps 191.
    const double a = 0x40 / 255.0;
    ExpectColorNear(Pixel(ReadBack(), 4, 4),
                    D3DCOLOR_XRGB(static_cast<unsigned>(255 * a + 0.5), 0, static_cast<unsigned>(255 * (1 - a) + 0.5)), 1);
}

TEST_F(PipelineTest, DepthTestKeepsTheNearerSurfaceAndHonoursTheWriteMask)
{
    // The vertices are already transformed, so z goes to the depth test as given. The strip runs
    // bottom left, top left, bottom right, top right, which is clockwise on the screen and
    // survives the default culling.
    auto drawAt = [this](float z, D3DCOLOR color) {
        const ColorVertex v[4] = {{0, 16, z, 1, color}, {0, 0, z, 1, color}, {16, 16, z, 1, color}, {16, 0, z, 1, color}};
        m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex));
    };
    // Depth is cleared to the far value 1.0, so the first quad passes the default less-or-equal
    // test.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    drawAt(0.3f, 0xFFFF0000);
    drawAt(0.6f, 0xFF00FF00);  // behind: hidden
    m_pDevice->EndScene();
    // The expected values have no alpha byte, because Pixel compares colour only.
    EXPECT_EQ(Pixel(ReadBack(), 8, 8), 0xFF0000u);

    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    drawAt(0.1f, 0xFF0000FF);  // in front, but leaves the depth at 0.3
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // 0.2 passes against the stored 0.3 but would fail against 0.1, so white appears only if the
    // masked draw left the depth alone.
    drawAt(0.2f, 0xFFFFFFFF);
    m_pDevice->EndScene();
    EXPECT_EQ(Pixel(ReadBack(), 8, 8), 0xFFFFFFu);

    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Far behind the 0.2 now stored, so green shows that the comparison itself is off.
    drawAt(0.9f, 0xFF00FF00);
    m_pDevice->EndScene();
    EXPECT_EQ(Pixel(ReadBack(), 8, 8), 0x00FF00u);
}

TEST_F(PipelineTest, AlphaTestComparesAlphaWithTheReference)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The two alphas lie on either side of the limit: 110 is rejected and leaves the black
    // background, 111 equals the reference and passes.
    m_pDevice->SetRenderState(D3DRS_ALPHAREF, 111);
    m_pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    DrawRect(0, 0, 4, 4, D3DCOLOR_ARGB(110, 255, 255, 255));
    DrawRect(4, 0, 8, 4, D3DCOLOR_ARGB(111, 255, 255, 255));
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 1, 1), 0u);
    EXPECT_EQ(Pixel(pixels, 5, 1), 0xFFFFFFu);
}

TEST_F(PipelineTest, TextureStagesCombineTheirArguments)
{
    struct Case {
        DWORD op, arg1, arg2;
        // Worked out per channel. ADD gives 0x20 + 0x80 = 0xA0 for red; SUBTRACT gives 0x80 - 0x20
        // = 0x60 for red, while blue, 0x20 - 0x80, is clamped to 0; the complement of 0x20 is 0xFF
        // - 0x20 = 0xDF.
        D3DCOLOR expected;
    };
    // Diffuse 0x804020, texture factor 0x204080 (no texture bound).
    const Case cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0x204080},
        {D3DTOP_SELECTARG2, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0x804020},
        {D3DTOP_ADD, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xA080A0},
        {D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x600000},
        {D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xDFBF7F},
        {D3DTOP_MODULATE2X, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0x202020},  // each 2 * 0x20 * 0x80 / 255
    };
    m_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF204080);
    for (const Case& c : cases) {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        m_pDevice->BeginScene();
        // Only stage 0 is changed. Stage 1 keeps its default of disabled, so the result of stage 0
        // is the final colour. All three states are written for each case, so nothing carries over
        // from the one before.
        m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        DrawRect(0, 0, 4, 4, 0xFF804020);
        m_pDevice->EndScene();
        ExpectColorNear(Pixel(ReadBack(), 1, 1), c.expected, 1);
    }
}

TEST_F(PipelineTest, ProgramsAreGeneratedOncePerStateCombination)
{
    // ProgramCount belongs to the concrete class and not to the Direct3D interface. The cast holds
    // only as long as the fixture's device is a CDevice.
    auto* device = static_cast<d3d9::CDevice*>(m_pDevice);
    m_pDevice->BeginScene();
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    // Taken as the base instead of assuming 1, so programs made before this draw don't matter. The
    // count is read after a draw because that is when a program is needed.
    const std::size_t afterFirst = device->ProgramCount();
    // States that OpenGL carries (blending, depth, culling) need no new program.
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(device->ProgramCount(), afterFirst);
    // A stage operation or the alpha test is part of the program.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(device->ProgramCount(), afterFirst + 1);
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    // The stage still adds, so this is a third combination and not a return to an earlier one: the
    // program depends on all such states together.
    EXPECT_EQ(device->ProgramCount(), afterFirst + 2);
    // Back to the first combination: the cached program serves again.
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // MODULATE is the default operation of stage 0, in force at the first draw. Blending and
    // culling stay changed, which must not prevent the match.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(device->ProgramCount(), afterFirst + 2);
    m_pDevice->EndScene();
}

// Transformed, lit drawing: identity view and projection put world x, y on the screen.
class LitTest : public DeviceTest {
protected:
    // The member order and the 24 bytes must match D3DFVF_XYZ | D3DFVF_NORMAL, since the device
    // reads this memory by the FVF alone.
    struct LitVertex {
        float x, y, z;
        float nx, ny, nz;
    };

    void SetUp() override
    {
        // The base comes first because the lines after it use m_pDevice.
        DeviceTest::SetUp();
        const D3DMATRIX id = Identity();
        m_pDevice->SetTransform(D3DTS_WORLD, &id);
        m_pDevice->SetTransform(D3DTS_VIEW, &id);
        m_pDevice->SetTransform(D3DTS_PROJECTION, &id);
        // With culling off, the winding of the quads plays no part.
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // A screen-filling quad at depth 0.5 with one normal.
    void DrawLitQuad(float nx, float ny, float nz)
    {
        const LitVertex v[4] = {{-1, -1, 0.5f, nx, ny, nz}, {-1, 1, 0.5f, nx, ny, nz}, {1, -1, 0.5f, nx, ny, nz}, {1, 1, 0.5f, nx, ny, nz}};
        // There is no vertex colour in this format, so lighting takes the diffuse colour from the
        // material, although the default source is the vertex.
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        // A failed ASSERT leaves only this helper; the calling test records the failure and runs
        // on.
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    }
};

TEST_F(LitTest, DirectionalLightFollowsLambertWithMaterialAndGlobalAmbient)
{
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // Only red reflects ambient light, so the global ambient 0x20 shows up in the red channel
    // alone.
    material.Ambient = {1.0f, 0.0f, 0.0f, 1.0f};
    m_pDevice->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.8f, 0.4f, 0.2f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};  // into the screen
    ASSERT_EQ(m_pDevice->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(m_pDevice->LightEnable(0, TRUE), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_AMBIENT, 0x00202020);

    // The normal turned away from the viewer by 0 and by 60 degrees.
    for (float angle : {0.0f, 1.0471976f}) {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_pDevice->BeginScene();
        // The normal has unit length at any angle, so the default of not normalising normals does
        // no harm. At 0 it points straight at the light.
        DrawLitQuad(std::sin(angle), 0.0f, -std::cos(angle));
        m_pDevice->EndScene();
        const double lambert = std::cos(angle);
        const D3DCOLOR c = Pixel(ReadBack(), 20, 20);
        // At 0 degrees red is 32 + 204 = 236. At 60 degrees the cosine is 0.5, which gives 32 +
        // 102 = 134.
        EXPECT_NEAR(Channel(c, 2), std::min(255.0, 0x20 + 0.8 * lambert * 255), 1.5) << angle;
        EXPECT_NEAR(Channel(c, 1), 0.4 * lambert * 255, 1.5) << angle;
        EXPECT_NEAR(Channel(c, 0), 0.2 * lambert * 255, 1.5) << angle;
    }

    // A normal facing away gets only the ambient part; without lights, only ambient too.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    DrawLitQuad(0.0f, 0.0f, 1.0f);
    m_pDevice->EndScene();
    // The dot product is -1 here and counts as 0, not as negative light, so exactly the ambient
    // 0x20 in red is left.
    EXPECT_EQ(Pixel(ReadBack(), 20, 20), 0x200000u);
}

TEST_F(LitTest, PointLightAttenuatesWithDistance)
{
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_pDevice->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Position = {0.0f, 0.0f, -1.5f};  // 2 units in front of the quad's centre
    light.Range = 100.0f;
    // With the constant term at 0 and the linear term at 1 the factor is 1 / distance. The range
    // of 100 lies far beyond the corners and cuts nothing off.
    light.Attenuation0 = 0.0f;
    light.Attenuation1 = 1.0f;  // 1 / distance
    m_pDevice->SetLight(3, &light);
    m_pDevice->LightEnable(3, TRUE);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    DrawLitQuad(0.0f, 0.0f, -1.0f);
    m_pDevice->EndScene();
    // Lighting is per vertex: every corner (±1, ±1, 0.5) is √6 from the light, so
    // attenuation 1/√6 times N·L = 2/√6 gives 1/3 everywhere on the quad.
    const D3DCOLOR c = Pixel(ReadBack(), kWidth / 2, kHeight / 2);
    // A third of 255 is 85. Lighting computed per pixel would give about 127 at the centre, where
    // the distance is 2 and N·L is 1, so this sample tells the two apart; the one near the corner
    // shows that the quad is even.
    EXPECT_NEAR(Channel(c, 1), 255.0 / 3.0, 1.5);
    EXPECT_NEAR(Channel(Pixel(ReadBack(), 2, 2), 1), 255.0 / 3.0, 1.5);
}

TEST_F(LitTest, VertexBlendingMixesIndexedWorldMatricesByWeight)
{
    // The layout must follow the FVF set below: position, three float weights, four index bytes in
    // the place of a fourth weight, then the colour, 32 bytes in all.
    struct BlendVertex {
        float x, y, z;
        float w0, w1, w2;
        BYTE indices[4];
        D3DCOLOR color;
    };
    // The vertices have no normals, so lighting is off and their white colour is drawn as it is.
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_3WEIGHTS);
    const D3DMATRIX right = Translation(0.8f, 0.0f, 0.0f);
    const D3DMATRIX up = Translation(0.0f, 0.8f, 0.0f);
    const D3DMATRIX id = Identity();
    // Slots 5 and 9 lie outside the four that unindexed blending uses, so the indexed pass can
    // succeed only by following the index bytes.
    m_pDevice->SetTransform(D3DTS_WORLDMATRIX(5), &right);
    m_pDevice->SetTransform(D3DTS_WORLDMATRIX(9), &up);
    m_pDevice->SetTransform(D3DTS_WORLDMATRIX(0), &id);
    m_pDevice->SetTransform(D3DTS_WORLDMATRIX(1), &right);  // for the unindexed draw
    m_pDevice->SetTransform(D3DTS_WORLDMATRIX(2), &up);
    m_pDevice->SetTransform(D3DTS_WORLDMATRIX(3), &id);

    // Weights 0.25 on "right" and "up", 0.5 on the identity, the fourth 1 - sum = 0:
    // every vertex moves by (0.2, 0.2), i.e. 6.4 pixels right and 4.8 pixels up.
    auto quad = [](BYTE i0, BYTE i1, BYTE i2) {
        std::vector<BlendVertex> v;
        const float s = 0.1f;
        for (auto [x, y] : {std::pair{-s, -s}, std::pair{-s, s}, std::pair{s, -s}, std::pair{s, s}})
            v.push_back({x, y, 0.5f, 0.25f, 0.25f, 0.5f, {i0, i1, i2, 0}, 0xFFFFFFFF});
        return v;
    };
    m_pDevice->SetFVF(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
    for (bool indexed : {true, false}) {
        m_pDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, indexed);
        // Unindexed blending uses matrices 0..3 whatever the bytes say.
        const auto v = indexed ? quad(5, 9, 0) : quad(77, 78, 79);
        // Slot 0 has a different role in each pass: the identity picked by the third index byte
        // when indexed, the matrix of the first weight when not.
        const D3DMATRIX w0 = indexed ? id : right;
        m_pDevice->SetTransform(D3DTS_WORLDMATRIX(0), &w0);
        // Unindexed, the weights 0.25, 0.25 and 0.5 go to slots 0, 1 and 2, so these must hold
        // right, up and the identity to give the same move as the indexed pass.
        if (!indexed) {
            m_pDevice->SetTransform(D3DTS_WORLDMATRIX(1), &up);
            m_pDevice->SetTransform(D3DTS_WORLDMATRIX(2), &id);
        }
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_pDevice->BeginScene();
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(BlendVertex)), D3D_OK);
        m_pDevice->EndScene();
        const auto pixels = ReadBack();
        // Unmoved the square covers about x 28..34, y 21..25; moved, x 35..41, y 16..21.
        EXPECT_EQ(Pixel(pixels, 38, 19), 0xFFFFFFu) << indexed;
        // This point lies inside the unmoved square but outside the moved one, so black here shows
        // that the whole square moved and was not merely stretched.
        EXPECT_EQ(Pixel(pixels, 30, 23), 0u) << indexed;
    }
}

}  // namespace
}  // namespace d3d9test
