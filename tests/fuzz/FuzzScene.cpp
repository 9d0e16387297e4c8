// Fuzz target: scene loading, markup in, a loaded and prepared scene out. The input is loaded
// twice into one scene (two files, one root) on a headless device, with a camera and a sky
// box; the scene is then updated at a few times, drawn by both passes and cloned. Every
// pass must leave the state stacks at their base level. The mesh build's progress lines go
// to /dev/null.
#include "engine/error/Error.h"
#include "engine/render/Direct3D.h"
#include "engine/render/StateStack.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/MeshCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SkyBoxNode.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

CDirect3D* Direct3D()
{
    static CDirect3D* d3d = [] {
        CSmartStack::s_bTrace = false;
        auto* created = new CDirect3D;
        created->m_pp.Windowed = TRUE;
        created->m_pp.BackBufferWidth = 16;
        created->m_pp.BackBufferHeight = 16;
        created->m_pp.EnableAutoDepthStencil = TRUE;
        try {
            created->Create(nullptr, 0);
        } catch (const qex::CErrorData&) {
            __builtin_trap();
        }
        return created;
    }();
    return d3d;
}

const std::string& InputPath()
{
    static const std::string path = "/tmp/scene_fuzz_" + std::to_string(::getpid()) + ".tkml";
    return path;
}

bool AtBase(CDirect3D& d3d)
{
    return d3d.m_renderStates.GetLevelCount() == 1 && d3d.m_samplers[0].GetLevelCount() == 1;
}

void Exercise(CScene& scene, CCameraNode& camera)
{
    CDirect3D& d3d = *Direct3D();
    IDirect3DDevice9* device = d3d.GetDevice();
    device->BeginScene();
    for (std::uint32_t ms : {0u, 777u, 0xFFFFFFFFu}) {
        d3d.m_renderStates.Flush();
        d3d.m_samplers[0].Flush();
        scene.Update(ms);
        camera.UpdateView();
        scene.Render(0);
        scene.Render(1);
        if (!AtBase(d3d))
            __builtin_trap();
    }
    device->EndScene();
    d3d.m_renderStates.Flush();
    d3d.m_samplers[0].Flush();

    CSceneNode* root = scene.GetRootNode();
    root->FindByName("Bone", nullptr);
    root->FindByName("Undefined", root->GetNameSpace());
    CSceneNode* copy = root->Clone();
    copy->Update(5);
    copy->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return 0;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    CDirect3D* d3d = Direct3D();
    {
        fuzzsupport::CQuiet quiet;
        CScene scene;
        scene.SetDirect3D(d3d);
        auto* camera = new CCameraNode;
        camera->Load(&scene, nullptr);
        scene.GetRootNode()->AddChild(camera);
        scene.SetCamera(camera);
        auto* sky = new CSkyBoxNode;
        sky->Load(&scene, nullptr);
        scene.GetRootNode()->AddChild(sky);
        sky->Release();
        for (int pass = 0; pass < 2; ++pass) {
            try {
                scene.Load(InputPath().c_str());
            } catch (const qex::CErrorData&) {
                // Markup the reader refuses (nesting beyond its limit): nothing was added.
            }
        }
        Exercise(scene, *camera);
        camera->Release();
    }
    ClearMeshCache();
    std::remove(InputPath().c_str());
    return 0;
}
