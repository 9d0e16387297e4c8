// D3DX 9 stand-in: ID3DXMesh on the device's vertex and index buffers; its in-place
// optimisation follows the plan of MeshOptimize.h.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ComObject.h"
#include "d3d9/Fvf.h"
#include "d3dx9/D3DX9Mesh.h"
#include "d3dx9/MeshOptimize.h"

// Holds an indexed triangle mesh as one vertex buffer, one index buffer and one attribute number
// per face, and draws it by attribute. The creation function checks the sizes, makes both buffers
// and passes them to the mesh, which releases them when destroyed. OptimizeInplace reads the
// indices back, has a plan computed, then moves vertices, indices and attributes to match it. The
// attribute table left by a sort lets DrawSubset use a single draw call; while the table is empty,
// the face attributes are scanned instead.
UINT D3DXGetFVFVertexSize(DWORD fvf) { return d3d9::FvfVertexSize(fvf); }

namespace {

// What D3DXCreateMeshFVF accepts: 16-bit indices reach 65,535 vertices; 32-bit meshes
// are held to 2^24 - 1.
constexpr DWORD kMaxVertices16 = 0xFFFF;
constexpr DWORD kMaxVertices32 = 0x00FFFFFF;

class CMesh final : public base::CComObject<ID3DXMesh> {
public:
    CMesh(IDirect3DDevice9* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf, UINT vertexSize,
          IDirect3DVertexBuffer9* vb, IDirect3DIndexBuffer9* ib)
        : m_pDevice(device), m_faces(faces), m_vertices(vertices), m_options(options), m_fvf(fvf),
          m_vertexSize(vertexSize), m_pVB(vb), m_pIB(ib), m_attributes(faces, 0)
    {
        // The device gains a reference here, while the buffers do not: the mesh takes over the
        // references their creation returned, and the destructor gives back all three.
        m_pDevice->AddRef();
    }
    ~CMesh() override
    {
        m_pVB->Release();
        m_pIB->Release();
        m_pDevice->Release();
    }


    DWORD GetNumFaces() override { return m_faces; }
    DWORD GetNumVertices() override { return m_vertices; }
    DWORD GetFVF() override { return m_fvf; }
    DWORD GetNumBytesPerVertex() override { return m_vertexSize; }
    DWORD GetOptions() override { return m_options; }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return Hand(m_pDevice, ppDevice); }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** ppVB) override { return Hand(m_pVB, ppVB); }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ppIB) override { return Hand(m_pIB, ppIB); }
    HRESULT LockVertexBuffer(DWORD flags, void** ppData) override { return m_pVB->Lock(0, 0, ppData, flags); }
    HRESULT UnlockVertexBuffer() override { return m_pVB->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, void** ppData) override { return m_pIB->Lock(0, 0, ppData, flags); }
    HRESULT UnlockIndexBuffer() override { return m_pIB->Unlock(); }

    HRESULT LockAttributeBuffer(DWORD, DWORD** ppData) override
    {
        // One lock at a time: the pointer handed out leads into m_attributes, which must not be
        // replaced while a caller writes through it. OptimizeInplace refuses to run during a lock
        // for that reason.
        if (!ppData || m_bAttributesLocked)
            return D3DERR_INVALIDCALL;
        m_bAttributesLocked = true;
        *ppData = m_attributes.data();
        return D3D_OK;
    }
    HRESULT UnlockAttributeBuffer() override
    {
        if (!m_bAttributesLocked)
            return D3DERR_INVALIDCALL;
        m_bAttributesLocked = false;
        // New attributes may no longer match the table of an earlier sort.
        m_table.clear();
        return D3D_OK;
    }

    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pTable, DWORD* pSize) override
    {
        if (!pSize)
            return D3DERR_INVALIDCALL;
        // On entry *pSize is the room in pTable, on return the full number of entries. With room
        // for 2 and a table of 5, two are copied and 5 is reported. A null pTable just asks for
        // the count, and *pSize is then not read.
        if (pTable)
            std::copy(m_table.begin(), m_table.begin() + std::min<std::size_t>(*pSize, m_table.size()), pTable);
        *pSize = static_cast<DWORD>(m_table.size());
        return D3D_OK;
    }

    HRESULT DrawSubset(DWORD attribId) override
    {
        m_pDevice->SetFVF(m_fvf);
        m_pDevice->SetStreamSource(0, m_pVB, 0, m_vertexSize);
        m_pDevice->SetIndices(m_pIB);
        if (!m_table.empty()) {
            // A sorted mesh has one range per attribute, so the first match is the whole subset.
            // FaceStart counts triangles, hence the factor 3 to reach the first index. An
            // attribute without a range draws nothing and still succeeds.
            for (const D3DXATTRIBUTERANGE& r : m_table) {
                if (r.AttribId == attribId && r.FaceCount > 0)
                    return m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                           r.FaceStart * 3, r.FaceCount);
            }
            return D3D_OK;
        }
        // Unsorted: one draw per run of faces with this attribute.
        HRESULT result = D3D_OK;
        // With attributes {0, 0, 1, 0}, subset 0 takes two draws: faces 0 and 1 from index 0, then
        // face 3 from index 9. The vertex range of a run is unknown here, so the whole buffer is
        // declared. A failed draw does not stop the later runs, but its code is returned.
        for (DWORD f = 0; f < m_faces;) {
            if (m_attributes[f] != attribId) {
                ++f;
                continue;
            }
            DWORD end = f;
            while (end < m_faces && m_attributes[end] == attribId)
                ++end;
            const HRESULT hr =
                m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_vertices, f * 3, end - f);
            if (FAILED(hr))
                result = hr;
            f = end;
        }
        return result;
    }

    HRESULT OptimizeInplace(DWORD flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                            ID3DXBuffer** ppVertexRemap) override
    {
        // Cleared before any check, so that a failing call leaves the caller with null and not a
        // stale pointer.
        if (ppVertexRemap)
            *ppVertexRemap = nullptr;
        if (m_bAttributesLocked)
            return D3DERR_INVALIDCALL;
        if (pAdjacencyIn) {
            // Entries are face numbers, or 0xFFFFFFFF for an edge without a neighbour. They are
            // checked up front because they later index oldToNew.
            for (std::size_t i = 0; i < static_cast<std::size_t>(m_faces) * 3; ++i) {
                if (pAdjacencyIn[i] >= m_faces && pAdjacencyIn[i] != 0xFFFFFFFFu)
                    return D3DERR_INVALIDCALL;
            }
        }
        std::vector<std::uint32_t> indices;
        if (!ReadIndices(indices))
            return D3DERR_INVALIDCALL;
        // The planner uses these values to index arrays of m_vertices entries, so an index out of
        // range has to stop here.
        for (std::uint32_t i : indices) {
            if (i >= m_vertices)
                return D3DXERR_INVALIDMESH;
        }
        // Splitting can add vertices, and the index format of the mesh does not change, so the
        // format sets how far the count may grow.
        const DWORD maxVertices = (m_options & D3DXMESH_32BIT) ? kMaxVertices32 : kMaxVertices16;
        d3dx9::CMeshOptimizePlan plan;
        // The plan is built apart from the mesh; if it fails, buffers, attributes and table are as
        // they were.
        HRESULT hr = d3dx9::PlanMeshOptimize(flags, indices, m_attributes, m_vertices, maxVertices, plan);
        if (FAILED(hr))
            return hr;
        ID3DXBuffer* remap = nullptr;
        if (ppVertexRemap) {
            // Four bytes per new vertex, holding its old number. Allocating before the vertices
            // move means that running out of memory here changes nothing.
            if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(plan.vertexOrder.size()) * 4, &remap)))
                return E_OUTOFMEMORY;
            std::copy(plan.vertexOrder.begin(), plan.vertexOrder.end(), static_cast<DWORD*>(remap->GetBufferPointer()));
        }
        // The vertices move first: what could fail comes before any change, and the index
        // buffer, locked just above, takes its new indices after them.
        hr = ReorderVertices(plan.vertexOrder);
        if (FAILED(hr)) {
            if (remap)
                remap->Release();
            return hr;
        }
        WriteIndices(plan.indices);
        m_attributes = plan.attributes;
        // The table is empty when the flags asked for no sort, which sends DrawSubset back to
        // scanning the attributes.
        m_table = plan.table;
        if (pFaceRemap)
            std::copy(plan.faceOrder.begin(), plan.faceOrder.end(), pFaceRemap);
        if (pAdjacencyOut) {
            // Adjacency needs faceOrder inverted. For faceOrder {2, 0, 1}, oldToNew becomes {1, 2,
            // 0}: a neighbour that was face 0 is now face 1.
            std::vector<DWORD> oldToNew(m_faces);
            for (DWORD f = 0; f < m_faces; ++f)
                oldToNew[plan.faceOrder[f]] = f;
            for (DWORD f = 0; f < m_faces; ++f) {
                for (int k = 0; k < 3; ++k) {
                    // The row comes from the face's old position and the value goes through
                    // oldToNew. The plan keeps the three corners of a face in their order, so
                    // neighbour k still belongs to edge k. Without input adjacency the result is
                    // 0xFFFFFFFF throughout.
                    const DWORD adj = pAdjacencyIn ? pAdjacencyIn[plan.faceOrder[f] * 3 + k] : 0xFFFFFFFFu;
                    pAdjacencyOut[f * 3 + k] = adj < m_faces ? oldToNew[adj] : 0xFFFFFFFFu;
                }
            }
        }
        if (ppVertexRemap)
            *ppVertexRemap = remap;
        return D3D_OK;
    }

private:
    template <class T>
    static HRESULT Hand(T* object, T** ppOut)
    {
        if (!ppOut)
            return D3DERR_INVALIDCALL;
        // The caller receives a reference of its own and must release it.
        object->AddRef();
        *ppOut = object;
        return D3D_OK;
    }

    // Widens both index formats to 32 bits, so that checking and planning deal with one type.
    // False means the buffer could not be locked.
    bool ReadIndices(std::vector<std::uint32_t>& out)
    {
        void* data = nullptr;
        if (FAILED(m_pIB->Lock(0, 0, &data, D3DLOCK_READONLY)))
            return false;
        out.resize(static_cast<std::size_t>(m_faces) * 3);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (m_options & D3DXMESH_32BIT) {
                std::memcpy(&out[i], static_cast<const std::uint8_t*>(data) + i * 4, 4);
            } else {
                std::uint16_t v;
                std::memcpy(&v, static_cast<const std::uint8_t*>(data) + i * 2, 2);
                out[i] = v;
            }
        }
        m_pIB->Unlock();
        return true;
    }

    bool WriteIndices(const std::vector<std::uint32_t>& in)
    {
        void* data = nullptr;
        if (FAILED(m_pIB->Lock(0, 0, &data, 0)))
            return false;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (m_options & D3DXMESH_32BIT) {
                std::memcpy(static_cast<std::uint8_t*>(data) + i * 4, &in[i], 4);
            } else {
                // The narrowing loses nothing: a 16-bit mesh holds at most 65,535 vertices, before
                // and after planning, so the highest index is 65,534.
                const auto v = static_cast<std::uint16_t>(in[i]);
                std::memcpy(static_cast<std::uint8_t*>(data) + i * 2, &v, 2);
            }
        }
        m_pIB->Unlock();
        return true;
    }

    // Moves the vertices into their new order (new vertex n is old vertex order[n]), in a
    // new buffer when their number changes. The index buffer is not touched.
    HRESULT ReorderVertices(const std::vector<DWORD>& order)
    {
        // Equal length and order[n] == n throughout mean nothing moves, and the present buffer
        // stays. Any other order goes to a new buffer, even at an equal count, since copying in
        // place could overwrite vertices still to be read.
        bool same = order.size() == m_vertices;
        for (std::size_t n = 0; same && n < order.size(); ++n)
            same = order[n] == n;
        if (same)
            return D3D_OK;
        D3DVERTEXBUFFER_DESC desc{};
        // The new buffer takes over the old one's usage and pool, so the placement chosen at
        // creation survives.
        m_pVB->GetDesc(&desc);
        const DWORD count = static_cast<DWORD>(order.size());
        IDirect3DVertexBuffer9* target = nullptr;
        HRESULT hr = m_pDevice->CreateVertexBuffer(count * m_vertexSize, desc.Usage, m_fvf, desc.Pool, &target, nullptr);
        if (FAILED(hr))
            return hr;
        void* from = nullptr;
        void* to = nullptr;
        if (FAILED(m_pVB->Lock(0, 0, &from, D3DLOCK_READONLY))) {
            target->Release();
            return D3DERR_INVALIDCALL;
        }
        if (FAILED(target->Lock(0, 0, &to, 0))) {
            m_pVB->Unlock();
            target->Release();
            return D3DERR_INVALIDCALL;
        }
        // Walking the new order covers dropped and split vertices alike: an old number missing
        // from it is not copied, and one listed twice, as 1 in {0, 1, 1}, is copied twice.
        for (DWORD n = 0; n < count; ++n)
            std::memcpy(static_cast<std::uint8_t*>(to) + static_cast<std::size_t>(n) * m_vertexSize,
                        static_cast<const std::uint8_t*>(from) + static_cast<std::size_t>(order[n]) * m_vertexSize,
                        m_vertexSize);
        target->Unlock();
        m_pVB->Unlock();
        // This gives up just the mesh's reference. A caller still holding the buffer from
        // GetVertexBuffer keeps the old vertices and must ask again to see the new ones.
        m_pVB->Release();
        m_pVB = target;
        m_vertices = count;
        return D3D_OK;
    }

    IDirect3DDevice9* m_pDevice;
    DWORD m_faces;
    DWORD m_vertices;
    DWORD m_options;
    DWORD m_fvf;
    UINT m_vertexSize;
    IDirect3DVertexBuffer9* m_pVB;
    IDirect3DIndexBuffer9* m_pIB;
    // One entry per face, all 0 at first, so a new mesh draws entirely as subset 0.
    std::vector<DWORD> m_attributes;
    bool m_bAttributesLocked = false;
    // Valid for the present face order and attributes; empty means unsorted.
    std::vector<D3DXATTRIBUTERANGE> m_table;
};

}  // namespace

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* pDevice,
                          ID3DXMesh** ppMesh)
{
    if (!ppMesh)
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    const UINT vertexSize = D3DXGetFVFVertexSize(fvf);
    const bool b32 = (options & D3DXMESH_32BIT) != 0;
    // These limits keep the later 32-bit products from overflowing: at most 5,592,405 faces give
    // 67,108,860 bytes of 32-bit indices, and vertex data stops at 256 MB. The vertex product is
    // widened to 64 bits before the comparison, as it could wrap first. A vertex size of 0 is
    // refused too.
    if (!pDevice || numFaces == 0 || numVertices == 0 || vertexSize == 0 || (!b32 && numVertices > kMaxVertices16) ||
        numFaces > 0x00FFFFFFu / 3 || numVertices > kMaxVertices32 ||
        static_cast<std::uint64_t>(numVertices) * vertexSize > 0x10000000u)
        return D3DERR_INVALIDCALL;
    const D3DPOOL vbPool = (options & D3DXMESH_VB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    const D3DPOOL ibPool = (options & D3DXMESH_IB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    HRESULT hr = pDevice->CreateVertexBuffer(numVertices * vertexSize, 0, fvf, vbPool, &vb, nullptr);
    if (FAILED(hr))
        return hr;
    hr = pDevice->CreateIndexBuffer(numFaces * 3 * (b32 ? 4 : 2), 0, b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, ibPool, &ib,
                                    nullptr);
    if (FAILED(hr)) {
        // No mesh exists yet to own the vertex buffer, so it is released here.
        vb->Release();
        return hr;
    }
    *ppMesh = new CMesh(pDevice, numFaces, numVertices, options, fvf, vertexSize, vb, ib);
    return D3D_OK;
}
