// Mesh build speed: a scene file holding one mesh of 20,000 faces (a rolling terrain of
// 100 × 100 quads, smooth, one texture channel, two materials), parsed alone and parsed
// then built into an optimised mesh on a REF device, side by side in one run. The
// build's progress lines (one per vertex) go to /dev/null, as they would to a console
// nobody reads; writing them is part of the cost.
#include "MeshMarkup.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"
#include "engine/markup/Document.h"
#include "engine/markup/Tag.h"
#include "engine/scene/MeshBuild.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kQuads = 100;

const std::string& SceneText()
{
    static const std::string text = [] {
        meshtest::CMeshSource s;
        const int n = kQuads;
        for (int y = 0; y <= n; ++y) {
            for (int x = 0; x <= n; ++x) {
                const float h = 2.0f * std::sin(x * 0.21f) * std::cos(y * 0.17f);
                s.vertices.push_back({static_cast<float>(x), static_cast<float>(y), h});
            }
        }
        auto& uv = s.uvVertices[0];
        for (const meshtest::CVec3& v : s.vertices)
            uv.push_back({v.x / n, v.y / n, 0});
        auto& uvFaces = s.uvFaces[0];
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const std::uint32_t i = static_cast<std::uint32_t>(y * (n + 1) + x);
                const std::uint32_t a = i, b = i + 1, c = i + n + 1, d = i + n + 2;
                s.faces.push_back({a, b, c, 1});
                s.faces.push_back({b, d, c, 1});
                // Stored corners are c, b, a: the texture faces follow them.
                uvFaces.push_back({c, b, a});
                uvFaces.push_back({c, d, b});
                const std::uint16_t material = (x / 10 + y / 10) % 2 ? 1 : 0;
                s.materials.push_back(material);
                s.materials.push_back(material);
            }
        }
        return meshtest::SceneFile(s.MeshTag("Terrain"));
    }();
    return text;
}

IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* device = [] {
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        IDirect3DDevice9* created = nullptr;
        if (d3d)
            d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &created);
        return created;
    }();
    return device;
}

void BM_ParseMarkupOnly(benchmark::State& state)
{
    const std::string& text = SceneText();
    for (auto _ : state) {
        tkml::CTKMLDocument document;
        document.LoadFromMemory(text.data(), text.size(), nullptr);
        benchmark::DoNotOptimize(document.GetRoot());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["faces"] = 2.0 * kQuads * kQuads;
}
BENCHMARK(BM_ParseMarkupOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildMesh(benchmark::State& state)
{
    const std::string& text = SceneText();
    if (!Device()) {
        state.SkipWithError("no REF device");
        return;
    }
    // The progress lines to /dev/null while the benchmark runs, the report to the console after.
    std::fflush(stdout);
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    DWORD vertices = 0;
    for (auto _ : state) {
        tkml::CTKMLDocument document;
        document.LoadFromMemory(text.data(), text.size(), nullptr);
        std::vector<CString> bones;
        const qex::CMeshBuildResult result = qex::BuildMesh(*document.GetRoot()->FindChild("mesh"), Device(), bones);
        if (!result.pMesh) {
            state.SkipWithError("the build made no mesh");
            break;
        }
        vertices = result.pMesh->GetNumVertices();
        result.pMesh->Release();
    }
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["faces"] = 2.0 * kQuads * kQuads;
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_ParseAndBuildMesh)->Unit(benchmark::kMillisecond);

} // namespace
