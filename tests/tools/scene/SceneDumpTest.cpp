// disktool scene dump, run as the built program on scene files: the printed tree at chosen
// times, several files in one scene, files that add nothing, bad arguments and engine errors.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using RunResult = testsupport::ProgramRun;

// Runs disktool in `folder` with the arguments; standard output only.
RunResult RunDisktool(const std::string& folder, const std::string& arguments)
{
    return testsupport::RunProgram("cd '" + folder + "' && " + DISKTOOL_PATH + " " + arguments);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const std::string FILES = SCENE_FILES_DIR;

// The matrix columns of a node at rest: the identity.
const std::string IDENTITY =
    " 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000";

TEST(SceneDump, PrintsTheTreeAtEachTime)
{
    // Paths are relative to the working folder; the expected output was checked by hand
    // (rotations about z, the spinner's slerp and its wrap after 100 frames at 4 s).
    const RunResult result = RunDisktool(FILES, "scene dump --at 0 --at 500 --at 1000 --at 4000 tree.tkml");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, ReadFile(FILES + "/tree.expected"));
}

TEST(SceneDump, LoadsFilesInOrderIntoOneScene)
{
    // The second file's nodes follow the first's under the one root, which takes the
    // second file's name; its nodes animate with tick 0, a node without a name shows
    // "-", a mirrored parent turns its child, and a tiny negative value prints as 0.
    const RunResult result = RunDisktool(FILES, "scene dump --at 0 --at 4294967295 tree.tkml second.tkml");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, ReadFile(FILES + "/both.expected"));
}

TEST(SceneDump, FilesThatAddNothing)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scene_dump_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "words.tkml") << "no tags here";
    std::ofstream(dir / "noscene.tkml") << "<tkml><animation first-frame=0 last-frame=10/><group id=Lost/></tkml>";
    struct Case {
        const char* arguments;
        std::string out;
    };
    const Case cases[] = {
        {"scene dump missing.tkml", ""},
        {"scene dump --at 7 missing.tkml words.tkml noscene.tkml", "at 7\n- node" + IDENTITY + "\n"},
        {"scene dump --at 1 --at 1 words.tkml", "at 1\n- node" + IDENTITY + "\nat 1\n- node" + IDENTITY + "\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunDisktool(dir.string(), c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments;
        EXPECT_EQ(result.out, c.out) << c.arguments;
    }
    std::filesystem::remove_all(dir);
}

TEST(SceneDump, UsageErrorsPrintNothing)
{
    const char* const cases[] = {
        "scene",
        "scene dump",
        "scene dump --at 5",
        "scene show tree.tkml",
        "scene dump --at tree.tkml",
        "scene dump tree.tkml --at",
        "scene dump --at -1 tree.tkml",
        "scene dump --at 4294967296 tree.tkml",
        "scene dump --at 1e3 tree.tkml",
        "scene dump --at '' tree.tkml",
        "scene dump --time 5 tree.tkml",
    };
    for (const char* arguments : cases) {
        const RunResult result = RunDisktool(FILES, arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
    }
}

TEST(SceneDump, EngineErrorsEndWithStatusOne)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("scene_dump_error_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string deep = "<tkml><scene><children>";
    for (int i = 0; i < 300; ++i)
        deep += "<group>";
    std::ofstream(dir / "deep.tkml") << deep;
    std::filesystem::copy_file(FILES + "/tree.tkml", dir / "tree.tkml");
    const RunResult result = RunDisktool(dir.string(), "scene dump --at 0 tree.tkml deep.tkml");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    std::filesystem::remove_all(dir);
}

} // namespace
