// CCompressor: sync-flushed zlib blocks, continued streams, restarts and errors.
#include "engine/app/Compressor.h"
#include "engine/error/ErrorLog.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

namespace {

// Runs data through CCompressor in both directions and checks the zlib framing, the handling of
// growing output and the errors. An object carries stream state from one Process call to the next:
// later blocks continue the earlier stream, so they must be decompressed in the order in which
// they were compressed, by one object that has seen the blocks before. The tests therefore use
// separate objects for packing and unpacking, and call Init on each before its first block.
std::string Text(const CByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

// A direction of false compresses and true decompresses.
CByteBuffer Transform(CCompressor& compressor, const std::string& data, bool direction)
{
    return compressor.Process(data.data(), static_cast<std::uint32_t>(data.size()), direction);
}

class CompressorTest : public ::testing::Test {
protected:
    CErrorLog m_log;
};

TEST_F(CompressorTest, ThreeBytesRoundTrip)
{
    CCompressor packer;
    packer.Init(9);
    std::string packed = Text(Transform(packer, "abc", false));
    ASSERT_GE(packed.size(), 6u);
    // 0x78 0xDA is the zlib header for a 32 KiB window at the highest compression level. A block
    // that starts with it begins a new stream.
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0xDA);
    // The end of a sync flush: the block can be decompressed completely although the stream stays
    // open for more.
    EXPECT_EQ(packed.substr(packed.size() - 4), std::string("\x00\x00\xFF\xFF", 4));

    CCompressor unpacker;
    unpacker.Init(9);
    EXPECT_EQ(Text(Transform(unpacker, packed, true)), "abc");
}

TEST_F(CompressorTest, SecondBlockContinuesTheStream)
{
    CCompressor packer;
    packer.Init(9);
    std::string first = Text(Transform(packer, "first block of text", false));
    std::string second = Text(Transform(packer, "second block of text", false));
    // No header, because this block continues the stream begun by the first. That is also why a
    // fresh object cannot read it on its own below, while one that has read the first block can.
    EXPECT_NE(static_cast<unsigned char>(second[0]), 0x78);

    CCompressor alone;
    alone.Init(9);
    EXPECT_THROW(Transform(alone, second, true), qex::CErrorData);

    CCompressor unpacker;
    unpacker.Init(9);
    EXPECT_EQ(Text(Transform(unpacker, first, true)), "first block of text");
    EXPECT_EQ(Text(Transform(unpacker, second, true)), "second block of text");
}

TEST_F(CompressorTest, LargeBlocksSurviveOutputGrowth)
{
    // Incompressible and highly compressible data, both far beyond one output step.
    std::mt19937 random(5);
    std::string noise(300000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string zeros(2000000, '\0');
    for (const std::string* data : {&noise, &zeros}) {
        CCompressor packer;
        packer.Init(9);
        std::string packed = Text(Transform(packer, *data, false));
        CCompressor unpacker;
        unpacker.Init(9);
        EXPECT_EQ(Text(Transform(unpacker, packed, true)), *data);
    }
}

TEST_F(CompressorTest, OutputThatExactlyFillsTheBufferSteps)
{
    // Sizes on and next to multiples of 1 KiB, where the output may end exactly at the end of the
    // space provided and the code must still notice that the block is complete.
    for (std::size_t size : {1023u, 1024u, 1025u, 2048u, 3072u, 4096u, 8192u, 65536u}) {
        std::string block(size, 'z');
        for (std::size_t i = 0; i < size; i += 7)
            block[i] = static_cast<char>('a' + i % 26);
        CCompressor packer;
        packer.Init(9);
        std::string packed = Text(Transform(packer, block, false));
        CCompressor unpacker;
        unpacker.Init(9);
        EXPECT_EQ(Text(Transform(unpacker, packed, true)), block) << size;
    }
}

// A stream is replaced once it has consumed 256 KiB, that is 262144 bytes, and the check falls
// between blocks: after a the count is 200000, so b continues; after b it is 400000, so c starts
// afresh with a new header. The decompressing object has to restart at the same point, or it would
// take the header of c for compressed data.
TEST_F(CompressorTest, StreamsRestartAfter256KiB)
{
    std::string block(200000, 'q');
    CCompressor packer;
    packer.Init(9);
    std::string a = Text(Transform(packer, block, false));
    std::string b = Text(Transform(packer, block, false)); // continues: 200000 < 262144 so far
    std::string c = Text(Transform(packer, block, false)); // 400000 consumed: a fresh stream
    EXPECT_NE(static_cast<unsigned char>(b[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(c[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(c[1]), 0xDA);

    CCompressor unpacker;
    unpacker.Init(9);
    EXPECT_EQ(Text(Transform(unpacker, a, true)), block);
    EXPECT_EQ(Text(Transform(unpacker, b, true)), block);
    EXPECT_EQ(Text(Transform(unpacker, c, true)), block);
}

TEST_F(CompressorTest, DecompressionFailures)
{
    std::string finished(64, '\0');
    // On entry the space available, on return the length written; the resize below cuts the string
    // to it.
    uLongf size = static_cast<uLongf>(finished.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(finished.data()), &size, reinterpret_cast<const Bytef*>("abc"), 3, 9), Z_OK);
    finished.resize(size);

    struct Case {
        const char* name;
        std::string input;
    } cases[] = {
        {"no input", ""},
        {"not zlib", "this is not a zlib stream"},
        {"final block", finished},
    };
    for (const Case& c : cases) {
        CCompressor unpacker;
        unpacker.Init(9);
        try {
            Transform(unpacker, c.input, true);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const qex::CErrorData& error) {
            // rfind with position 0 can match only at the start, so this tests for a prefix. The
            // rest of the message depends on the kind of failure.
            EXPECT_EQ(std::string(error.m_strMessage.c_str()).rfind("Failed to inflate data.\nError message: ", 0), 0u)
                << c.name << ": " << error.m_strMessage.c_str();
        }
    }
}

TEST_F(CompressorTest, BadLevelFailsToInitialise)
{
    CCompressor packer;
    try {
        // zlib accepts levels from -1 to 9, so 42 makes the initialisation fail.
        packer.Init(42);
        FAIL();
    } catch (const qex::CErrorData& error) {
        EXPECT_EQ(std::string(error.m_strMessage.c_str()).rfind("Failed to initialize for compression.\nError message: ", 0), 0u);
    }
}

} // namespace
