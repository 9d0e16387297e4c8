// D3DX 9 stand-in: planning a mesh's in-place optimisation (face order by attribute and
// vertex cache, vertex order by first use, vertices split between attribute groups).
#include "d3dx9/MeshOptimize.h"

#include <algorithm>
#include <array>
#include <numeric>

#include <meshoptimizer.h>

namespace d3dx9 {

namespace {

using Triangle = std::array<std::uint32_t, 3>;

// The triangle turned so that its smallest index comes first (the winding is kept):
// the same face whichever corner an optimiser starts it with.
Triangle Canonical(const std::uint32_t* t)
{
    int first = 0;
    if (t[1] < t[first])
        first = 1;
    if (t[2] < t[first])
        first = 2;
    return {t[first], t[(first + 1) % 3], t[(first + 2) % 3]};
}

// Orders faces[begin, end) (old face numbers) for the vertex cache. The subset's
// vertices are numbered 0.. first (meshoptimizer's work grows with the vertex count it
// is given, and a mesh may have thousands of small subsets); `local` maps vertices to
// those numbers and is left all kUnset again. meshoptimizer hands back an index list,
// not a face order, so each of its triangles is matched back to a face of the subset;
// if one cannot be matched the subset keeps its order.
constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

void OrderForCache(const std::vector<std::uint32_t>& indices, std::vector<std::uint32_t>& local, bool strips,
                   DWORD* begin, DWORD* end)
{
    const std::size_t count = static_cast<std::size_t>(end - begin);
    std::vector<unsigned int> subset;
    std::vector<std::uint32_t> touched;
    subset.reserve(count * 3);
    for (const DWORD* f = begin; f != end; ++f) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = indices[static_cast<std::size_t>(*f) * 3 + k];
            if (local[v] == kUnset) {
                local[v] = static_cast<std::uint32_t>(touched.size());
                touched.push_back(v);
            }
            subset.push_back(local[v]);
        }
    }
    for (std::uint32_t v : touched)
        local[v] = kUnset;
    std::vector<unsigned int> optimized(subset.size());
    if (strips)
        meshopt_optimizeVertexCacheStrip(optimized.data(), subset.data(), subset.size(), touched.size());
    else
        meshopt_optimizeVertexCache(optimized.data(), subset.data(), subset.size(), touched.size());

    std::vector<std::pair<Triangle, std::size_t>> byTriangle(count);
    for (std::size_t i = 0; i < count; ++i)
        byTriangle[i] = {Canonical(&subset[i * 3]), i};
    std::sort(byTriangle.begin(), byTriangle.end());
    std::vector<bool> used(count, false);
    std::vector<DWORD> order;
    order.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        const Triangle key = Canonical(&optimized[t * 3]);
        auto it = std::lower_bound(byTriangle.begin(), byTriangle.end(), std::make_pair(key, std::size_t{0}));
        while (it != byTriangle.end() && it->first == key && used[it->second])
            ++it;
        if (it == byTriangle.end() || it->first != key)
            return;
        used[it->second] = true;
        order.push_back(begin[it->second]);
    }
    std::copy(order.begin(), order.end(), begin);
}

} // namespace

HRESULT PlanMeshOptimize(DWORD flags, const std::vector<std::uint32_t>& indices, const std::vector<DWORD>& attributes,
                         DWORD vertexCount, DWORD maxVertices, CMeshOptimizePlan& plan)
{
    const bool cache = (flags & D3DXMESHOPT_VERTEXCACHE) != 0;
    const bool strips = (flags & D3DXMESHOPT_STRIPREORDER) != 0;
    if (cache && strips)
        return D3DERR_INVALIDCALL;
    const DWORD faces = static_cast<DWORD>(attributes.size());
    plan = CMeshOptimizePlan{};
    plan.bSorted = (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;

    // Faces: by attribute, then for the cache within each subset.
    plan.faceOrder.resize(faces);
    std::iota(plan.faceOrder.begin(), plan.faceOrder.end(), 0u);
    if (plan.bSorted) {
        std::stable_sort(plan.faceOrder.begin(), plan.faceOrder.end(),
                         [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    }
    // Subsets as runs of one attribute in the new order: [start, end) each.
    std::vector<std::pair<DWORD, DWORD>> runs;
    for (DWORD start = 0; start < faces;) {
        DWORD end = start;
        while (end < faces && attributes[plan.faceOrder[end]] == attributes[plan.faceOrder[start]])
            ++end;
        runs.emplace_back(start, end);
        start = end;
    }
    if (cache || strips) {
        std::vector<std::uint32_t> local(vertexCount, kUnset);
        for (const auto& [start, end] : runs)
            OrderForCache(indices, local, strips, plan.faceOrder.data() + start, plan.faceOrder.data() + end);
    }

    // Vertices: by first use, one copy per subset when splitting, unused ones dropped.
    const bool moveVertices =
        !(flags & D3DXMESHOPT_IGNOREVERTS) && (plan.bSorted || (flags & D3DXMESHOPT_COMPACT));
    const bool split = plan.bSorted && !(flags & D3DXMESHOPT_DONOTSPLIT);
    plan.indices.resize(static_cast<std::size_t>(faces) * 3);
    plan.attributes.resize(faces);
    for (DWORD f = 0; f < faces; ++f)
        plan.attributes[f] = attributes[plan.faceOrder[f]];
    std::vector<DWORD> newIndex(vertexCount, kUnset);
    std::vector<DWORD> stamp(vertexCount, kUnset);  // the run that numbered a vertex last
    if (moveVertices && !plan.bSorted) {
        // COMPACT alone: the used vertices keep their order.
        std::vector<bool> usedVertex(vertexCount, false);
        for (std::uint32_t v : indices)
            usedVertex[v] = true;
        for (DWORD v = 0; v < vertexCount; ++v) {
            if (usedVertex[v]) {
                newIndex[v] = static_cast<DWORD>(plan.vertexOrder.size());
                plan.vertexOrder.push_back(v);
            }
        }
    }
    for (DWORD r = 0; r < runs.size(); ++r) {
        for (DWORD f = runs[r].first; f < runs[r].second; ++f) {
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t old = indices[plan.faceOrder[f] * 3 + k];
                std::uint32_t now = old;
                if (moveVertices) {
                    const bool fresh = split ? stamp[old] != r : newIndex[old] == kUnset;
                    if (fresh) {
                        if (plan.vertexOrder.size() >= maxVertices)
                            return D3DXERR_CANNOTATTRSORT;
                        newIndex[old] = static_cast<DWORD>(plan.vertexOrder.size());
                        stamp[old] = r;
                        plan.vertexOrder.push_back(old);
                    }
                    now = newIndex[old];
                }
                plan.indices[static_cast<std::size_t>(f) * 3 + k] = now;
            }
        }
    }
    if (!moveVertices) {
        plan.vertexOrder.resize(vertexCount);
        std::iota(plan.vertexOrder.begin(), plan.vertexOrder.end(), 0u);
    }

    if (plan.bSorted) {
        for (const auto& [start, end] : runs) {
            D3DXATTRIBUTERANGE range{attributes[plan.faceOrder[start]], start, end - start, 0xFFFFFFFFu, 0};
            DWORD last = 0;
            for (std::size_t i = static_cast<std::size_t>(start) * 3; i < static_cast<std::size_t>(end) * 3; ++i) {
                range.VertexStart = std::min<DWORD>(range.VertexStart, plan.indices[i]);
                last = std::max<DWORD>(last, plan.indices[i]);
            }
            range.VertexCount = last - range.VertexStart + 1;
            plan.table.push_back(range);
        }
    }
    return D3D_OK;
}

} // namespace d3dx9
