// A REF device on the real OpenGL renderer, with helpers to draw and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d9/D3D9.h"

namespace d3d9test {

// Pre-transformed vertex with a colour (FVF 0x44).
struct ColorVertex {
    // The members must keep the order and sizes the FVF implies, as the device reads them as raw
    // bytes. Positions are already in pixels, and an rhw of 1 means no perspective.
    float x, y, z, rhw;
    D3DCOLOR color;
};
// ... and one texture coordinate set (FVF 0x144).
struct TexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

// Gives each test a fresh 64 by 48 device with a depth buffer. A test may call CreateDevice again
// for another size; it then draws, and compares what ReadBack returns.
class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 48;

    void SetUp() override { CreateDevice(kWidth, kHeight, true); }
    void TearDown() override { Destroy(); }

    void CreateDevice(UINT width, UINT height, bool depth)
    {
        // Releases the device of an earlier call, so that repeated calls do not leak it.
        Destroy();
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        ASSERT_EQ(m_pD3D->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_pDevice),
                  D3D_OK);
        // Recorded only once creation has succeeded; ReadBack and Pixel take their dimensions from
        // here.
        m_width = width;
        m_height = height;
    }

    void Destroy()
    {
        if (m_pDevice) {
            // A count other than 0 means that a test still holds a reference, so leaks fail the
            // test. The device goes first because it holds a reference to the Direct3D object.
            EXPECT_EQ(m_pDevice->Release(), 0u);
        }
        if (m_pD3D) {
            EXPECT_EQ(m_pD3D->Release(), 0u);
        }
        // Cleared so that another call, such as TearDown after a test's own Destroy, does nothing.
        m_pDevice = nullptr;
        m_pD3D = nullptr;
    }

    // The back buffer as 0xAARRGGBB values, rows from the top.
    std::vector<D3DCOLOR> ReadBack()
    {
        std::vector<D3DCOLOR> pixels;
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        // GetRenderTargetData requires a system memory surface of the same size and format as the
        // render target.
        EXPECT_EQ(m_pDevice->CreateOffscreenPlainSurface(m_width, m_height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                         nullptr),
                  D3D_OK);
        EXPECT_EQ(m_pDevice->GetRenderTargetData(back, copy), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        pixels.resize(static_cast<std::size_t>(m_width) * m_height);
        for (UINT y = 0; y < m_height; ++y) {
            // Rows are stepped by the pitch, which may exceed the 4 * width bytes of pixels.
            const auto* row = reinterpret_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
            for (UINT x = 0; x < m_width; ++x) {
                D3DCOLOR c;
                std::memcpy(&c, row + x * 4, 4);
                pixels[static_cast<std::size_t>(y) * m_width + x] = c;
            }
        }
        copy->UnlockRect();
        // Both surfaces must be released here, or the count check in Destroy could fail.
        copy->Release();
        back->Release();
        return pixels;
    }

    D3DCOLOR Pixel(const std::vector<D3DCOLOR>& pixels, UINT x, UINT y) const
    {
        // The top byte of an X8R8G8B8 pixel is undefined, so it is masked off before comparing.
        return pixels[static_cast<std::size_t>(y) * m_width + x] & 0x00FFFFFFu;
    }

    // A rectangle covering pixels x0..x1-1, y0..y1-1 with Direct3D 9's pixel centres.
    void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color)
    {
        // Strip order is bottom left, top left, bottom right, top right, which makes the first
        // triangle clockwise and so keeps it under the default culling. With x0 = 10 and x1 = 20,
        // columns 10 to 19 are filled.
        const ColorVertex v[4] = {{x0, y1, 0, 1, color}, {x0, y0, 0, 1, color}, {x1, y1, 0, 1, color}, {x1, y0, 0, 1, color}};
        m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)), D3D_OK);
    }

    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    UINT m_width = 0;
    UINT m_height = 0;
};

// Channel c (0 blue, 1 green, 2 red) of an 0xRRGGBB value.
inline int Channel(D3DCOLOR c, int channel) { return static_cast<int>((c >> (8 * channel)) & 0xFF); }

inline void ExpectColorNear(D3DCOLOR actual, D3DCOLOR expected, int tolerance)
{
    // Compares channel by channel and ignores alpha: 0x010000 and 0x00FFFF differ by 1 as numbers
    // but are far apart as colours.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(Channel(actual, ch), Channel(expected, ch), tolerance)
            << std::hex << "actual 0x" << actual << " expected 0x" << expected;
}

}  // namespace d3d9test
