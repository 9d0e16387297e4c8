// Mesh optimisation: the plan (faces by attribute and for the vertex cache, vertices by
// first use, shared vertices split between attribute groups) and OptimizeInplace on
// the real device, drawing each subset after the vertices have moved.
#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include <meshoptimizer.h>

#include "../d3d9/DeviceFixture.h"
#include "d3dx9/D3DX9.h"
#include "d3dx9/MeshOptimize.h"

namespace d3dx9test {
namespace {

using Indices = std::vector<std::uint32_t>;
using Attributes = std::vector<DWORD>;
constexpr DWORD kSortCache = D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;

// The triangles of a plan in old vertex numbers, in face order.
Indices OldTriangles(const d3dx9::CMeshOptimizePlan& plan)
{
    Indices out;
    for (std::uint32_t i : plan.indices)
        out.push_back(plan.vertexOrder.at(i));
    return out;
}

// Two triangles sharing the edge 1-2 (vertex 3 unused, vertex 4 too).
const Indices kQuad = {0, 1, 2, 2, 1, 5};

struct PlanCase {
    const char* name;
    DWORD flags;
    Attributes attributes;
    std::size_t vertices;           // after the plan
    std::vector<D3DXATTRIBUTERANGE> table;
};

class MeshOptimizePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(MeshOptimizePlan, NumbersVerticesAndBuildsTheTable)
{
    const PlanCase& c = GetParam();
    d3dx9::CMeshOptimizePlan plan;
    ASSERT_EQ(d3dx9::PlanMeshOptimize(c.flags, kQuad, c.attributes, 6, 0xFFFF, plan), D3D_OK);
    EXPECT_EQ(plan.vertexOrder.size(), c.vertices);
    // Whatever the numbering, every face still names the same old vertices in the same winding.
    const Indices old = OldTriangles(plan);
    for (DWORD f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(old[f * 3 + k], kQuad[plan.faceOrder[f] * 3 + k]);
    }
    ASSERT_EQ(plan.table.size(), c.table.size());
    for (std::size_t i = 0; i < c.table.size(); ++i) {
        EXPECT_EQ(plan.table[i].AttribId, c.table[i].AttribId) << i;
        EXPECT_EQ(plan.table[i].FaceStart, c.table[i].FaceStart) << i;
        EXPECT_EQ(plan.table[i].FaceCount, c.table[i].FaceCount) << i;
        EXPECT_EQ(plan.table[i].VertexStart, c.table[i].VertexStart) << i;
        EXPECT_EQ(plan.table[i].VertexCount, c.table[i].VertexCount) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshOptimizePlan,
    ::testing::Values(
        // One attribute: the four used vertices by first use, the two unused dropped.
        PlanCase{"OneSubsetDropsUnusedVertices", kSortCache, {0, 0}, 4, {{0, 0, 2, 0, 4}}},
        // Vertices 1 and 2 serve both attributes: each subset gets its own copies.
        PlanCase{"SharedVerticesSplitPerSubset", kSortCache, {7, 3}, 6, {{3, 0, 1, 0, 3}, {7, 1, 1, 3, 3}}},
        PlanCase{"AttributeSortAloneSplitsToo", D3DXMESHOPT_ATTRSORT, {7, 3}, 6, {{3, 0, 1, 0, 3}, {7, 1, 1, 3, 3}}},
        // Without splitting the ranges overlap at the shared vertices.
        PlanCase{"DoNotSplitSharesTheVertices", kSortCache | D3DXMESHOPT_DONOTSPLIT, {7, 3}, 4, {{3, 0, 1, 0, 3}, {7, 1, 1, 0, 4}}},
        // Faces only: the vertex buffer stays as it is, ranges in the old numbers.
        PlanCase{"IgnoreVertsKeepsTheBuffer", kSortCache | D3DXMESHOPT_IGNOREVERTS, {7, 3}, 6, {{3, 0, 1, 1, 5}, {7, 1, 1, 0, 3}}},
        // Compaction alone: no table, the used vertices keep their order.
        PlanCase{"CompactAloneDropsUnused", D3DXMESHOPT_COMPACT, {7, 3}, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshOptimizePlanLimits, RefusesContradictionsAndGrowthBeyondTheIndexFormat)
{
    d3dx9::CMeshOptimizePlan plan;
    EXPECT_EQ(d3dx9::PlanMeshOptimize(D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER, kQuad, {0, 0}, 6, 0xFFFF, plan),
              D3DERR_INVALIDCALL);
    // Splitting needs six vertices; five are allowed.
    EXPECT_EQ(d3dx9::PlanMeshOptimize(kSortCache, kQuad, {0, 1}, 6, 5, plan), D3DXERR_CANNOTATTRSORT);
    EXPECT_EQ(d3dx9::PlanMeshOptimize(kSortCache | D3DXMESHOPT_DONOTSPLIT, kQuad, {0, 1}, 6, 5, plan), D3D_OK);
}

// A grid of quads with its triangles shuffled, for the vertex cache.
Indices ShuffledGrid(int size, std::uint32_t seed)
{
    Indices tris;
    auto at = [size](int x, int y) { return static_cast<std::uint32_t>(y * (size + 1) + x); };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            tris.insert(tris.end(), {at(x, y), at(x + 1, y), at(x, y + 1)});
            tris.insert(tris.end(), {at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    std::vector<std::size_t> order(tris.size() / 3);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    Indices out;
    for (std::size_t f : order)
        out.insert(out.end(), tris.begin() + f * 3, tris.begin() + f * 3 + 3);
    return out;
}

TEST(MeshOptimizePlanCache, OrdersEachSubsetForTheCacheKeepingItsFaces)
{
    const int size = 24;
    const Indices grid = ShuffledGrid(size, 5);
    const std::size_t faces = grid.size() / 3;
    const std::size_t vertices = (size + 1) * (size + 1);
    Attributes attributes(faces);
    for (std::size_t f = 0; f < faces; ++f)
        attributes[f] = f % 3 == 0 ? 1 : 0;
    d3dx9::CMeshOptimizePlan plan;
    ASSERT_EQ(d3dx9::PlanMeshOptimize(kSortCache, grid, attributes, static_cast<DWORD>(vertices), 0xFFFF, plan), D3D_OK);

    // Every face once, attribute 0 first.
    std::vector<DWORD> sortedOrder = plan.faceOrder;
    std::sort(sortedOrder.begin(), sortedOrder.end());
    std::vector<DWORD> all(faces);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(sortedOrder, all);
    EXPECT_TRUE(std::is_sorted(plan.attributes.begin(), plan.attributes.end()));
    const Indices old = OldTriangles(plan);
    for (std::size_t f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(old[f * 3 + k], grid[plan.faceOrder[f] * 3 + k]);
    }
    // The subsets' vertex ranges are disjoint and cover the new buffer.
    ASSERT_EQ(plan.table.size(), 2u);
    EXPECT_EQ(plan.table[0].VertexStart, 0u);
    EXPECT_EQ(plan.table[1].VertexStart, plan.table[0].VertexCount);
    EXPECT_EQ(plan.table[1].VertexStart + plan.table[1].VertexCount, plan.vertexOrder.size());
    // Reordered for a cache of 16 vertices: far fewer transforms per triangle than shuffled.
    const auto before = meshopt_analyzeVertexCache(grid.data(), grid.size(), vertices, 16, 0, 0);
    const auto after = meshopt_analyzeVertexCache(old.data(), old.size(), vertices, 16, 0, 0);
    EXPECT_LT(after.acmr, before.acmr * 0.7f) << before.acmr << " -> " << after.acmr;
}

struct PositionVertex {
    float x, y, z;
    D3DCOLOR color;
};

class MeshOptimizeDrawTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        D3DMATRIX id{};
        id._11 = id._22 = id._33 = id._44 = 1.0f;
        m_pDevice->SetTransform(D3DTS_WORLD, &id);
        m_pDevice->SetTransform(D3DTS_VIEW, &id);
        m_pDevice->SetTransform(D3DTS_PROJECTION, &id);
        m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // A quad over the view as two triangles sharing the diagonal: the left-top triangle
    // (attribute 1) red, the right-bottom one (attribute 0) green, the diagonal's
    // vertices shared by both. Vertex colours are per vertex, so the shared ones are grey.
    ID3DXMesh* MakeSharedQuad()
    {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(2, 5, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_DIFFUSE, m_pDevice, &mesh), D3D_OK);
        const PositionVertex v[5] = {{-1, 1, 0.5f, 0xFFFF0000},  {1, 1, 0.5f, 0xFF808080},  {-1, -1, 0.5f, 0xFF808080},
                                     {1, -1, 0.5f, 0xFF00FF00}, {9, 9, 9, 0xFFFFFFFF}};
        PositionVertex* vb = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vb));
        std::copy(v, v + 5, vb);
        mesh->UnlockVertexBuffer();
        WORD* ib = nullptr;
        mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
        const WORD faces[6] = {0, 1, 2, 2, 1, 3};
        std::copy(faces, faces + 6, ib);
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        attributes[0] = 1;
        attributes[1] = 0;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    std::vector<D3DCOLOR> Draw(ID3DXMesh* mesh, DWORD attribute)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_pDevice->BeginScene();
        EXPECT_EQ(mesh->DrawSubset(attribute), D3D_OK);
        m_pDevice->EndScene();
        return ReadBack();
    }
};

TEST_F(MeshOptimizeDrawTest, SharedVerticesAreSplitAndEachSubsetStillDrawsItsFaces)
{
    ID3DXMesh* mesh = MakeSharedQuad();
    ASSERT_NE(mesh, nullptr);
    ID3DXBuffer* remap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(kSortCache, nullptr, nullptr, nullptr, &remap), D3D_OK);
    // Vertex 4 was unused, vertices 1 and 2 serve both faces: 3 + 3.
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    ASSERT_NE(remap, nullptr);
    ASSERT_EQ(remap->GetBufferSize(), 6u * 4u);
    const DWORD* order = static_cast<const DWORD*>(remap->GetBufferPointer());
    EXPECT_EQ(std::multiset<DWORD>(order, order + 6), (std::multiset<DWORD>{0, 1, 1, 2, 2, 3}));
    // The moved vertices hold what the remap says.
    const float xs[5] = {-1, 1, -1, 1, 9};
    PositionVertex* vb = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vb)), D3D_OK);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(vb[n].x, xs[order[n]]) << n;
    mesh->UnlockVertexBuffer();
    remap->Release();

    // Attribute 0, the right-bottom triangle: green corner at the bottom right.
    auto pixels = Draw(mesh, 0);
    EXPECT_GT(d3d9test::Channel(Pixel(pixels, 60, 44), 1), 200);
    EXPECT_EQ(Pixel(pixels, 3, 3), 0u);
    // Attribute 1, the left-top triangle: red corner at the top left.
    pixels = Draw(mesh, 1);
    EXPECT_GT(d3d9test::Channel(Pixel(pixels, 3, 3), 2), 200);
    EXPECT_EQ(Pixel(pixels, 60, 44), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshOptimizeDrawTest, RefusalsLeaveTheMeshAsItWas)
{
    ID3DXMesh* mesh = MakeSharedQuad();
    ASSERT_NE(mesh, nullptr);
    const DWORD badAdjacency[6] = {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0xFFFFFFFFu, 0xFFFFFFFFu};  // face 2 does not exist
    EXPECT_EQ(mesh->OptimizeInplace(kSortCache, badAdjacency, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->GetNumVertices(), 5u);
    DWORD size = 7;
    mesh->GetAttributeTable(nullptr, &size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshOptimizeDrawTest, SixteenBitMeshCannotSplitPastItsIndexRange)
{
    // 21,845 faces use all 65,535 vertices once; one more face of another attribute
    // reuses three of them, which splitting would copy.
    const DWORD faces = 21846;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(faces, 0xFFFF, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, m_pDevice, &mesh), D3D_OK);
    WORD* ib = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
    for (DWORD i = 0; i < 0xFFFF; ++i)
        ib[i] = static_cast<WORD>(i);
    ib[0xFFFF] = 0;
    ib[0xFFFF + 1] = 1;
    ib[0xFFFF + 2] = 2;
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    attributes[faces - 1] = 1;
    mesh->UnlockAttributeBuffer();
    EXPECT_EQ(mesh->OptimizeInplace(kSortCache, nullptr, nullptr, nullptr, nullptr), D3DXERR_CANNOTATTRSORT);
    EXPECT_EQ(mesh->GetNumVertices(), 0xFFFFu);
    EXPECT_EQ(mesh->OptimizeInplace(kSortCache | D3DXMESHOPT_DONOTSPLIT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 0xFFFFu);
    EXPECT_EQ(mesh->Release(), 0u);
}

}  // namespace
}  // namespace d3dx9test
