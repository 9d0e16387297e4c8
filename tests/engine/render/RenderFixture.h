// A CDirect3D created on a child window of a real (offscreen) top-level window, with the
// error log the engine reports into and helpers to read the back buffer and the window.
#pragma once

#include "engine/error/ErrorLog.h"
#include "engine/render/Direct3D.h"
#include "engine/render/TextureCache.h"

#include "win32/Win32.h"
#include "d3d9_hooks/D3D9Hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rendertest {

// Gives each test a real device on a child window and reads back what was drawn. SetUp builds only
// the two windows; a test that needs a device calls CreateDirect3D afterwards, and Device,
// RenderState, ReadBackBuffer and At require that it succeeded. ReadWindow reads the top-level
// window instead and needs no such object. TearDown releases the device object before its windows
// go and expects no reference to be left.
inline LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class RenderTest : public ::testing::Test {
protected:
    // The view sits inside its top-level window at this offset, as the disk's does.
    static constexpr int kViewX = 12;
    static constexpr int kViewY = 9;
    static constexpr int kViewWidth = 64;
    static constexpr int kViewHeight = 48;
    // The view covers x 12 to 75 and y 9 to 56 of these 100 by 80 pixels, so a margin stays on all
    // four sides where misplaced output would show.
    static constexpr int kTopWidth = 100;
    static constexpr int kTopHeight = 80;

    // SDL reads this variable when its video part starts, so it must be set before the first
    // window; the 1 replaces a value already in the environment.
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        D3D9SetTestFaults(nullptr);
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = TestWindowProc;
        info.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        info.lpszClassName = "RenderTestWindow";
        // The class is not unregistered in TearDown, so later tests in the process find the name
        // taken. The result is ignored, and the window assertion below catches a class that is
        // really missing.
        RegisterClassExA(&info);
        m_hTop = CreateWindowExA(0, "RenderTestWindow", "render test", WS_POPUP | WS_VISIBLE, 0, 0, kTopWidth,
                                 kTopHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hTop, nullptr);
        m_hView = CreateWindowExA(0, "RenderTestWindow", "", WS_CHILD | WS_VISIBLE, kViewX, kViewY, kViewWidth,
                                  kViewHeight, m_hTop, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hView, nullptr);
    }

    void TearDown() override
    {
        D3D9SetTestFaults(nullptr);
        // The global cache outlives the test, so its link is cut before the object it points to is
        // released.
        g_textureCache.SetDirect3D(nullptr);
        // Null when SetUp failed, when no device was asked for, or when the test released it
        // itself.
        if (m_pD3D) {
            EXPECT_EQ(m_pD3D->Release(), 0);
        }
        m_pD3D = nullptr;
        // Takes the child window with it, so m_hView needs no call of its own.
        DestroyWindow(m_hTop);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // A new CDirect3D with the present parameters the disk sets for its view.
    CDirect3D* NewDirect3D()
    {
        auto* d3d = new CDirect3D;
        RECT client{};
        GetClientRect(m_hView, &client);
        d3d->m_pp.Windowed = TRUE;
        d3d->m_pp.BackBufferWidth = static_cast<UINT>(client.right - client.left);
        d3d->m_pp.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
        d3d->m_pp.EnableAutoDepthStencil = TRUE;
        d3d->m_pp.PresentationInterval = 1;
        return d3d;
    }

    // Creates m_pD3D on the view window; false (with a failure) when creation raised.
    bool CreateDirect3D()
    {
        // Stored before Create, so that TearDown still releases the object when Create throws. An
        // earlier object must be released first, as the pointer is overwritten.
        m_pD3D = NewDirect3D();
        try {
            m_pD3D->Create(m_hView, 0);
        } catch (const qex::CErrorData& error) {
            ADD_FAILURE() << error.m_strMessage.c_str();
            return false;
        }
        return true;
    }

    IDirect3DDevice9* Device() const { return m_pD3D->GetDevice(); }

    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        // A marker no tested state uses, so a failed read cannot pass for a real value.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(Device()->GetRenderState(state, &value), D3D_OK);
        return value;
    }

    // The back buffer as 0xRRGGBB values, rows from the top.
    std::vector<std::uint32_t> ReadBackBuffer()
    {
        const UINT w = m_pD3D->m_pp.BackBufferWidth, h = m_pD3D->m_pp.BackBufferHeight;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        // GetRenderTargetData wants a system-memory target of the source's size and format.
        EXPECT_EQ(Device()->CreateOffscreenPlainSurface(w, h, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        if (back && copy && Device()->GetRenderTargetData(back, copy) == D3D_OK) {
            D3DLOCKED_RECT lr{};
            if (copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                for (UINT y = 0; y < h; ++y)
                    for (UINT x = 0; x < w; ++x) {
                        std::uint32_t c;
                        // Rows lie Pitch bytes apart, which may be more than w * 4: with a pitch
                        // of 320, pixel (3, 2) starts at byte 652.
                        std::memcpy(&c, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
                        // The top byte of X8R8G8B8 carries no meaning and would upset comparisons.
                        pixels[static_cast<std::size_t>(y) * w + x] = c & 0xFFFFFF;
                    }
                copy->UnlockRect();
            }
        } else {
            ADD_FAILURE() << "GetRenderTargetData failed";
        }
        if (copy)
            copy->Release();
        if (back)
            back->Release();
        return pixels;
    }
    // For ReadBackBuffer's result only: rows are 64 pixels here, so (3, 2) is index 131, while
    // ReadWindow's rows are 100. Coordinates are not checked.
    std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * m_pD3D->m_pp.BackBufferWidth + x];
    }

    // What the top-level window shows, as 0xRRGGBB values.
    std::vector<std::uint32_t> ReadWindow()
    {
        std::vector<std::uint32_t> image(static_cast<std::size_t>(kTopWidth) * kTopHeight, 0xDEADBEEF);
        EXPECT_TRUE(Win32ReadWindowImage(m_hTop, image.data(), kTopWidth, kTopHeight, kTopWidth * 4));
        for (std::uint32_t& c : image)
            c &= 0xFFFFFF;
        return image;
    }

    CErrorLog m_log;
    HWND m_hTop = nullptr;
    HWND m_hView = nullptr;
    CDirect3D* m_pD3D = nullptr;
};

// Channel-wise comparison of 0xRRGGBB values.
inline ::testing::AssertionResult ColorNear(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // Blue, green, then red; the top byte is ignored. 0x122030 against 0x102030 passes with
    // tolerance 2 and fails with 1.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

} // namespace rendertest
