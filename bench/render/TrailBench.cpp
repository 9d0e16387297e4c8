// The disk's use of the 2D interface, measured: 30 particle trails of 10 points each drawn
// with DrawColoredPolyline between Begin and End at the disk view's size (318 x 214),
// beside plain DrawPrimitiveUP calls made straight to the device with the vertices ready
// and no state change: 270 of them (a strip per segment) and 30 (a triangle list per
// trail, the calls the interface makes), and beside the frame alone. Every frame ends
// with a read-back of the back buffer, so that the rasterizer's work is inside the
// measurement.
#include <benchmark/benchmark.h>

#include "engine/error/ErrorLog.h"
#include "engine/render/API2D.h"
#include "engine/render/StateStack.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int WIDTH = 318;
constexpr int HEIGHT = 214;
constexpr int TRAILS = 30;
constexpr int POINTS = 10;

// One device and interface for every benchmark of the run.
struct CSetup {
    CErrorLog log;
    CDirect3D* pD3D = nullptr;
    CDirect3D::API2D* pAPI = nullptr;
    IDirect3DSurface9* pBack = nullptr;
    IDirect3DSurface9* pCopy = nullptr;
    std::vector<D3DXVECTOR3> points;
    std::vector<D3DCOLOR> colors;
    std::vector<C2DEdgeVertex> strips;
    std::vector<C2DEdgeVertex> lists;

    CSetup()
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        CSmartStack::s_bTrace = false;
        pD3D = new CDirect3D;
        pD3D->m_pp.Windowed = TRUE;
        pD3D->m_pp.BackBufferWidth = WIDTH;
        pD3D->m_pp.BackBufferHeight = HEIGHT;
        pD3D->m_pp.EnableAutoDepthStencil = TRUE;
        try {
            pD3D->Create(nullptr, 0);
            pAPI = new CDirect3D::API2D;
            pAPI->SetDirect3D(pD3D);
        } catch (const qex::CErrorData&) {
            return;
        }
        IDirect3DDevice9* device = pD3D->GetDevice();
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack);
        device->CreateOffscreenPlainSurface(WIDTH, HEIGHT, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pCopy, nullptr);
        MakeTrails();
    }

    // Trails spiralling out of the view's middle, fading towards their tails, as the
    // disk's particles do.
    void MakeTrails()
    {
        for (int t = 0; t < TRAILS; ++t) {
            const float a0 = 6.2831853f * static_cast<float>(t) / TRAILS;
            for (int i = 0; i < POINTS; ++i) {
                const float r = 20.0f + 9.0f * static_cast<float>(i) + static_cast<float>(t % 5);
                const float a = a0 + 0.08f * static_cast<float>(i);
                points.emplace_back(WIDTH / 2.0f + r * std::cos(a), HEIGHT / 2.0f + 0.6f * r * std::sin(a), 0.0f);
                colors.push_back(static_cast<D3DCOLOR>(25 * i + 20) << 24 | 0x00FFC060);
            }
        }
        // The strips DrawColoredPolyline makes of them, for the plain calls.
        for (int t = 0; t < TRAILS; ++t) {
            for (int i = 1; i < POINTS; ++i) {
                const D3DXVECTOR3& p = points[static_cast<std::size_t>(t * POINTS + i - 1)];
                const D3DXVECTOR3& n = points[static_cast<std::size_t>(t * POINTS + i)];
                const D3DCOLOR cp = colors[static_cast<std::size_t>(t * POINTS + i - 1)];
                const D3DCOLOR cn = colors[static_cast<std::size_t>(t * POINTS + i)];
                const float dx = n.x - p.x, dy = n.y - p.y, length = std::sqrt(dx * dx + dy * dy);
                const float nx = dy / length, ny = -dx / length;
                strips.push_back({n.x - nx, n.y - ny, n.z, 1, cn, 0, 0});
                strips.push_back({p.x - nx, p.y - ny, p.z, 1, cp, 0, 1});
                strips.push_back({n.x + nx, n.y + ny, n.z, 1, cn, 1, 0});
                strips.push_back({p.x + nx, p.y + ny, p.z, 1, cp, 1, 1});
            }
        }
        // The same triangles as lists, one per trail.
        for (std::size_t i = 0; i < strips.size(); i += 4)
            lists.insert(lists.end(), {strips[i], strips[i + 1], strips[i + 2], strips[i + 2], strips[i + 1], strips[i + 3]});
    }

    void StartFrame()
    {
        IDirect3DDevice9* device = pD3D->GetDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
    }

    void FinishFrame()
    {
        IDirect3DDevice9* device = pD3D->GetDevice();
        device->EndScene();
        device->GetRenderTargetData(pBack, pCopy);
    }

    bool Ready() const { return pAPI && pBack && pCopy; }
};

CSetup& Setup()
{
    static CSetup setup;
    return setup;
}

void BM_FrameAlone(benchmark::State& state)
{
    CSetup& s = Setup();
    if (!s.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        s.StartFrame();
        s.FinishFrame();
    }
}
BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMicrosecond);

// The references: the trails' triangles straight to the device, vertices ready, states
// set once before the frames. Argument 270: a strip per segment; 30: a list per trail.
void BM_TrailsPlainDrawPrimitiveUP(benchmark::State& state)
{
    CSetup& s = Setup();
    if (!s.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DDevice9* device = s.pD3D->GetDevice();
    const bool perSegment = state.range(0) == TRAILS * (POINTS - 1);
    s.pAPI->Begin();
    device->SetTexture(0, s.pAPI->GetEdgeTexture());
    device->SetFVF(CDirect3D::API2D::FVF_EDGE);
    const std::size_t perTrail = 6 * (POINTS - 1);
    for (auto _ : state) {
        s.StartFrame();
        if (perSegment) {
            for (std::size_t i = 0; i < s.strips.size(); i += 4)
                device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &s.strips[i], sizeof(C2DEdgeVertex));
        } else {
            for (std::size_t i = 0; i < s.lists.size(); i += perTrail)
                device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(perTrail / 3), &s.lists[i],
                                        sizeof(C2DEdgeVertex));
        }
        s.FinishFrame();
    }
    device->SetTexture(0, nullptr);
    s.pAPI->End();
    s.pD3D->m_renderStates.Flush();
    s.pD3D->m_tss[0].Flush();
    s.pD3D->m_samplers[0].Flush();
}
BENCHMARK(BM_TrailsPlainDrawPrimitiveUP)->Arg(TRAILS * (POINTS - 1))->Arg(TRAILS)->Unit(benchmark::kMicrosecond);

// The disk's path: Begin, 30 DrawColoredPolyline of 10 points at width 1, End.
void BM_TrailsDrawColoredPolyline(benchmark::State& state)
{
    CSetup& s = Setup();
    if (!s.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        s.StartFrame();
        s.pAPI->Begin();
        for (int t = 0; t < TRAILS; ++t)
            s.pAPI->DrawColoredPolyline(&s.points[static_cast<std::size_t>(t * POINTS)], POINTS,
                                        &s.colors[static_cast<std::size_t>(t * POINTS)], false, 1.0f);
        s.pAPI->End();
        s.FinishFrame();
    }
}
BENCHMARK(BM_TrailsDrawColoredPolyline)->Unit(benchmark::kMicrosecond);

} // namespace

