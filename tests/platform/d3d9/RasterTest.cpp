// Pre-transformed drawing on the real device: clears, coverage, gouraud colours, culling.
#include "DeviceFixture.h"

namespace d3d9test {
namespace {

using RasterTest = DeviceTest;

TEST_F(RasterTest, ClearFillsTheViewportWithTheColour)
{
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0x336699u);
    EXPECT_EQ(Pixel(pixels, kWidth - 1, kHeight - 1), 0x336699u);

    // A smaller viewport limits the clear; rectangles are clipped to it.
    const D3DVIEWPORT9 vp{8, 4, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(m_pDevice->SetViewport(&vp), D3D_OK);
    const D3DRECT rect{0, 0, 10, 10};
    ASSERT_EQ(m_pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    const auto after = ReadBack();
    EXPECT_EQ(Pixel(after, 8, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(after, 9, 9), 0xFF0000u);
    EXPECT_EQ(Pixel(after, 7, 4), 0x336699u);
    EXPECT_EQ(Pixel(after, 10, 4), 0x336699u);
    EXPECT_EQ(Pixel(after, 8, 3), 0x336699u);
}

TEST_F(RasterTest, RectangleFromCornerToCornerPlusOneCoversExactlyItsPixels)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    // Pixels 10..10 (one pixel) and 20..24 × 30..32, as the 2D interface draws them.
    DrawRect(10, 10, 11, 11, 0xFFFFFFFF);
    DrawRect(20, 30, 25, 33, 0xFF00FF00);
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    const auto pixels = ReadBack();
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            D3DCOLOR expected = 0;
            if (x == 10 && y == 10)
                expected = 0xFFFFFF;
            else if (x >= 20 && x <= 24 && y >= 30 && y <= 32)
                expected = 0x00FF00;
            ASSERT_EQ(Pixel(pixels, x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST_F(RasterTest, GouraudQuadInterpolatesItsVertexColoursAtPixelCentres)
{
    // Corners at (0,0) red, (W,0) green, (0,H) blue, (W,H) white. Pixel centres are at
    // integer coordinates, so pixel (0,0) is exactly red and pixel x of the top row
    // (on the edge from red to green) is lerp(red, green, x / W).
    const auto w = static_cast<float>(kWidth);
    const auto h = static_cast<float>(kHeight);
    const ColorVertex v[4] = {{0, h, 0, 1, 0xFF0000FF}, {0, 0, 0, 1, 0xFFFF0000}, {w, h, 0, 1, 0xFFFFFFFF}, {w, 0, 0, 1, 0xFF00FF00}};
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)), D3D_OK);
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0xFF0000u);
    for (UINT x : {1u, 16u, 31u, kWidth - 1}) {
        const double t = x / w;
        const D3DCOLOR c = Pixel(pixels, x, 0);
        EXPECT_NEAR(Channel(c, 2), 255.0 * (1.0 - t), 1.0) << x;
        EXPECT_NEAR(Channel(c, 1), 255.0 * t, 1.0) << x;
        EXPECT_EQ(Channel(c, 0), 0) << x;
    }
    for (UINT y : {1u, 24u, kHeight - 1}) {
        const double t = y / h;
        const D3DCOLOR c = Pixel(pixels, 0, y);
        EXPECT_NEAR(Channel(c, 2), 255.0 * (1.0 - t), 1.0) << y;
        EXPECT_NEAR(Channel(c, 0), 255.0 * t, 1.0) << y;
    }
}

TEST_F(RasterTest, CullModeFollowsDirect3DsClockwiseFrontFaces)
{
    // On screen (y down): A(10,10) -> B(30,10) -> C(10,30) runs clockwise.
    const ColorVertex clockwise[3] = {{10, 10, 0, 1, 0xFFFFFFFF}, {30, 10, 0, 1, 0xFFFFFFFF}, {10, 30, 0, 1, 0xFFFFFFFF}};
    const ColorVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        DWORD cull;
        bool clockwiseVisible;
        bool counterVisible;
    };
    const Case cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    for (const Case& c : cases) {
        for (int which = 0; which < 2; ++which) {
            m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            m_pDevice->BeginScene();
            m_pDevice->SetRenderState(D3DRS_CULLMODE, c.cull);
            m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, which == 0 ? clockwise : counter, sizeof(ColorVertex));
            m_pDevice->EndScene();
            const bool visible = Pixel(ReadBack(), 14, 14) != 0;
            EXPECT_EQ(visible, which == 0 ? c.clockwiseVisible : c.counterVisible) << "cull " << c.cull << " case " << which;
        }
    }
}

TEST_F(RasterTest, ScissorTestClipsDrawingWhenEnabled)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const RECT scissor{4, 5, 8, 9};
    ASSERT_EQ(m_pDevice->SetScissorRect(&scissor), D3D_OK);
    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    DrawRect(0, 0, kWidth, kHeight, 0xFFFFFFFF);
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 4, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 7, 8), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 8, 8), 0u);
    EXPECT_EQ(Pixel(pixels, 7, 9), 0u);
    EXPECT_EQ(Pixel(pixels, 3, 5), 0u);
}

TEST_F(RasterTest, IndexedDrawsFromClientMemoryUseTheirIndices)
{
    // Vertices 0..3 are unused filler; 4..7 the corners of pixels 2..5 × 1..2.
    std::vector<ColorVertex> v(8, ColorVertex{0, 0, 0, 1, 0xFFFF0000});
    v[4] = {2, 1, 0, 1, 0xFF00FF00};
    v[5] = {6, 1, 0, 1, 0xFF00FF00};
    v[6] = {2, 3, 0, 1, 0xFF00FF00};
    v[7] = {6, 3, 0, 1, 0xFF00FF00};
    const DWORD indices[6] = {4, 5, 6, 6, 5, 7};
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, indices, D3DFMT_INDEX32, v.data(),
                                                sizeof(ColorVertex)),
              D3D_OK);
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 2, 1), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 5, 2), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 6, 2), 0u);
    EXPECT_EQ(Pixel(pixels, 2, 3), 0u);
}

TEST_F(RasterTest, DrawingOutsideASceneOrWithBadArgumentsIsRefused)
{
    const ColorVertex v[3] = {};
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, v, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 8), D3DERR_INVALIDCALL);  // stride below FVF size
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(9), 1, v, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
    const WORD indices[3] = {0, 1, 3};  // 3 is beyond the three vertices declared
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, v, sizeof(ColorVertex)),
              D3DERR_INVALIDCALL);
    m_pDevice->SetFVF(0);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->EndScene(), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
