// disktool scene dump on the sample mesh files in meshes/: the build's lines as the scene
// loads, one build for two nodes of a file that show the same mesh, another for the same
// file under another path, and the skinned sample's skin line.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kMeshes = std::string(DISK_SOURCE_DIR) + "/tests/engine/scene/meshes/";

// disktool's standard output, or a skip when the tool was not built.
std::string Dump(const std::string& arguments, int& exitCode)
{
    const testsupport::ProgramRun run = testsupport::RunProgram(std::string(DISKTOOL_PATH) + " scene dump " + arguments);
    if (run.started)
        exitCode = run.exitCode;
    return run.out;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

const char kBoxBuild[] = "Parsing vertices...\n"
                         "v[00]=(-1.00, -1.00, -1.00);\n"
                         "v[01]=(1.00, -1.00, -1.00);\n"
                         "v[02]=(-1.00, 1.00, -1.00);\n"
                         "v[03]=(1.00, 1.00, -1.00);\n"
                         "v[04]=(-1.00, -1.00, 1.00);\n"
                         "v[05]=(1.00, -1.00, 1.00);\n"
                         "v[06]=(-1.00, 1.00, 1.00);\n"
                         "v[07]=(1.00, 1.00, 1.00);\n"
                         "Parsing faces...\n"
                         "Solving face adjacency...\n"
                         "8 vertices, 12 faces...\n"
                         "Done writing pre-data...\n"
                         "Done writing smooth-data...\n"
                         "Done writing normal-data...\n"
                         "Size of vertice 24 bytes (fvf format 0x00000012).\n"
                         "Optimizing 24 vertices and 12 faces...\n"
                         "Optimized mesh: 24 vertices (576 bytes), 12 faces...\n";

class MeshDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(DISKTOOL_PATH))
            GTEST_SKIP() << "disktool was not built";
    }
};

TEST_F(MeshDump, TwoNodesOfOneFileShareOneBuild)
{
    int exitCode = -1;
    const std::string out = Dump("--at 0 " + kMeshes + "box.tkml", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out, std::string(kBoxBuild) +
                       "at 0\n"
                       "Scene node 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 "
                       "0.0000 0.0000 0.0000 1.0000\n"
                       "  BoxA mesh 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 "
                       "-2.0000 0.0000 0.0000 1.0000\n"
                       "  BoxB mesh 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 "
                       "2.0000 0.0000 0.0000 1.0000\n");
}

TEST_F(MeshDump, SameFileUnderAnotherPathBuildsAgain)
{
    // Each path is a name space of its own, so the cache does not serve the second file.
    const std::string other = kMeshes + "../meshes/box.tkml";
    int exitCode = -1;
    const std::string out = Dump(kMeshes + "box.tkml " + other, exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out, std::string(kBoxBuild) + kBoxBuild);
}

TEST_F(MeshDump, SkinnedSamplePrintsItsSkinAndFormat)
{
    int exitCode = -1;
    const std::string out = Dump(kMeshes + "skinned.tkml", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(out.find("Solving face adjacency...\nParsing skin-data...\n4 skinned vertices, 2 bones...\n"
                       "4 vertices, 2 faces...\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Size of vertice 40 bytes (fvf format 0x0000101c).\n"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "Optimized mesh: 4 vertices (160 bytes), 2 faces...\n"), 1u) << out;
}

} // namespace
