// The Win32 stand-in's GetFullPathNameA on Windows-style paths.
#include "win32/Module.h"
#include "win32/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

// The expected paths are built from the current directory, since relative paths resolve against
// it. Backslashes become slashes, doubled separators collapse, and a ".." at the root stays there:
// in "/a/b/../../../c" two of them remove b and a and the third has no effect.
TEST(Win32Path, GetFullPathNameMakesAbsoluteNormalisedPaths)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {".", here},
        {"tracks\\song.xm", here + "/tracks/song.xm"},
        {"./gfx//blissish/../top.jpg", here + "/gfx/top.jpg"},
        {"/a/b/../../../c", "/c"},
        {"\\abs\\dir\\", "/abs/dir/"},
    };
    for (const Case& c : cases) {
        char buffer[512];
        LPSTR file = nullptr;
        DWORD n = GetFullPathNameA(c.path, sizeof buffer, buffer, &file);
        // On success the result is the length without the terminator.
        ASSERT_EQ(n, c.expected.size()) << c.path;
        EXPECT_EQ(std::string(buffer), c.expected) << c.path;
    }
    char buffer[512];
    LPSTR file = nullptr;
    GetFullPathNameA("x\\name.pd", sizeof buffer, buffer, &file);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "name.pd");
    // Too small a buffer reports the size needed, terminator included.
    char tiny[4];
    // "/abcdef" has 7 characters, so with the terminator 8 are needed.
    EXPECT_EQ(GetFullPathNameA("/abcdef", sizeof tiny, tiny, nullptr), 8u);
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof buffer, buffer, nullptr), 0u);
}

TEST(Win32Module, TheProgramHasAnInstanceAndAPath)
{
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    // The test depends on the name of its own executable, so renaming that target means changing
    // this string.
    EXPECT_NE(std::string(path).find("test_platform_win32_user"), std::string::npos);
    char tiny[4];
    // Here a short buffer gets a truncated path: 3 characters and a terminator fill the 4 bytes.
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), tiny, sizeof tiny), 3u);
    EXPECT_EQ(tiny[3], '\0');
}
