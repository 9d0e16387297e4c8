// disktool scene dump: loads scene files into one scene as the engine does and prints every
// node's world matrix at chosen times, for whoever builds scene files.
#include "tools/disktool/Command.h"

#include "engine/error/Error.h"
#include "engine/render/Direct3D.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/MeshCache.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneNode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Decimal digits only, at most 4294967295.
bool ParseMilliseconds(const char* text, std::uint32_t& ms)
{
    if (!text || !*text)
        return false;
    std::uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull)
            return false;
    }
    ms = static_cast<std::uint32_t>(value);
    return true;
}

const char* ClassName(CSceneNode* node)
{
    if (dynamic_cast<CMeshNode*>(node))
        return "mesh";
    if (dynamic_cast<CLightNode*>(node))
        return "light";
    return "node";
}

// "%.4f", with a value that prints as a negative zero written as 0.0000.
void AppendNumber(std::string& line, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
    line += std::strcmp(text, "-0.0000") == 0 ? "0.0000" : text;
}

void PrintNode(CSceneNode* node, int depth)
{
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += node->m_strName.IsEmpty() ? "-" : node->m_strName.c_str();
    line += ' ';
    line += ClassName(node);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            line += ' ';
            AppendNumber(line, node->m_mWorld.m[row][column]);
        }
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        PrintNode(node->GetChild(i), depth + 1);
}

// A device without a window, for the mesh build: the CDirect3D only carries the device
// (its state stacks stay unbound, since nothing is drawn). Null, with a note on standard
// error, when no device can be made; the meshes then fail to build.
CDirect3D* CreateHeadlessDirect3D()
{
    auto* d3d = new CDirect3D;
    d3d->m_spDirect3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    if (d3d->m_spDirect3D) {
        d3d->m_pp.Windowed = TRUE;
        d3d->m_pp.BackBufferWidth = 1;
        d3d->m_pp.BackBufferHeight = 1;
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            d3d->m_devType = type;
            if (SUCCEEDED(d3d->m_spDirect3D->CreateDevice(0, type, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                          &d3d->m_pp, d3d->m_spDirect3DDevice.Receive())))
                break;
        }
    }
    if (!d3d->GetDevice()) {
        std::fprintf(stderr, "disktool: no Direct3D device; meshes are not built\n");
        d3d->Release();
        return nullptr;
    }
    return d3d;
}

int Dump(const std::vector<std::uint32_t>& times, const std::vector<const char*>& files)
{
    CDirect3D* d3d = CreateHeadlessDirect3D();
    int status = 0;
    {
        CScene scene;
        scene.SetDirect3D(d3d);
        try {
            for (const char* file : files)
                scene.Load(file);
            for (std::uint32_t ms : times) {
                scene.Update(ms);
                std::printf("at %u\n", ms);
                std::fflush(stdout);
                PrintNode(scene.GetRootNode(), 0);
            }
        } catch (const qex::CCommonError& error) {
            std::fflush(stdout);
            status = disktool::Fail("%s", error.m_strMessage.c_str());
        }
    }
    std::fflush(stdout);
    // The cached meshes hold the device: let them go while it is still ours to end.
    ClearMeshCache();
    if (d3d)
        d3d->Release();
    return status;
}

int RunScene(int argc, char** argv)
{
    if (argc < 1 || std::strcmp(argv[0], "dump") != 0)
        return disktool::Usage("scene");
    std::vector<std::uint32_t> times;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--at") == 0) {
            std::uint32_t ms = 0;
            if (i + 1 >= argc || !ParseMilliseconds(argv[i + 1], ms))
                return disktool::Usage("scene");
            times.push_back(ms);
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return disktool::Usage("scene");
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty())
        return disktool::Usage("scene");
    return Dump(times, files);
}

const disktool::CommandRegistrar g_sceneCommand({
    "scene",
    "  disktool scene dump [--at MS]... FILE...\n"
    "                                   load scene files into one scene and print every node's\n"
    "                                   world matrix after the scene's update at each time\n",
    RunScene,
});

} // namespace
