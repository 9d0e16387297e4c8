// The mesh build of one "mesh" data tag (in progress: builds nothing yet).
#include "engine/scene/MeshBuild.h"

namespace qex {

CMeshBuildResult BuildMesh(const tkml::CTag&, IDirect3DDevice9*, std::vector<CString>&)
{
    return {};
}

} // namespace qex
