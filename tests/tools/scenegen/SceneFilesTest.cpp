// The generated scene files as the engine's markup reads them: the structure the disk
// looks for, consistent mesh arrays, the textures they name, and a tree that suits
// the disk's camera path.
#include "tools/scenegen/Butterfly.h"
#include "tools/scenegen/CameraPath.h"
#include "tools/scenegen/Content.h"
#include "tools/scenegen/SceneFile.h"

#include "d3dx9/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace scenegen;

const std::string kGfx = std::string(DISK_RUN_DIR) + "/gfx";

class SceneFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new SceneFile(ReadSceneFile(kGfx + "/tree6.tkml"));
        s_butterfly = new SceneFile(ReadSceneFile(kGfx + "/butterfly.tkml"));
    }
    static void TearDownTestSuite()
    {
        delete s_tree;
        delete s_butterfly;
        s_tree = s_butterfly = nullptr;
    }

    static void ForEachNode(const std::vector<FileNode>& nodes, const std::function<void(const FileNode&)>& fn)
    {
        for (const FileNode& n : nodes) {
            fn(n);
            ForEachNode(n.children, fn);
        }
    }

    static SceneFile* s_tree;
    static SceneFile* s_butterfly;
};

SceneFile* SceneFiles::s_tree = nullptr;
SceneFile* SceneFiles::s_butterfly = nullptr;

TEST_F(SceneFiles, ButterflyHasItsAnimationRangeAndNode)
{
    const SceneFile& b = *s_butterfly;
    ASSERT_TRUE(b.hasAnimation);
    EXPECT_LE(b.firstFrame, 60);
    EXPECT_GE(b.lastFrame, 78);
    EXPECT_GT(b.frameRate, 0.0f);
    EXPECT_GT(b.tickRate, 0);
    const FileNode* butterfly = FindNode(b.nodes, "Butterfly");
    ASSERT_NE(butterfly, nullptr);
    // The disk sets the node's own scale, position and turn every frame: keys on it
    // would fight that.
    EXPECT_TRUE(butterfly->rotationKeys.empty());
    EXPECT_EQ(butterfly->transform.scale.x, 1.0f);
}

TEST_F(SceneFiles, WingsBeatOverFrames60To78AndLoopWithoutAJump)
{
    const FileNode* butterfly = FindNode(s_butterfly->nodes, "Butterfly");
    ASSERT_NE(butterfly, nullptr);
    int animated = 0;
    ForEachNode(butterfly->children, [&](const FileNode& n) {
        if (n.rotationKeys.empty())
            return;
        ++animated;
        const unsigned tick = static_cast<unsigned>(s_butterfly->tickRate);
        EXPECT_EQ(n.rotationKeys.front().first, 60 * tick) << n.id;
        EXPECT_EQ(n.rotationKeys.back().first, 78 * tick) << n.id;
        for (std::size_t i = 1; i < n.rotationKeys.size(); ++i)
            EXPECT_GT(n.rotationKeys[i].first, n.rotationKeys[i - 1].first) << n.id;
        const Quat& first = n.rotationKeys.front().second;
        const Quat& last = n.rotationKeys.back().second;
        const float dot = first.x * last.x + first.y * last.y + first.z * last.z + first.w * last.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << n.id;
        // The wing swings through a real angle within the loop.
        float least = 1;
        for (const auto& k : n.rotationKeys)
            least = std::fmin(least, std::fabs(first.x * k.second.x + first.y * k.second.y + first.z * k.second.z +
                                               first.w * k.second.w));
        EXPECT_LT(least, std::cos(0.5f * 60.0f * kPi / 180.0f)) << n.id;
    });
    EXPECT_EQ(animated, 2);
}

TEST_F(SceneFiles, ButterflyReadsAtTheDisksScale)
{
    const FileNode* butterfly = FindNode(s_butterfly->nodes, "Butterfly");
    ASSERT_NE(butterfly, nullptr);
    float minX = 1e9f, maxX = -1e9f;
    ForEachNode(butterfly->children, [&](const FileNode& n) {
        const FileMesh* mesh = s_butterfly->FindMesh(n.meshId);
        if (!mesh)
            return;
        for (const Vec3& p : mesh->positions) {
            minX = std::fmin(minX, p.x + n.transform.translation.x);
            maxX = std::fmax(maxX, p.x + n.transform.translation.x);
        }
    });
    // Scaled by 0.05 the wingspan is 12 to 24 world units: a dozen pixels or more at 250.
    EXPECT_GT((maxX - minX) * 0.05f, 12.0f);
    EXPECT_LT((maxX - minX) * 0.05f, 24.0f);
}

TEST_F(SceneFiles, TreeHasAnAmbientLightAndASunShiningDown)
{
    std::set<std::string> types;
    for (const FileNode& n : s_tree->nodes) {
        if (n.kind != "light")
            continue;
        types.insert(n.lightType);
        EXPECT_GT(n.intensity, 0.0f);
        if (n.lightType == "direct") {
            Vec3 r0, r1, r2;
            QuatToRows(n.transform.rotation, r0, r1, r2);
            // (0, 0, -1) turned by the rotation: the last row, negated.
            EXPECT_LT(-r2.z, -0.5f) << "the sun must shine downward";
        }
    }
    EXPECT_EQ(types, (std::set<std::string>{"ambient", "direct"}));
}

TEST_F(SceneFiles, MeshArraysAreConsistentAndWithinTheVertexLimit)
{
    for (const SceneFile* file : {s_tree, s_butterfly}) {
        int meshNodes = 0;
        ForEachNode(file->nodes, [&](const FileNode& n) {
            if (n.kind != "geomobject")
                return;
            ++meshNodes;
            const FileMesh* mesh = file->FindMesh(n.meshId);
            ASSERT_NE(mesh, nullptr) << n.id;
            ASSERT_FALSE(n.materials.empty()) << n.id;
            const std::size_t vertices = mesh->positions.size();
            ASSERT_GT(mesh->faces.size(), 0u) << n.id;
            for (const auto& f : mesh->faces)
                for (int k = 0; k < 3; ++k)
                    ASSERT_LT(f[k], vertices) << n.id;
            ASSERT_EQ(mesh->uvFaces.size(), mesh->faces.size()) << n.id;
            for (const auto& f : mesh->uvFaces)
                for (int k = 0; k < 3; ++k)
                    ASSERT_LT(f[k], mesh->uvs.size()) << n.id;
            EXPECT_TRUE(mesh->colors.empty() || mesh->colors.size() == vertices) << n.id;
            ASSERT_EQ(mesh->materialIds.size(), mesh->faces.size()) << n.id;
            for (std::uint16_t id : mesh->materialIds)
                ASSERT_LT(id, n.materials.size()) << n.id;
            // Every corner its own vertex before welding: still a 16-bit index buffer.
            EXPECT_LE(mesh->faces.size() * 3, 65535u) << n.id;
        });
        EXPECT_GT(meshNodes, 0);
    }
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SceneFiles, EveryNamedTextureIsThereAndTransparentOnesHaveAlpha)
{
    int transparent = 0;
    for (const SceneFile* file : {s_tree, s_butterfly})
        ForEachNode(file->nodes, [&](const FileNode& n) {
            for (const FileMaterial& m : n.materials) {
                if (m.texture.empty())
                    continue;
                ASSERT_EQ(m.texture.rfind("/gfx/", 0), 0u) << m.texture;
                const std::vector<std::uint8_t> bytes = ReadAll(std::string(DISK_RUN_DIR) + m.texture);
                d3dx9::CDecodedImage image;
                ASSERT_TRUE(d3dx9::DecodeImage(bytes.data(), bytes.size(), image)) << m.texture;
                if (m.transparent) {
                    ++transparent;
                    EXPECT_TRUE(m.twoSided) << n.id;
                    EXPECT_TRUE(image.bHasAlpha) << m.texture;
                    std::size_t clear = 0;
                    for (std::uint32_t p : image.pixels)
                        clear += (p >> 24) < 111;
                    // Cut-outs: a good share of texels fails the alpha test.
                    EXPECT_GT(clear, image.pixels.size() / 10) << m.texture;
                }
            }
        });
    EXPECT_GT(transparent, 0);
}

TEST_F(SceneFiles, TrunkFacesLookOutward)
{
    const FileNode* trunk = FindNode(s_tree->nodes, "Trunk");
    ASSERT_NE(trunk, nullptr);
    const FileMesh* mesh = s_tree->FindMesh(trunk->meshId);
    ASSERT_NE(mesh, nullptr);
    int outward = 0, counted = 0;
    for (const auto& f : mesh->faces) {
        const Vec3 a = mesh->positions[f[0]], b = mesh->positions[f[1]], c = mesh->positions[f[2]];
        const Vec3 centre = (a + b + c) * (1.0f / 3);
        // The trunk's own faces: low down, away from the roots' spread.
        if (centre.z < 30 || centre.z > 80)
            continue;
        const Vec3 normal = Cross(c - a, b - a); // the import's face normal
        ++counted;
        outward += Dot(normal, Vec3{centre.x, centre.y, 0}) > 0;
    }
    ASSERT_GT(counted, 50);
    EXPECT_GT(outward, counted * 95 / 100);
}

TEST_F(SceneFiles, TreeFitsTheCameraPath)
{
    // The camera's distance from the trunk's axis and the heights it looks at, over a
    // whole cycle of the path and every turn of the orbit.
    float nearest = 1e9f, highTarget = -1e9f;
    for (int n = 0; n < 760; n += 4)
        for (int a = 0; a < 2011; a += 37) {
            const CameraPose pose = CameraOnPath(static_cast<float>(n), static_cast<float>(a));
            nearest = std::fmin(nearest, std::hypot(pose.eye.x, pose.eye.y));
            highTarget = std::fmax(highTarget, pose.target.z);
        }
    float reach = 0, top = 0;
    for (const char* id : {"Trunk", "Leaves"}) {
        const FileNode* node = FindNode(s_tree->nodes, id);
        ASSERT_NE(node, nullptr) << id;
        for (const Vec3& p : s_tree->FindMesh(node->meshId)->positions) {
            reach = std::fmax(reach, std::hypot(p.x, p.y));
            top = std::fmax(top, p.z);
        }
    }
    // The camera never enters the crown, and the crown reaches above the highest
    // point the camera looks at, so a raised view still holds leaves.
    EXPECT_LT(reach + 20.0f, nearest);
    EXPECT_GT(top, highTarget + 40.0f);
    EXPECT_LT(top, highTarget + 160.0f);
    // The meadow runs out beyond the camera so it never looks past the ground's edge.
    const FileNode* meadow = FindNode(s_tree->nodes, "Meadow");
    ASSERT_NE(meadow, nullptr);
    float ground = 0;
    for (const Vec3& p : s_tree->FindMesh(meadow->meshId)->positions)
        ground = std::fmax(ground, std::hypot(p.x, p.y));
    EXPECT_GT(ground, 1000.0f);
    EXPECT_LT(ground, kFarPlane * 0.9f);
}

} // namespace

namespace {

// Fixed seeds only: the same content from every build on every machine (no clock, no
// process-wide generator, no uninitialised value reaches the files).
TEST(SceneGeneration, IsDeterministic)
{
    EXPECT_EQ(scenegen::TreeSceneText(), scenegen::TreeSceneText());
    EXPECT_EQ(scenegen::ButterflySceneText(), scenegen::ButterflySceneText());
}

} // namespace
