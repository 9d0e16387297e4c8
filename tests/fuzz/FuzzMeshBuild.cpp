// Fuzz target: the whole mesh build, markup text in, a prepared mesh out. Every "mesh"
// tag of the document (up to eight) is built on one REF device; the built mesh must be
// one the device can draw. The progress lines go to /dev/null.
#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"
#include "engine/error/Error.h"
#include "engine/markup/Document.h"
#include "engine/markup/Tag.h"
#include "engine/markup/TagClasses.h"
#include "engine/scene/MeshBuild.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <vector>

namespace {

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
        if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &created)))
            __builtin_trap();
        return created;
    }();
    return device;
}

void CollectMeshes(tkml::CTag* tag, std::vector<tkml::CTag*>& out)
{
    for (tkml::CTag* child : tag->GetChildren()) {
        if (out.size() == 8)
            return;
        if (child->GetTypeName() == "mesh")
            out.push_back(child);
        CollectMeshes(child, out);
    }
}

// Every index names a vertex, and the attribute table covers every face.
void CheckMesh(ID3DXMesh* mesh)
{
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
    void* data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)))
        __builtin_trap();
    const auto* indices = static_cast<const WORD*>(data);
    for (DWORD i = 0; i < faces * 3; ++i) {
        if (indices[i] >= vertices)
            __builtin_trap();
    }
    mesh->UnlockIndexBuffer();
    DWORD size = 0;
    mesh->GetAttributeTable(nullptr, &size);
    std::vector<D3DXATTRIBUTERANGE> table(size);
    mesh->GetAttributeTable(table.data(), &size);
    DWORD covered = 0;
    for (const D3DXATTRIBUTERANGE& range : table) {
        if (range.FaceStart != covered || range.VertexStart + range.VertexCount > vertices)
            __builtin_trap();
        covered += range.FaceCount;
    }
    if (covered != faces)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tkml::CTKMLDocument document;
    document.SetUnregisteredPrototype(tkml::GetTKMLTagPrototype());
    try {
        document.LoadFromMemory(data, size, nullptr);
    } catch (const qex::CErrorData&) {
        return 0;  // nesting beyond the markup's limit: refused before any mesh
    }
    if (!document.GetRoot())
        return 0;
    std::vector<tkml::CTag*> meshes;
    CollectMeshes(document.GetRoot(), meshes);
    for (tkml::CTag* mesh : meshes) {
        std::vector<CString> bones;
        qex::CMeshBuildResult result;
        {
            fuzzsupport::CQuiet quiet;
            result = qex::BuildMesh(*mesh, Device(), bones);
        }
        if (result.pMesh) {
            CheckMesh(result.pMesh);
            result.pMesh->Release();
        }
    }
    return 0;
}
