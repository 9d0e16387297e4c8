// The mesh build: small meshes with their vertex and face counts, normals, formats and
// printed lines; texture seams, doubles, non-mutual neighbours, colours, materials and
// skins; and input the files do not settle.
#include "MeshBuildFixture.h"

#include <cmath>

namespace meshtest {
namespace {

const CVec3 kA{0, 0, 0}, kB{1, 0, 0}, kC{0, 1, 0}, kD{1, 1, 1};
// The face normals of a, b, c and c, b, d: normalize((c - a) × (b - a)).
const D3DXVECTOR3 kNormalAbc(0, 0, -1);
const D3DXVECTOR3 kNormalCbd = Normalized(D3DXVECTOR3(1, 1, -1));

// Two triangles a, b, c and c, b, d sharing the edge b-c.
CMeshSource TwoTriangles(std::uint32_t groups0, std::uint32_t groups1)
{
    CMeshSource s;
    s.vertices = {kA, kB, kC, kD};
    s.faces = {{0, 1, 2, groups0}, {2, 1, 3, groups1}};
    return s;
}

TEST_F(MeshBuildTest, TwoTrianglesInOneGroupShareTheirEdgeAndPrintEveryStep)
{
    const CBuilt built = Build(TwoTriangles(1, 1));
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_EQ(built.output,
              "Parsing vertices...\n"
              "v[00]=(0.00, 0.00, 0.00);\n"
              "v[01]=(1.00, 0.00, 0.00);\n"
              "v[02]=(0.00, 1.00, 0.00);\n"
              "v[03]=(1.00, 1.00, 1.00);\n"
              "Parsing faces...\n"
              "Solving face adjacency...\n"
              "4 vertices, 2 faces...\n"
              "Done writing pre-data...\n"
              "Done writing smooth-data...\n"
              "Done writing normal-data...\n"
              "Size of vertice 24 bytes (fvf format 0x00000012).\n"
              "Optimizing 4 vertices and 2 faces...\n"
              "Optimized mesh: 4 vertices (96 bytes), 2 faces...\n");
    EXPECT_FALSE(built.bSkinned);
    EXPECT_EQ(built.pMesh->GetNumFaces(), 2u);
    EXPECT_EQ(built.pMesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    ASSERT_EQ(built.vertices.size(), 4u);
    const D3DXVECTOR3 shared = Normalized(kNormalAbc + kNormalCbd);
    EXPECT_TRUE(Near(built.At({0, 0, 0}).at(0).normal, kNormalAbc));
    EXPECT_TRUE(Near(built.At({1, 1, 1}).at(0).normal, kNormalCbd));
    EXPECT_TRUE(Near(built.At({1, 0, 0}).at(0).normal, shared));
    EXPECT_TRUE(Near(built.At({0, 1, 0}).at(0).normal, shared));
}

// The Part's table of small meshes: vertex and face counts after the build.
struct CountCase {
    const char* name;
    CMeshSource source;
    std::size_t vertices;
    DWORD faces;
};

class MeshBuildCounts : public MeshBuildTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(MeshBuildCounts, GivesTheVerticesAndFaces)
{
    const CBuilt built = Build(GetParam().source);
    ASSERT_NE(built.pMesh, nullptr) << built.output;
    EXPECT_EQ(built.vertices.size(), GetParam().vertices) << built.output;
    EXPECT_EQ(built.pMesh->GetNumFaces(), GetParam().faces);
}

CMeshSource WithChannel0(CMeshSource s, const std::vector<std::vector<std::uint32_t>>& uvFaces)
{
    s.uvVertices[0] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0.25f, 0.75f, 0}};
    s.uvFaces[0] = uvFaces;
    return s;
}

// A fan of three faces on one edge (0-1): the last one wins, so 0 → 2 but 2 → 1.
CMeshSource ThreeOnOneEdge()
{
    CMeshSource s;
    s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    s.faces = {{0, 1, 2, 1}, {0, 1, 3, 1}, {0, 1, 4, 1}};
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshBuildCounts,
    ::testing::Values(
        CountCase{"OneGroup", TwoTriangles(1, 1), 4, 2},
        CountCase{"GroupsSharingNoBit", TwoTriangles(1, 2), 6, 2},
        CountCase{"GroupsSharingOneBit", TwoTriangles(0x81, 0x80000080u), 4, 2},
        CountCase{"NoGroupAtAll", TwoTriangles(0, 0), 6, 2},
        // Stored corners are c, b, a (and d, b, c): the texture faces name them in that
        // order, giving the edge's b and c the same coordinates from both faces, or not.
        CountCase{"SameCoordinatesAtTheEdge", WithChannel0(TwoTriangles(1, 1), {{2, 1, 0}, {3, 1, 2}}), 4, 2},
        CountCase{"TextureSeamAtTheEdge", WithChannel0(TwoTriangles(1, 1), {{2, 1, 0}, {3, 4, 5}}), 6, 2},
        // A seam that ends at c: c welds, b stays split.
        CountCase{"SeamEndingAtOneCorner", WithChannel0(TwoTriangles(1, 1), {{2, 1, 0}, {3, 4, 2}}), 5, 2},
        CountCase{"ThreeFacesOnOneEdge", ThreeOnOneEdge(), 7, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The cube from -1 to 1 as 12 faces, each side in its own smoothing group, wound so
// that the build's normals point outward.
CMeshSource Cube()
{
    CMeshSource s;
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int bit = 1 << axis;
            const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
            const int base = side ? bit : 0;
            const std::uint32_t q[4] = {static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(base | u),
                                        static_cast<std::uint32_t>(base | u | v), static_cast<std::uint32_t>(base | v)};
            const std::uint32_t group = 1u << (axis * 2 + side);
            for (const auto& t : {std::array<std::uint32_t, 3>{q[0], q[1], q[2]}, std::array<std::uint32_t, 3>{q[0], q[2], q[3]}}) {
                const CVec3 a = s.vertices[t[0]], b = s.vertices[t[1]], c = s.vertices[t[2]];
                D3DXVECTOR3 n;
                const D3DXVECTOR3 ca(c.x - a.x, c.y - a.y, c.z - a.z), ba(b.x - a.x, b.y - a.y, b.z - a.z);
                D3DXVec3Cross(&n, &ca, &ba);
                const float outward = (&n.x)[axis] * (side ? 1.0f : -1.0f);
                if (outward > 0)
                    s.faces.push_back({t[0], t[1], t[2], group});
                else
                    s.faces.push_back({t[0], t[2], t[1], group});
            }
        }
    }
    return s;
}

TEST_F(MeshBuildTest, CubeWithSixGroupsHasFourVerticesPerSideWithTheSideNormal)
{
    const CBuilt built = Build(Cube());
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_TRUE(built.Printed("8 vertices, 12 faces...\n"));
    ASSERT_EQ(built.vertices.size(), 24u);
    for (const CMeshVertex& v : built.vertices) {
        // A unit axis, pointing out of the side the vertex lies on.
        EXPECT_NEAR(std::fabs(v.normal.x) + std::fabs(v.normal.y) + std::fabs(v.normal.z), 1.0f, 1e-6f);
        EXPECT_NEAR(D3DXVec3Dot(&v.normal, &v.position), 1.0f, 1e-6f);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(built.At({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f}).size(), 3u);
}

TEST_F(MeshBuildTest, DoubleFaceIsReportedAndGetsNoAdjacency)
{
    CMeshSource s;
    s.vertices = {kA, kB, kC};
    s.faces = {{0, 1, 2, 1}, {2, 1, 0, 1}};
    const CBuilt built = Build(s);
    ASSERT_NE(built.pMesh, nullptr);
    // Once per corner of the face whose edges are walked.
    EXPECT_TRUE(built.Printed("Solving face adjacency...\n"
                              "Face 1 is a double of 0.\nFace 1 is a double of 0.\nFace 1 is a double of 0.\n"
                              "Face 0 is a double of 1.\nFace 0 is a double of 1.\nFace 0 is a double of 1.\n"
                              "3 vertices, 2 faces...\n"));
    EXPECT_EQ(built.vertices.size(), 6u);  // no neighbour, so nothing welds
}

TEST_F(MeshBuildTest, NeighbourThatDoesNotAnswerIsReportedAndNotWelded)
{
    const CBuilt built = Build(ThreeOnOneEdge());
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_TRUE(built.Printed("Done writing pre-data...\nface 2 is not mutually adjacent to 0...\nDone writing smooth-data...\n"));
    // Faces 1 and 2 weld along the edge; face 0 keeps its own three.
    EXPECT_EQ(built.At({0, 0, 0}).size(), 2u);
    EXPECT_EQ(built.At({0, 0, 1}).size(), 1u);
}

TEST_F(MeshBuildTest, ChannelsZeroAndTwoWithoutOneCarryOneTextureChannel)
{
    CMeshSource s = TwoTriangles(1, 1);
    s.uvVertices[0] = {{0.25f, 0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    s.uvFaces[0] = {{2, 1, 0}, {3, 1, 2}};
    s.uvVertices[2] = {{0.75f, 0.75f, 0}};
    s.uvFaces[2] = {{0, 0, 0}, {0, 0, 0}};
    const CBuilt built = Build(s);
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_EQ(built.pMesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_TRUE(built.Printed("Size of vertice 32 bytes (fvf format 0x00000112).\n"));
    // Vertex a carries channel 0's (u, v) of texture vertex 0 (a is stored corner 2).
    EXPECT_EQ(built.At({0, 0, 0}).at(0).uv[0][0], 0.25f);
    EXPECT_EQ(built.At({0, 0, 0}).at(0).uv[0][1], 0.5f);
}

TEST_F(MeshBuildTest, AllEightChannelsAndColoursMakeTheWidestFormat)
{
    CMeshSource s = TwoTriangles(1, 1);
    for (unsigned ch = 0; ch < 8; ++ch) {
        s.uvVertices[ch] = {{static_cast<float>(ch), 0, 0}};
        s.uvFaces[ch] = {{0, 0, 0}, {0, 0, 0}};
    }
    // r, g, b, a: 1 and above → 255, 0 and below → 0, between rounded.
    s.colors = {{1, 0.5f, 0, 1}, {2, -1, 0.2f, 0.5f}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    const CBuilt built = Build(s);
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_EQ(built.pMesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX8));
    EXPECT_EQ(built.pMesh->GetNumBytesPerVertex(), 12u + 12u + 4u + 64u);
    EXPECT_EQ(built.At({0, 0, 0}).at(0).diffuse, 0xFFFF8000u);
    EXPECT_EQ(built.At({1, 0, 0}).at(0).diffuse, 0x80FF0033u);
    EXPECT_EQ(built.At({1, 0, 0}).at(0).uv[7][0], 7.0f);
}

TEST_F(MeshBuildTest, SkinnedVertexWithTwoInfluencesHasTwoWeightsAndTheBonesOfTheList)
{
    CMeshSource s = TwoTriangles(1, 1);
    s.skin[0] = {{"Bone01", 0.75f}, {"Bone02", 0.25f}};
    s.skin[3] = {{"Bone03", 0.5f}, {"Bone01", 0.25f}, {"Bone02", 0.125f}, {"Bone04", 0.125f}};
    // The node's list already holds Bone02: it keeps index 0.
    const CBuilt built = Build(s, {CString("Bone02")});
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_TRUE(built.bSkinned);
    EXPECT_TRUE(built.Printed("Parsing skin-data...\n4 skinned vertices, 3 bones...\n"));
    EXPECT_EQ(built.pMesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL));
    EXPECT_TRUE(built.Printed("Size of vertice 40 bytes (fvf format 0x0000101c).\n"));
    // A fourth influence is ignored: Bone04 never joins the list.
    ASSERT_EQ(built.bones.size(), 3u);
    EXPECT_STREQ(built.bones[0].c_str(), "Bone02");
    EXPECT_STREQ(built.bones[1].c_str(), "Bone01");
    EXPECT_STREQ(built.bones[2].c_str(), "Bone03");
    const CMeshVertex a = built.At({0, 0, 0}).at(0);
    EXPECT_EQ(a.weights[0], 0.75f);
    EXPECT_EQ(a.weights[1], 0.25f);
    EXPECT_EQ(a.weights[2], 0.0f);
    EXPECT_EQ(a.bones[0], 1);
    EXPECT_EQ(a.bones[1], 0);
    EXPECT_EQ(a.bones[2], 0);
    EXPECT_EQ(a.bones[3], 0);
    const CMeshVertex d = built.At({1, 1, 1}).at(0);
    EXPECT_EQ(d.bones[0], 2);
    EXPECT_EQ(d.bones[1], 1);
    EXPECT_EQ(d.bones[2], 0);
    EXPECT_EQ(d.weights[2], 0.125f);
    // No skin data: weights 0, bone 0.
    EXPECT_EQ(built.At({1, 0, 0}).at(0).weights[0], 0.0f);
}

TEST_F(MeshBuildTest, BoneBeyondIndex255JoinsTheListButWeighsNothing)
{
    std::vector<CString> bones;
    for (int i = 0; i < 256; ++i)
        bones.emplace_back(CString::Format(16, "B%d", i));
    CMeshSource s = TwoTriangles(1, 1);
    s.skin[0] = {{"B255", 0.5f}, {"Late", 0.5f}};
    const CBuilt built = Build(s, bones);
    ASSERT_NE(built.pMesh, nullptr);
    ASSERT_EQ(built.bones.size(), 257u);
    EXPECT_STREQ(built.bones[256].c_str(), "Late");
    const CMeshVertex a = built.At({0, 0, 0}).at(0);
    EXPECT_EQ(a.bones[0], 255);
    EXPECT_EQ(a.weights[0], 0.5f);
    EXPECT_EQ(a.bones[1], 0);
    EXPECT_EQ(a.weights[1], 0.0f);
}

TEST_F(MeshBuildTest, MaterialsBecomeSubsetsAndSplitTheVerticesTheyShare)
{
    CMeshSource s = TwoTriangles(1, 1);
    s.materials = {3, 1, 9};  // the third id has no face
    const CBuilt built = Build(s);
    ASSERT_NE(built.pMesh, nullptr);
    // Welded to four, then each subset takes its own copy of the shared edge.
    EXPECT_TRUE(built.Printed("Optimizing 4 vertices and 2 faces...\nOptimized mesh: 6 vertices (144 bytes), 2 faces...\n"));
    DWORD size = 0;
    built.pMesh->GetAttributeTable(nullptr, &size);
    ASSERT_EQ(size, 2u);
    D3DXATTRIBUTERANGE table[2];
    built.pMesh->GetAttributeTable(table, &size);
    EXPECT_EQ(table[0].AttribId, 1u);
    EXPECT_EQ(table[1].AttribId, 3u);
    // The shared edge's normals survive the split.
    for (const CMeshVertex& v : built.At({1, 0, 0}))
        EXPECT_TRUE(Near(v.normal, Normalized(kNormalAbc + kNormalCbd)));
}

// Input the files do not settle: each builds what it safely can, or nothing.
struct BadCase {
    const char* name;
    std::string body;  // inner tags of the mesh tag
    bool built;
    std::size_t vertices;
    std::vector<std::string> lines;
};

class MeshBuildBadInput : public MeshBuildTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(MeshBuildBadInput, StaysInsideTheArrays)
{
    const CBuilt built = BuildMarkup(SceneFile("<mesh id=Mesh01>" + GetParam().body + "</mesh>"));
    EXPECT_EQ(built.pMesh != nullptr, GetParam().built) << built.output;
    EXPECT_EQ(built.vertices.size(), GetParam().vertices);
    for (const std::string& line : GetParam().lines)
        EXPECT_TRUE(built.Printed(line)) << line << " in\n" << built.output;
}

std::string Tags(const CMeshSource& s)
{
    return s.Body();
}

std::string Only(std::vector<CVec3> vertices, std::vector<CFace> faces)
{
    CMeshSource s;
    s.vertices = std::move(vertices);
    s.faces = std::move(faces);
    return s.Body();
}

std::string FacesFirst()
{
    CMeshSource faces;
    faces.faces = {{0, 1, 2, 1}};
    CMeshSource vertices;
    vertices.vertices = {kA, kB, kC};
    return faces.Body() + vertices.Body();
}

std::string UVVerticesWithoutFaces()
{
    CMeshSource s = TwoTriangles(1, 1);
    s.uvVertices[0] = {{0.5f, 0.5f, 0}};
    return s.Body();
}

std::string ChannelAboveSeven()
{
    CMeshSource s = TwoTriangles(1, 1);
    s.uvVertices[9] = {{0.5f, 0.5f, 0}};
    s.uvFaces[9] = {{0, 0, 0}, {0, 0, 0}};
    return s.Body();
}

std::string SkinOutsideTheVertices()
{
    CMeshSource s = TwoTriangles(1, 1);
    s.skin[4] = {{"Bone01", 1.0f}};
    s.skin[4000000000u] = {{"Bone02", 1.0f}};
    return s.Body();
}

std::string TextureIndicesOutside()
{
    CMeshSource s = TwoTriangles(1, 1);
    s.uvVertices[0] = {{0.5f, 0.5f, 0}};
    s.uvFaces[0] = {{7, 0xFFFFFFFFu, 0}};  // and no entry at all for face 1
    return s.Body();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshBuildBadInput,
    ::testing::Values(
        BadCase{"Empty", "", false, 0, {"0 vertices, 0 faces...\n", "D3DXCreateMeshFVF failed...\n"}},
        // Faces are checked against the positions read before them.
        BadCase{"FacesBeforeVertices", FacesFirst(), false, 0,
                {"Parsing faces...\nSolving face adjacency...\nParsing vertices...\n", "3 vertices, 1 faces...\n",
                 "Face 0 uses invalid vertices (2).\n", "D3DXCreateMeshFVF failed...\n"}},
        BadCase{"FaceIndexOutsideTheVertices", Only({kA, kB, kC}, {{0, 1, 2, 1}, {0, 1, 99, 1}}), true, 3,
                {"3 vertices, 2 faces...\n", "Face 1 uses invalid vertices (99).\n", "Optimizing 3 vertices and 1 faces...\n"}},
        BadCase{"NegativeFaceIndex", Only({kA, kB, kC}, {{0, 0xFFFFFFFFu, 2, 1}}), false, 0,
                {"Face 0 uses invalid vertices (-1).\n"}},
        BadCase{"DataTagWithoutText", "<vertices></vertices><faces/><mat-ids/>" + Only({}, {{0, 1, 2, 1}}), false, 0,
                {"Parsing vertices...\nParsing faces...\n", "Parsing material ids...\n"}},
        // Present (a texture vertex exists) but no texture faces: coordinates 0.
        BadCase{"UVVerticesWithoutUVFaces", UVVerticesWithoutFaces(), true, 4, {"(fvf format 0x00000112)"}},
        BadCase{"TextureIndicesOutside", TextureIndicesOutside(), true, 4, {"(fvf format 0x00000112)"}},
        BadCase{"ChannelAboveSeven", ChannelAboveSeven(), true, 4, {"Parsing uv-faces...\n", "(fvf format 0x00000012)"}},
        BadCase{"SkinIndexOutsideTheVertices", SkinOutsideTheVertices(), true, 4, {"4 skinned vertices, 0 bones...\n"}},
        BadCase{"ColoursShorterThanTheVertices", "<vertex-colors>" + CBytes().F32(1).F32(0).F32(0).Text() +
                                                     "</vertex-colors>" + Tags(TwoTriangles(1, 1)),
                true, 4, {"(fvf format 0x00000052)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshBuildTest, ColoursCutShortReadZeroAndNotANumberReadsAsZero)
{
    CMeshSource s = TwoTriangles(1, 1);
    s.colors = {{std::nanf(""), 1, 1, 1}};
    const CBuilt built = Build(s);
    ASSERT_NE(built.pMesh, nullptr);
    EXPECT_EQ(built.At({0, 0, 0}).at(0).diffuse, 0xFF00FFFFu);
    EXPECT_EQ(built.At({1, 0, 0}).at(0).diffuse, 0u);
}

// More vertices than 16-bit indices reach: the creation fails and there is no mesh.
TEST_F(MeshBuildTest, MoreThan65535VerticesLeaveNoMesh)
{
    const int n = 105;  // 105 × 105 quads, faceted: 6 vertices each after the build
    CMeshSource s;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x)
            s.vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::uint32_t i = y * (n + 1) + x;
            s.faces.push_back({i, i + 1, i + n + 1, 0});
            s.faces.push_back({i + 1, i + n + 2, i + n + 1, 0});
        }
    }
    const CBuilt built = Build(s);
    EXPECT_EQ(built.pMesh, nullptr);
    EXPECT_TRUE(built.Printed("Optimizing 66150 vertices and 22050 faces...\nD3DXCreateMeshFVF failed...\n"));
    EXPECT_FALSE(built.Printed("Optimized mesh"));
}

} // namespace
} // namespace meshtest
