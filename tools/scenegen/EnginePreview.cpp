// Previews drawn by the engine itself, the scene set up by the disk's own steps.
#include "tools/scenegen/EnginePreview.h"

#include "disk/view/ButterflyFlight.h"
#include "disk/view/DiskScene.h"
#include "engine/app/FileSystem.h"
#include "engine/error/Error.h"
#include "engine/render/Direct3D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneNode.h"
#include "tools/scenegen/CameraPath.h"
#include "tools/scenegen/Image.h"

#include "win32/Win32.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace scenegen {

namespace {

// Renders still pictures of the finished scene with the real engine and measures what a frame
// costs. WriteEnginePreviews moves into the run folder, installs its own file system, opens a
// window and device, loads the scene, then poses the camera for a list of shots and saves what
// ReadBack fetches from the back buffer. The working directory, the global file system pointer and
// the texture cache's device are shared by the process, so they are set before loading and put
// back or cleared on the way out, after a failure as well.
constexpr int kViewWidth = 318;
constexpr int kViewHeight = 214;

LRESULT PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The back buffer is copied to a system memory surface because the CPU can lock that one.
// GetRenderTargetData needs both surfaces to be the same size, so the constants here must stay
// those given to the device. If a step fails, the image comes back as it was constructed, with no
// error reported.
CImage ReadBack(IDirect3DDevice9* device)
{
    CImage image(kViewWidth, kViewHeight);
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->CreateOffscreenPlainSurface(kViewWidth, kViewHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (back && copy && SUCCEEDED(device->GetRenderTargetData(back, copy))) {
        D3DLOCKED_RECT lr{};
        if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            for (int y = 0; y < kViewHeight; ++y)
                for (int x = 0; x < kViewWidth; ++x) {
                    // Rows are Pitch bytes apart, which may exceed the 318 * 4 = 1272 bytes of
                    // pixels. X8R8G8B8 lies in memory as blue, green, red, unused, so red is p[2],
                    // and alpha is set to 1 instead of being read.
                    const auto* p = static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch + x * 4;
                    image.At(x, y) = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1};
                }
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    if (back)
        back->Release();
    return image;
}

} // namespace

bool WriteEnginePreviews(const std::string& runDir, const std::string& outDir)
{
    // Kept so the last step can return there; the output path must also be made absolute before
    // the directory changes, or a relative one would land inside runDir.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The scene loads by paths relative to the run folder, so the preview works from
    // inside it; the output folder is taken as given from here.
    const std::string out = std::filesystem::absolute(outDir).string();
    CFileSystem fileSystem;
    CFileSystem* previousFileSystem = g_pFileSystem;
    bool ok = true;
    // Declared outside the try block so that the cleanup at the end can see them and release only
    // what was created.
    HWND top = nullptr;
    CDirect3D* d3d = nullptr;
    try {
        std::filesystem::current_path(runDir);
        auto* mount = new CDirectoryMount;
        mount->Mount(".", "/");
        fileSystem.AddMount(mount);
        g_pFileSystem = &fileSystem;

        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = PreviewWindowProc;
        info.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        info.lpszClassName = "ScenePreview";
        RegisterClassExA(&info);
        // The 338 by 234 popup leaves a border of 10 pixels around the child window, which has
        // exactly the back buffer's size.
        top = CreateWindowExA(0, "ScenePreview", "scene preview", WS_POPUP | WS_VISIBLE, 0, 0, kViewWidth + 20,
                              kViewHeight + 20, nullptr, nullptr, nullptr, nullptr);
        HWND view = CreateWindowExA(0, "ScenePreview", "", WS_CHILD | WS_VISIBLE, 10, 10, kViewWidth, kViewHeight, top,
                                    nullptr, nullptr, nullptr);
        if (!top || !view)
            throw std::runtime_error("no window for the preview");

        d3d = new CDirect3D;
        // The presentation parameters have to be filled in before Create, which builds the device
        // from them.
        d3d->m_pp.Windowed = TRUE;
        d3d->m_pp.BackBufferWidth = kViewWidth;
        d3d->m_pp.BackBufferHeight = kViewHeight;
        // The Clear calls below include the z buffer, and Direct3D rejects that flag when no depth
        // surface is attached.
        d3d->m_pp.EnableAutoDepthStencil = TRUE;
        d3d->m_pp.PresentationInterval = 1;
        d3d->Create(view, 0);
        SetDiskViewStates(*d3d);
        g_textureCache.SetDirect3D(d3d);
        {
            // The inner block ends the scene's life before the device is released below; an
            // exception thrown inside it unwinds the scene first as well.
            CScene scene;
            scene.SetDirect3D(d3d);
            AddSkyAndCamera(scene, [](const char* path) {
                std::fprintf(stderr, "scenegen engine-preview: %s did not load\n", path);
            });
            for (const char* file : kDiskSceneFiles) {
                if (!scene.Load(file))
                    throw std::runtime_error("the scene files did not load");
            }
            // The flock as the disk releases it: placed, turned, each with its wing-beat clock.
            const std::vector<ButterflyFlight> flights = ReleaseButterflies(scene.GetRootNode());
            CCameraNode* camera = scene.GetCamera();

            // With n / 120 inside the cosine of CameraOnPath, one cycle lasts about 754 frames, so
            // n from 0 to 660 covers most of it. At n = 377 the cosine is close to -1 and s falls
            // to about 514, its low end; at n = 0 it is about 994.
            const struct {
                float n, a;
            } shots[] = {{0, 0}, {90, 300}, {188, 700}, {280, 1200}, {377, 1700}, {470, 2300}, {560, 2900}, {660, 3500}};
            int index = 0;
            IDirect3DDevice9* device = d3d->GetDevice();
            for (const auto& s : shots) {
                const CameraPose pose = CameraOnPath(s.n, s.a);
                camera->SetEye(D3DXVECTOR3(pose.eye.x, pose.eye.y, pose.eye.z));
                camera->m_vTarget = D3DXVECTOR3(pose.target.x, pose.target.y, pose.target.z);
                // Eye and target are both assigned first, so the view is rebuilt from a complete
                // pose.
                camera->UpdateView();
                // Each view a few times: the first draw of a state set compiles its
                // shaders; the best time is the frame's cost (the read back waits for
                // the rasterizer, so it is the whole frame's).
                double best = 1e9;
                CImage image(1, 1);
                for (int repeat = 0; repeat < 4; ++repeat) {
                    const auto start = std::chrono::steady_clock::now();
                    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
                    device->BeginScene();
                    d3d->m_renderStates.Flush();
                    d3d->m_samplers[0].Flush();
                    // index changes only after the repeats, so the four draws of a shot get the
                    // same time and show the same moment. Shot 3 gets 1000 + 3 * 137 = 1411.
                    scene.Update(static_cast<std::uint32_t>(1000 + index * 137));
                    scene.Render(0);
                    d3d->m_samplers[0].Flush();
                    d3d->m_tss[0].Flush();
                    scene.Render(1);
                    d3d->m_tss[0].Flush();
                    device->EndScene();
                    // Nothing here calls Present, so the back buffer still holds the frame just
                    // drawn.
                    image = ReadBack(device);
                    best = std::fmin(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
                // Beside it, the same with nothing drawn: clearing and reading back.
                double empty = 1e9;
                for (int repeat = 0; repeat < 4; ++repeat) {
                    const auto start = std::chrono::steady_clock::now();
                    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
                    device->BeginScene();
                    device->EndScene();
                    (void)ReadBack(device);
                    // The smallest of four runs again, so that it compares fairly with best; the
                    // difference between the two is roughly the cost of drawing the scene.
                    empty = std::fmin(empty, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
                const double ms = best;
                char name[64];
                // The increment comes after the last use of index for this shot, giving
                // engine_0.png to engine_7.png. The leading slash joins the name to the output
                // folder, and the printed line skips it with name + 1.
                std::snprintf(name, sizeof name, "/engine_%d.png", index++);
                std::printf("%s: %.1f ms to draw and read back (%.1f ms with nothing drawn)\n", name + 1, ms, empty);
                image.WritePng(out + name);
            }
        }
    } catch (const qex::CCommonError& error) {
        // Both handlers just report and clear ok, so control falls through to the cleanup below.
        std::fprintf(stderr, "scenegen engine-preview: %s\n", error.m_strMessage.c_str());
        ok = false;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scenegen engine-preview: %s\n", error.what());
        ok = false;
    }
    // The cache lets go of the device before it is released, and the device goes before the window
    // it draws to. Destroying the top window destroys its child too.
    g_textureCache.SetDirect3D(nullptr);
    if (d3d)
        d3d->Release();
    if (top)
        DestroyWindow(top);
    // fileSystem is a local object, so the global pointer must stop referring to it before this
    // function returns.
    g_pFileSystem = previousFileSystem;
    std::filesystem::current_path(previous);
    return ok;
}

} // namespace scenegen
