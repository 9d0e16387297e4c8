// Builds the Direct3D mesh of one "mesh" data tag: decoding, adjacency, splitting,
// welding, normals, vertex format, creation, buffers and optimisation, printing the
// progress lines to standard output as it goes.
#pragma once
#include "engine/core/String.h"
#include "d3dx9/D3DX9.h"
#include <vector>
namespace tkml { class CTag; }
namespace qex {
struct CMeshBuildResult {
    ID3DXMesh* pMesh = nullptr;   // one reference, owned by the caller; null: no mesh
    bool bSkinned = false;        // the data had a "skin" tag
};
// boneNames is the node's bone list: a "skin" tag appends each bone name it meets that
// the list does not hold yet; the bone indices written into the vertices index it.
CMeshBuildResult BuildMesh(const tkml::CTag& meshData, IDirect3DDevice9* pDevice,
                           std::vector<CString>& boneNames);
// Whether the build prints its progress lines (on until a program turns them off: a
// windowed program whose standard output goes to a terminal or a session log does).
// The build is the same either way.
void SetMeshBuildProgress(bool bPrint);
bool GetMeshBuildProgress();
}
