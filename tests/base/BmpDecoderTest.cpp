// base::DecodeBmp: every depth and layout it reads, and files it refuses before allocating.
#include "base/BmpDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// The largest single allocation made while g_trackAllocations is set, so a test can show
// that a refused file cost nothing.
namespace {
// Atomic because the replaced operator new below serves the whole test program, whichever thread
// allocates.
std::atomic<bool> g_trackAllocations{false};
std::atomic<std::size_t> g_largestAllocation{0};
} // namespace

// Replaces the global allocator for the whole program. The library's array form calls this one by
// default, so storage of vectors and strings is seen too. It has to take memory from malloc, as
// using new in here would call itself.
void* operator new(std::size_t size)
{
    if (g_trackAllocations && size > g_largestAllocation)
        g_largestAllocation = size;
    // malloc(0) may return null, which would look like exhausted memory, while operator new owes a
    // valid pointer even for size 0.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory came from malloc, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds files byte by byte in little-endian order, whatever the machine's own order: U16(0x1234)
// appends 34 12, and U32 appends its low half first.
struct Writer {
    Bytes d;
    void U8(unsigned v) { d.push_back(static_cast<std::uint8_t>(v)); }
    void U16(unsigned v) { U8(v & 0xFF), U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
};

// A BMP with a 40-byte (or larger, zero-padded) header; masks (if any) follow it at 54.
Bytes Bmp(std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression,
          const std::vector<std::uint32_t>& masks, const std::vector<std::uint32_t>& palette, const Bytes& pixels,
          std::uint32_t headerSize = 40)
{
    Writer w;
    // Where the pixels start: 14 + 40 = 54 for a plain 24-bit file, and 70 with four masks of 4
    // bytes. Larger headers have the masks inside their own size, so they are not counted again.
    const std::uint32_t offset = 14 + headerSize + (headerSize == 40 ? 4 * masks.size() : 0) + 4 * palette.size();
    w.U8('B'), w.U8('M'), w.U32(offset + static_cast<std::uint32_t>(pixels.size())), w.U32(0), w.U32(offset);
    // A negative height, which marks rows stored from the top, is written as its two's complement:
    // -2 becomes 0xFFFFFFFE.
    w.U32(headerSize), w.U32(static_cast<std::uint32_t>(width)), w.U32(static_cast<std::uint32_t>(height));
    w.U16(1), w.U16(bits), w.U32(compression), w.U32(0), w.U32(0), w.U32(0);
    w.U32(static_cast<std::uint32_t>(palette.size())), w.U32(0);
    for (std::uint32_t m : masks)
        w.U32(m);
    // Pads larger headers: size 124 fills up to byte 138. Nothing is added for 40, nor for the
    // refused size 20, where the 54 bytes written are already more than 34.
    while (w.d.size() < 14 + headerSize)
        w.U8(0);
    for (std::uint32_t c : palette)
        w.U32(c);
    w.d.insert(w.d.end(), pixels.begin(), pixels.end());
    return w.d;
}

TEST(BmpDecoder, ReadsEachDepthAndRowOrder)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::uint32_t> expect; // 0xAARRGGBB, rows from the top, through the palette
    };
    // Blue, green, red, white. The top byte is 0 here, yet the expected pixels have 0xFF there.
    const std::vector<std::uint32_t> pal = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};
    // Rows are filled up to a multiple of 4 bytes, hence the trailing zeros. The high bits hold
    // the leftmost pixel: 0x12 0x30 at 4 bits gives indices 1, 2, 3, and 0xA0 0x80 at 1 bit gives
    // 1 0 1 0 0 0 0 0 and then 1. At 5-5-5, the bytes 1F 7C make 0x7C1F: red and blue full, green
    // 0.
    const Case cases[] = {
        // 2 x 2, bottom-up: the file's first row is the picture's bottom row.
        {"24-bit bottom-up", Bmp(2, 2, 24, 0, {}, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"24-bit top-down", Bmp(2, -2, 24, 0, {}, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
        {"32-bit without alpha mask", Bmp(1, 1, 32, 0, {}, {}, {1, 2, 3, 0x44}), {0xFF030201}},
        {"32-bit alpha bit fields", Bmp(1, 1, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, {1, 2, 3, 0x44}),
         {0x44030201}},
        {"16-bit 5-5-5", Bmp(1, 1, 16, 0, {}, {}, {0x1F, 0x7C, 0, 0}), {0xFFFF00FF}},
        {"16-bit 5-6-5 bit fields", Bmp(1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0, 0}), {0xFF00FF00}},
        {"8-bit", Bmp(3, 1, 8, 0, {}, pal, {2, 1, 0, 0}), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
        {"4-bit", Bmp(3, 1, 4, 0, {}, pal, {0x12, 0x30, 0, 0}), {0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}},
        {"1-bit", Bmp(9, 1, 1, 0, {}, {0, 0x00FFFFFF}, {0xA0, 0x80, 0, 0}),
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        {"V5 header", Bmp(1, 1, 24, 0, {}, {}, {1, 2, 3, 0}, 124), {0xFF030201}},
    };
    for (const Case& c : cases) {
        base::CBmpImage image;
        std::string why;
        ASSERT_TRUE(base::DecodeBmp(c.file.data(), c.file.size(), image, &why)) << c.name << ": " << why;
        std::vector<std::uint32_t> got;
        if (image.IsIndexed())
            for (std::uint8_t i : image.indices)
                got.push_back(i < image.palette.size() ? image.palette[i] : 0);
        else
            got = image.pixels;
        EXPECT_EQ(got, c.expect) << c.name;
    }
}

TEST(BmpDecoder, RefusesMalformedFilesWithAReason)
{
    const Bytes good = Bmp(2, 2, 24, 0, {}, {}, Bytes(16, 0));
    struct Case {
        const char* name;
        Bytes file;
    };
    // The first mask has bits 12 to 15 and 20 to 23 set with a gap between them, so it is not one
    // run of bits.
    Bytes badMask = Bmp(1, 1, 32, 3, {0x00F0F000, 0x0000000F, 0x000000F0}, {}, {0, 0, 0, 0});
    Bytes rle = Bmp(1, 1, 8, 1, {}, {0}, {0, 0, 0, 0});
    // Each entry breaks one thing. The 54-byte cut keeps the headers of the good file and loses
    // all its pixels.
    const Case cases[] = {
        {"not BMP", Bytes{'P', 'K', 0, 0}},
        {"zero width", Bmp(0, 1, 24, 0, {}, {}, Bytes(4, 0))},
        {"zero height", Bmp(1, 0, 24, 0, {}, {}, Bytes(4, 0))},
        {"depth 2", Bmp(1, 1, 2, 0, {}, {0, 0, 0, 0}, Bytes(4, 0))},
        {"run-length", rle},
        {"split mask", badMask},
        {"palette cut", Bytes(good.begin(), good.begin() + 54)},
        {"header size 20", Bmp(1, 1, 24, 0, {}, {}, Bytes(4, 0), 20)},
    };
    for (const Case& c : cases) {
        base::CBmpImage image;
        std::string why;
        EXPECT_FALSE(base::DecodeBmp(c.file.data(), c.file.size(), image, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_TRUE(image.pixels.empty() && image.indices.empty()) << c.name;
    }
    // Every truncation of a good file is refused, never read past (ASan watches).
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A copy of exactly n bytes, since a read past n inside `good` itself would go unnoticed
        // by ASan.
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        base::CBmpImage image;
        EXPECT_FALSE(base::DecodeBmp(cut.data(), cut.size(), image)) << n;
    }
}

TEST(BmpDecoder, AHugeImageInATinyFileIsRefusedBeforeAllocating)
{
    // 54 bytes that claim 16384 x 16384 at 24 bits: 768 MiB of pixels that are not there.
    const Bytes file = Bmp(16384, 16384, 24, 0, {}, {}, {});
    ASSERT_EQ(file.size(), 54u);
    base::CBmpImage image;
    std::string why;
    // The flag is set around the decoder call alone, so the allocations of the test and of
    // GoogleTest are not counted.
    g_largestAllocation = 0;
    g_trackAllocations = true;
    const bool ok = base::DecodeBmp(file.data(), file.size(), image, &why);
    g_trackAllocations = false;
    EXPECT_FALSE(ok);
    // The exact text shows that the missing data was the ground for refusal, and not a limit on
    // size.
    EXPECT_EQ(why, "BMP pixel data truncated");
    // Leaves room for small allocations such as the reason text, which is made while tracking is
    // on.
    EXPECT_LT(g_largestAllocation.load(), 4096u);
}

TEST(BmpDecoder, LimitsAreTheCallers)
{
    // A row of 3 pixels takes 9 bytes, padded to 12, so two rows need the 24 bytes given.
    const Bytes file = Bmp(3, 2, 24, 0, {}, {}, Bytes(24, 0));
    base::CBmpImage image;
    base::CBmpLimits limits;
    limits.maxSide = 2;
    EXPECT_FALSE(base::DecodeBmp(file.data(), file.size(), image, nullptr, limits));
    // Back to the defaults, so that only the pixel count can refuse the file from here on.
    limits = {};
    limits.maxPixels = 5;
    EXPECT_FALSE(base::DecodeBmp(file.data(), file.size(), image, nullptr, limits));
    // 3 x 2 is 6 pixels: a limit of 5 refuses it and 6 lets it through, so the limit itself is
    // allowed.
    limits.maxPixels = 6;
    EXPECT_TRUE(base::DecodeBmp(file.data(), file.size(), image, nullptr, limits));
}

} // namespace
