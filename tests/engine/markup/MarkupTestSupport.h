// Helpers shared by the markup tests: parsing from memory, zlib blocks made without
// the engine's compressor, and a scratch folder for files.
#pragma once

#include "engine/error/ErrorLog.h"
#include "engine/markup/Document.h"
#include "engine/markup/TreeDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace markup_test {

// The dump of what the bytes parse into (text or compiled).
inline std::string DumpOf(const std::string& bytes)
{
    tkml::CTKMLDocument document;
    document.LoadFromMemory(bytes.data(), bytes.size(), nullptr);
    return tkml::DumpTree(document.GetRoot());
}

// A zlib stream ending in a sync flush, made with zlib directly; `finish` ends it with
// a final block instead, as a one-shot compression would.
inline std::string Deflate(const std::string& data, bool finish = false, int level = 9)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, level), Z_OK);
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH);
    EXPECT_EQ(result, finish ? Z_STREAM_END : Z_OK);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Inflates a sync-flushed stream with zlib directly.
inline std::string Inflate(const std::string& data)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    std::string out;
    char buffer[4096];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        int result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (result != Z_OK || (stream.avail_in == 0 && stream.avail_out > 0))
            break;
    }
    inflateEnd(&stream);
    return out;
}

// A compiled file holding `serialised` (the bytes after decompression).
inline std::string Compiled(const std::string& serialised)
{
    return "TKMC" + Deflate(serialised);
}

// A fresh folder per test, removed afterwards; errors go to a live error log.
class MarkupFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        m_dir = std::filesystem::temp_directory_path() / ("tkml_test_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path m_dir;
    CErrorLog m_log;
};

} // namespace markup_test
