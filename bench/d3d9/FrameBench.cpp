// A frame's fixed cost on the Direct3D 9 stand-in at the disk view's size (318 × 214):
// clear, a few blended quads, Present with read-back; beside a bare OpenGL clear and
// read-back of the same size on the same renderer.
#include "support/BareGL.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "d3d9/D3D9.h"
#include "d3d9_hooks/D3D9Hooks.h"

namespace {

constexpr UINT kWidth = 318;
constexpr UINT kHeight = 214;

struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

void IgnoreFrame(HWND, const void* bgra, int, int, int, void*) { benchmark::DoNotOptimize(bgra); }

void BM_StandInFrame(benchmark::State& state)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice9* device = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device))) {
        state.SkipWithError("no REF device");
        return;
    }
    D3D9SetPresentHook(IgnoreFrame, nullptr);
    const float w = kWidth, h = kHeight;
    const QuadVertex quad[4] = {{0, h, 0, 1, 0xFF404040}, {0, 0, 0, 1, 0xFF404040}, {w, h, 0, 1, 0xFF404040}, {w, 0, 0, 1, 0xFF404040}};
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        for (int64_t i = 0; i < state.range(0); ++i)
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    D3D9SetPresentHook(nullptr, nullptr);
    device->Release();
    d3d->Release();
}
// Argument: full-view blended quads per frame (0 shows the fixed cost alone).
BENCHMARK(BM_StandInFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// The floor: what OpenGL alone takes to clear and read back a frame of that size.
void BM_BareGLClearReadBack(benchmark::State& state)
{
    benchsupport::BareGLClearReadBack(state, kWidth, kHeight);
}
BENCHMARK(BM_BareGLClearReadBack)->Unit(benchmark::kMicrosecond);

}  // namespace
