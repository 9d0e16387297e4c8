// The disk's frame with its 3D scene, and its start-up, measured in the same run as their
// references: a whole frame (the GDI steps, the scene's update and both passes, the
// grading, Present with read-back into the window) beside a bare OpenGL clear and
// read-back of the view's size on the same renderer; the start-up to the first presented
// frame with the generated scene beside the same start-up with the scene files absent.
//
// Frames are measured in processor time of the whole process (llvmpipe draws on threads
// of its own; Present's wait for the display's refresh costs nothing), with the music
// stopped so the mixing thread is idle. Run from anywhere: the run folder is
// DISK_RUN_DIR (its note data is made there on first use).
#include "disk/DiskApp.h"

#include "win32/Win32.h"

#include "support/BareGL.h"
#include "support/DiskFolder.h"

#include <benchmark/benchmark.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = 318;
constexpr int kHeight = 214;

// Works in a folder of its own: tracks/ linked from the run folder, and gfx/ too when the
// scene is wanted.
class BenchFolder : public benchsupport::DiskFolder {
public:
    explicit BenchFolder(bool withScene) : DiskFolder(DISK_RUN_DIR, withScene) {}
};

void DropMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void BM_DiskFrame(benchmark::State& state)
{
    const bool withScene = state.range(0) != 0;
    BenchFolder folder(withScene);
    auto app = std::make_unique<CDiskApp>();
    if (!app->InitInstance()) {
        state.SkipWithError("the disk did not start");
        return;
    }
    CMainWindow& window = app->GetMainWindow();
    window.Player().Stop();
    // Past the opening iris, with every shader the frame needs compiled.
    for (int i = 0; i < 200; ++i)
        window.RenderFrame();
    for (auto _ : state)
        window.RenderFrame();
    state.SetLabel(withScene ? "tree, butterflies, sky" : "no scene files");
    window.DestroyWindow();
    DropMessages();
    app.reset();
}
// 1: the generated scene; 0: the same frame with no scene files (sky box faces empty).
BENCHMARK(BM_DiskFrame)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// The same in wall time: at most 60 frames a second (Present waits for the refresh).
BENCHMARK(BM_DiskFrame)->Name("BM_DiskFrameWallTime")->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor: OpenGL alone clearing and reading back a frame of the view's size.
void BM_BareGLClearReadBack(benchmark::State& state)
{
    benchsupport::BareGLClearReadBack(state, kWidth, kHeight);
}
BENCHMARK(BM_BareGLClearReadBack)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// From the application object's construction to the return of the first frame's Present
// (the window, the device, the scene, the audio and the first song), then torn down
// outside the timing.
void BM_StartUpToFirstFrame(benchmark::State& state)
{
    const bool withScene = state.range(0) != 0;
    BenchFolder folder(withScene);
    for (auto _ : state) {
        auto app = std::make_unique<CDiskApp>();
        if (!app->InitInstance()) {
            state.SkipWithError("the disk did not start");
            break;
        }
        app->GetMainWindow().RenderFrame();
        state.PauseTiming();
        app->GetMainWindow().DestroyWindow();
        DropMessages();
        app.reset();
        state.ResumeTiming();
    }
    state.SetLabel(withScene ? "tree, butterflies, sky" : "no scene files");
}
BENCHMARK(BM_StartUpToFirstFrame)->Arg(1)->Arg(0)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
