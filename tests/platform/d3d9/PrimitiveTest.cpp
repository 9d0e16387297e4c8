// The client-memory draws the 2D interface makes: line lists, triangle fans and strips of
// pre-transformed vertices with a colour (FVF 0x44) and with an A8 texture's coordinates
// (FVF 0x144).
#include "DeviceFixture.h"

#include <cmath>

namespace d3d9test {
namespace {

using PrimitiveTest = DeviceTest;

TEST_F(PrimitiveTest, LineListsDrawEachLineFromItsFirstPixelUpToItsLast)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Two lines in one call: across row 5 and down column 40.
    const ColorVertex lines[4] = {
        {4, 5, 0, 1, 0xFFFFFFFF}, {20, 5, 0, 1, 0xFFFFFFFF}, {40, 10, 0, 1, 0xFFFF0000}, {40, 30, 0, 1, 0xFFFF0000}};
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, 2, lines, sizeof(ColorVertex)), D3D_OK);
    m_pDevice->EndScene();
    const auto back = ReadBack();
    for (UINT x = 4; x < 20; ++x)
        EXPECT_EQ(Pixel(back, x, 5), 0xFFFFFFu) << x;
    EXPECT_EQ(Pixel(back, 20, 5), 0u) << "the last pixel of a line is left out";
    EXPECT_EQ(Pixel(back, 10, 4), 0u);
    EXPECT_EQ(Pixel(back, 10, 6), 0u);
    for (UINT y = 10; y < 30; ++y)
        EXPECT_EQ(Pixel(back, 40, y), 0xFF0000u) << y;
    EXPECT_EQ(Pixel(back, 40, 30), 0u);
}

TEST_F(PrimitiveTest, FansAndStripsWithAnAlphaTextureShapeTheVertexColour)
{
    // An A8 ramp 8 texels wide: alpha 0, 32, ..., 224 from left to right.
    IDirect3DTexture9* ramp = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(8, 1, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &ramp, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(ramp->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int i = 0; i < 8; ++i)
        static_cast<std::uint8_t*>(lr.pBits)[i] = static_cast<std::uint8_t>(32 * i);
    ramp->UnlockRect(0);

    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Colour from the vertices, alpha from texture x vertices: what the 2D states do.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    // A hexagon fan, untextured, clockwise on the screen.
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ColorVertex hexagon[6];
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 1.0471976f;
        hexagon[i] = {48 + 12 * std::cos(a), 24 + 12 * std::sin(a), 0, 1, 0xFF00FF00};
    }
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, hexagon, sizeof(ColorVertex)), D3D_OK);

    // The ramp across an 8-pixel strip and an 8-pixel fan, one texel per pixel.
    m_pDevice->SetTexture(0, ramp);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const TexVertex strip[4] = {{-0.5f, 2.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {-0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                {7.5f, 2.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {7.5f, 0.5f, 0, 1, 0xFFFFFFFF, 1, 0}};
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(TexVertex)), D3D_OK);
    const TexVertex fan[4] = {{-0.5f, 10.5f, 0, 1, 0xFF0000FF, 0, 1}, {-0.5f, 8.5f, 0, 1, 0xFF0000FF, 0, 0},
                              {7.5f, 8.5f, 0, 1, 0xFF0000FF, 1, 0}, {7.5f, 10.5f, 0, 1, 0xFF0000FF, 1, 1}};
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(TexVertex)), D3D_OK);
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->EndScene();
    const auto back = ReadBack();

    EXPECT_EQ(Pixel(back, 48, 24), 0x00FF00u);
    EXPECT_EQ(Pixel(back, 58, 24), 0x00FF00u);
    EXPECT_EQ(Pixel(back, 48, 14), 0x00FF00u);
    EXPECT_EQ(Pixel(back, 48, 10), 0u);
    for (UINT x = 0; x < 8; ++x) {
        ExpectColorNear(Pixel(back, x, 1), 0x010101u * (32 * x), 1);
        ExpectColorNear(Pixel(back, x, 9), 32 * x, 1);
    }
    ramp->Release();
}

} // namespace
} // namespace d3d9test
