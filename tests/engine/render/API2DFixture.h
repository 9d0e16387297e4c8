// A CDirect3D::API2D on a real device with a back buffer of the test's size, frames drawn
// between Begin and End, the back buffer read back, and DejaVu Sans for text.
#pragma once

#include "RenderFixture.h"

#include "engine/render/API2D.h"
#include "engine/render/Font.h"
#include "engine/render/StateStack.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rendertest {

inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A small picture: 0xRRGGBB values, rows from the top.
struct CPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    int Channel(int x, int y, int shift) const { return static_cast<int>((At(x, y) >> shift) & 0xFF); }
    // Pixels other than `background` inside [x0, x1) x [y0, y1).
    int CountNot(std::uint32_t background, int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                count += At(x, y) != background;
        return count;
    }
    int CountNot(std::uint32_t background) const { return CountNot(background, 0, 0, width, height); }
};

class API2DTest : public RenderTest {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        RenderTest::SetUp();
        CSmartStack::s_bTrace = false;
    }

    void TearDown() override
    {
        if (m_pAPI) {
            EXPECT_EQ(m_pAPI->Release(), 0);
        }
        m_pAPI = nullptr;
        CSmartStack::s_bTrace = true;
        RenderTest::TearDown();
    }

    // The device (back buffer width x height) and the interface on it; the faults
    // installed at this point apply to both.
    bool CreateAPI(const D3D9TestFaults* pFaults = nullptr, int width = kWidth, int height = kHeight)
    {
        D3D9SetTestFaults(pFaults);
        m_pD3D = NewDirect3D();
        m_pD3D->m_pp.BackBufferWidth = static_cast<UINT>(width);
        m_pD3D->m_pp.BackBufferHeight = static_cast<UINT>(height);
        try {
            m_pD3D->Create(m_hView, 0);
            m_pAPI = new CDirect3D::API2D;
            m_pAPI->SetDirect3D(m_pD3D);
        } catch (const qex::CErrorData& error) {
            ADD_FAILURE() << error.m_strMessage.c_str();
            return false;
        }
        return true;
    }

    // Clears colour and depth, opens the scene and the 2D run.
    void BeginFrame(D3DCOLOR background = 0xFF000000, float depth = 1.0f)
    {
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, depth, 0);
        Device()->BeginScene();
        m_pAPI->Begin();
    }

    // Ends the 2D run and the scene, puts the stacks' base values back on the device,
    // and reads the back buffer.
    CPicture EndFrame()
    {
        m_pAPI->End();
        FlushStacks();
        Device()->EndScene();
        CPicture picture;
        picture.width = static_cast<int>(m_pD3D->m_pp.BackBufferWidth);
        picture.height = static_cast<int>(m_pD3D->m_pp.BackBufferHeight);
        picture.pixels = ReadBackBuffer();
        return picture;
    }

    void FlushStacks()
    {
        m_pD3D->m_renderStates.Flush();
        for (int n = 0; n < CDirect3D::STAGE_COUNT; ++n) {
            m_pD3D->m_tss[n].Flush();
            m_pD3D->m_samplers[n].Flush();
        }
    }

    std::size_t PendingCount()
    {
        std::size_t count = m_pD3D->m_renderStates.GetPending().GetCount();
        for (int n = 0; n < CDirect3D::STAGE_COUNT; ++n)
            count += m_pD3D->m_tss[n].GetPending().GetCount() + m_pD3D->m_samplers[n].GetPending().GetCount();
        return count;
    }

    // A font of DejaVu Sans at a pixel size, or a failure.
    static void OpenFont(CFont& font, int pixelSize)
    {
        try {
            font.LoadFile(kFontPath, pixelSize);
        } catch (const qex::CErrorData& error) {
            ADD_FAILURE() << error.m_strMessage.c_str();
        }
    }

    CDirect3D::API2D* m_pAPI = nullptr;
};

} // namespace rendertest
