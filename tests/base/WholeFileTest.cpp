// base::ReadWholeStream / ReadWholeFile: files, folders, limits, streams without a size.
#include "base/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder with files of a known pattern and checks status, bytes and
// reason text of the readers. The folder is named after the process id, so parallel runs stay
// apart, and it is removed after each test.
class WholeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("base_wholefile_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const std::string& name, std::size_t size)
    {
        const fs::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary);
        // Neighbouring bytes differ, so a lost, doubled or shifted byte shows up when the file is
        // compared.
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7));
        return path.string();
    }
    fs::path m_dir;
};

TEST_F(WholeFile, ReadsEveryByteUpToAndAtTheLimit)
{
    // The sizes include an empty file and both sides of 64 KiB. Each is read with a limit equal to
    // its size, so a file exactly at the limit must pass.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{200001}}) {
        const std::string path = Write("f" + std::to_string(size), size);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(base::ReadWholeFile(path.c_str(), size, bytes), base::WholeFileStatus::Ok) << size;
        ASSERT_EQ(bytes.size(), size);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i * 7)) << i;
    }
}

TEST_F(WholeFile, RefusesWithAReasonAndLeavesNothing)
{
    struct Case {
        std::string path;
        std::size_t limit;
        base::WholeFileStatus status;
    };
    const Case cases[] = {
        {Write("big", 1001), 1000, base::WholeFileStatus::TooLarge},
        {m_dir.string(), 1u << 20, base::WholeFileStatus::NotAFile},
        {(m_dir / "missing").string(), 1u << 20, base::WholeFileStatus::CannotOpen},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so an empty vector shows that the failed read cleared it.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string why;
        EXPECT_EQ(base::ReadWholeFile(c.path.c_str(), c.limit, bytes, &why), c.status) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
        EXPECT_FALSE(why.empty()) << c.path;
    }
}

TEST_F(WholeFile, AStreamWithoutASizeStopsAtTheLimit)
{
    // A pipe has no size to check up front; the limit still holds while reading.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::vector<char> chunk(60000, 'x'); // fits in a pipe's buffer
    ASSERT_EQ(::write(fds[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ::close(fds[1]);
    // The writing end is closed by now, so reading on would meet the end of the data and not
    // block. The stream takes over the descriptor, and the fclose below closes both.
    std::FILE* in = ::fdopen(fds[0], "rb");
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(base::ReadWholeStream(in, 1000, bytes), base::WholeFileStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
    std::fclose(in);
}

} // namespace
