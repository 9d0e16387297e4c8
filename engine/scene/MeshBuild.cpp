// The mesh build of one "mesh" data tag: its steps in order, from the data tags to an
// optimised Direct3D mesh.
#include "engine/scene/MeshBuild.h"

#include "engine/scene/MeshBuilder.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace qex {

namespace {

std::atomic<bool> g_bMeshBuildProgress{true};

} // namespace

void SetMeshBuildProgress(bool bPrint)
{
    g_bMeshBuildProgress = bPrint;
}

bool GetMeshBuildProgress()
{
    return g_bMeshBuildProgress;
}

void MeshProgress(const char* format, ...)
{
    if (!g_bMeshBuildProgress)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

CMeshBuildResult BuildMesh(const tkml::CTag& meshData, IDirect3DDevice9* pDevice, std::vector<CString>& boneNames)
{
    CMeshBuilder builder(boneNames);
    builder.ReadData(meshData);
    builder.Split();
    builder.Weld();
    builder.Compact();
    return builder.CreateMesh(pDevice);
}

} // namespace qex
