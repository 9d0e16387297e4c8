// The mesh cache: the process-wide list of built meshes.
#include "engine/scene/MeshCache.h"

#include "engine/render/ComPtr.h"
#include "engine/scene/NameSpace.h"

#include <cstring>
#include <vector>

namespace {

// Keeps built meshes in one list that is searched from the front and grows at the back; the
// counted pointers keep each mesh and name space alive while listed.
struct CMeshCacheEntry {
    qex::CComPtr<ID3DXMesh> spMesh;
    qex::CRefPtr<CNameSpace> spNameSpace;
    CString strMeshId;
};

std::vector<CMeshCacheEntry>& Entries()
{
    // Constructed on the first call, so use does not depend on static initialisation order.
    static std::vector<CMeshCacheEntry> entries;
    return entries;
}

} // namespace

ID3DXMesh* FindCachedMesh(const CNameSpace* pNameSpace, const CString& meshId)
{
    for (const CMeshCacheEntry& entry : Entries()) {
        if (entry.spNameSpace.Get() == pNameSpace && std::strcmp(entry.strMeshId.c_str(), meshId.c_str()) == 0)
            return entry.spMesh;
    }
    return nullptr;
}

void AddCachedMesh(ID3DXMesh* pMesh, CNameSpace* pNameSpace, const CString& meshId)
{
    // Duplicates are not checked; the earlier entry keeps winning the lookup.
    Entries().push_back(CMeshCacheEntry{qex::CComPtr<ID3DXMesh>(pMesh), qex::CRefPtr<CNameSpace>(pNameSpace), meshId});
}

std::size_t GetCachedMeshCount()
{
    return Entries().size();
}

void ClearMeshCache()
{
    std::vector<CMeshCacheEntry> entries;
    // The list is already empty when the references are released at the end of scope.
    entries.swap(Entries());
}
