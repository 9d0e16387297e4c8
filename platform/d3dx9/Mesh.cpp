// D3DX 9 stand-in: ID3DXMesh on the device's vertex and index buffers; optimisation with
// meshoptimizer.
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include <meshoptimizer.h>

#include "d3d9/Fvf.h"
#include "base/ComObject.h"
#include "d3dx9/D3DX9Mesh.h"

UINT D3DXGetFVFVertexSize(DWORD fvf) { return d3d9::FvfVertexSize(fvf); }

namespace {

class CMesh final : public base::CComObject<ID3DXMesh> {
public:
    CMesh(IDirect3DDevice9* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf, UINT vertexSize,
          IDirect3DVertexBuffer9* vb, IDirect3DIndexBuffer9* ib)
        : m_pDevice(device), m_faces(faces), m_vertices(vertices), m_options(options), m_fvf(fvf),
          m_vertexSize(vertexSize), m_pVB(vb), m_pIB(ib), m_attributes(faces, 0)
    {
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
            for (const D3DXATTRIBUTERANGE& r : m_table) {
                if (r.AttribId == attribId && r.FaceCount > 0)
                    return m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                           r.FaceStart * 3, r.FaceCount);
            }
            return D3D_OK;
        }
        // Unsorted: one draw per run of faces with this attribute.
        HRESULT result = D3D_OK;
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
        if (m_bAttributesLocked)
            return D3DERR_INVALIDCALL;
        std::vector<std::uint32_t> indices;
        if (!ReadIndices(indices))
            return D3DERR_INVALIDCALL;
        for (std::uint32_t i : indices) {
            if (i >= m_vertices)
                return D3DXERR_INVALIDMESH;
        }
        // order[new face] = old face.
        std::vector<DWORD> order(m_faces);
        std::iota(order.begin(), order.end(), 0u);
        const bool sort = (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
        if (sort) {
            std::stable_sort(order.begin(), order.end(),
                             [this](DWORD a, DWORD b) { return m_attributes[a] < m_attributes[b]; });
        }
        if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
            // Within each subset, meshoptimizer orders the triangles for the vertex cache.
            for (std::size_t start = 0; start < order.size();) {
                std::size_t end = start;
                while (end < order.size() && m_attributes[order[end]] == m_attributes[order[start]])
                    ++end;
                std::vector<unsigned int> subset;
                subset.reserve((end - start) * 3);
                for (std::size_t f = start; f < end; ++f) {
                    for (int k = 0; k < 3; ++k)
                        subset.push_back(indices[order[f] * 3 + k]);
                }
                std::vector<unsigned int> optimized(subset.size());
                meshopt_optimizeVertexCache(optimized.data(), subset.data(), subset.size(), m_vertices);
                // Map the optimised triangles back to their faces (the corners keep their
                // rotation, so a triangle is found by its first corner's position).
                std::vector<DWORD> subsetOrder = MatchTriangles(subset, optimized, order, start);
                std::copy(subsetOrder.begin(), subsetOrder.end(), order.begin() + static_cast<std::ptrdiff_t>(start));
                start = end;
            }
        }
        // Apply the new face order to indices and attributes.
        std::vector<std::uint32_t> newIndices(indices.size());
        std::vector<DWORD> newAttributes(m_faces);
        for (DWORD f = 0; f < m_faces; ++f) {
            for (int k = 0; k < 3; ++k)
                newIndices[f * 3 + k] = indices[order[f] * 3 + k];
            newAttributes[f] = m_attributes[order[f]];
        }
        if (!WriteIndices(newIndices))
            return D3DERR_INVALIDCALL;
        m_attributes = newAttributes;
        if (sort)
            BuildTable(newIndices);
        if (pFaceRemap)
            std::copy(order.begin(), order.end(), pFaceRemap);
        if (pAdjacencyOut) {
            std::vector<DWORD> oldToNew(m_faces);
            for (DWORD f = 0; f < m_faces; ++f)
                oldToNew[order[f]] = f;
            for (DWORD f = 0; f < m_faces; ++f) {
                for (int k = 0; k < 3; ++k) {
                    const DWORD adj = pAdjacencyIn ? pAdjacencyIn[order[f] * 3 + k] : 0xFFFFFFFFu;
                    pAdjacencyOut[f * 3 + k] = adj < m_faces ? oldToNew[adj] : 0xFFFFFFFFu;
                }
            }
        }
        if (ppVertexRemap) {
            *ppVertexRemap = nullptr;
            ID3DXBuffer* remap = nullptr;
            if (FAILED(D3DXCreateBuffer(m_vertices * 4, &remap)))
                return E_OUTOFMEMORY;
            auto* p = static_cast<DWORD*>(remap->GetBufferPointer());
            std::iota(p, p + m_vertices, 0u);
            *ppVertexRemap = remap;
        }
        return D3D_OK;
    }

private:
    template <class T>
    static HRESULT Hand(T* object, T** ppOut)
    {
        if (!ppOut)
            return D3DERR_INVALIDCALL;
        object->AddRef();
        *ppOut = object;
        return D3D_OK;
    }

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
                const auto v = static_cast<std::uint16_t>(in[i]);
                std::memcpy(static_cast<std::uint8_t*>(data) + i * 2, &v, 2);
            }
        }
        m_pIB->Unlock();
        return true;
    }

    // Which face of the subset each optimised triangle is. meshoptimizer only reorders
    // whole triangles, so each optimised triangle equals one input triangle.
    static std::vector<DWORD> MatchTriangles(const std::vector<unsigned int>& subset,
                                             const std::vector<unsigned int>& optimized, const std::vector<DWORD>& order,
                                             std::size_t start)
    {
        const std::size_t count = subset.size() / 3;
        std::vector<std::size_t> byKey(count);
        std::iota(byKey.begin(), byKey.end(), std::size_t{0});
        auto key = [](const unsigned int* t) { return std::array<unsigned int, 3>{t[0], t[1], t[2]}; };
        std::sort(byKey.begin(), byKey.end(),
                  [&](std::size_t a, std::size_t b) { return key(&subset[a * 3]) < key(&subset[b * 3]); });
        std::vector<bool> used(count, false);
        std::vector<DWORD> result;
        result.reserve(count);
        for (std::size_t t = 0; t < count; ++t) {
            const auto k = key(&optimized[t * 3]);
            auto it = std::lower_bound(byKey.begin(), byKey.end(), k,
                                       [&](std::size_t a, const std::array<unsigned int, 3>& v) { return key(&subset[a * 3]) < v; });
            while (it != byKey.end() && key(&subset[*it * 3]) == k && used[*it])
                ++it;
            if (it == byKey.end() || key(&subset[*it * 3]) != k)
                return std::vector<DWORD>(order.begin() + static_cast<std::ptrdiff_t>(start),
                                          order.begin() + static_cast<std::ptrdiff_t>(start + count));
            used[*it] = true;
            result.push_back(order[start + *it]);
        }
        return result;
    }

    void BuildTable(const std::vector<std::uint32_t>& indices)
    {
        m_table.clear();
        for (DWORD f = 0; f < m_faces;) {
            D3DXATTRIBUTERANGE r{m_attributes[f], f, 0, 0xFFFFFFFFu, 0};
            DWORD maxVertex = 0;
            while (f < m_faces && m_attributes[f] == r.AttribId) {
                for (int k = 0; k < 3; ++k) {
                    r.VertexStart = std::min<DWORD>(r.VertexStart, indices[f * 3 + k]);
                    maxVertex = std::max<DWORD>(maxVertex, indices[f * 3 + k]);
                }
                ++r.FaceCount;
                ++f;
            }
            r.VertexCount = maxVertex - r.VertexStart + 1;
            m_table.push_back(r);
        }
    }

    IDirect3DDevice9* m_pDevice;
    DWORD m_faces;
    DWORD m_vertices;
    DWORD m_options;
    DWORD m_fvf;
    UINT m_vertexSize;
    IDirect3DVertexBuffer9* m_pVB;
    IDirect3DIndexBuffer9* m_pIB;
    std::vector<DWORD> m_attributes;
    bool m_bAttributesLocked = false;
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
    if (!pDevice || numFaces == 0 || numVertices == 0 || vertexSize == 0 || (!b32 && numVertices > 0xFFFF) ||
        numFaces > 0x00FFFFFFu / 3 || numVertices > 0x00FFFFFFu ||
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
        vb->Release();
        return hr;
    }
    *ppMesh = new CMesh(pDevice, numFaces, numVertices, options, fvf, vertexSize, vb, ib);
    return D3D_OK;
}
