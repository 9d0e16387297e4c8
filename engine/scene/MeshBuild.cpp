// The mesh build of one "mesh" data tag: its steps in order, from the data tags to an
// optimised Direct3D mesh.
#include "engine/scene/MeshBuild.h"

#include "engine/scene/MeshBuilder.h"

namespace qex {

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
