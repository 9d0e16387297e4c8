// The disk's application icon: every hicolor size drawn, transparent around the drawing,
// the large sizes the 64-pixel drawing's own pixels repeated, the small ones its average.
#include "tools/artgen/Icons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// Channel c runs from 0 to 3, with alpha at 3. Returning int lets callers add and subtract
// channels without wrapping at 255.
int Channel(const artgen::RgbaImage& image, int x, int y, int c)
{
    return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + c];
}

TEST(Icons, EverySizeIsTheDrawingOnATransparentSquare)
{
    for (int size : artgen::kIconSizes) {
        SCOPED_TRACE(size);
        const artgen::RgbaImage icon = artgen::RenderIcon(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size) * size * 4);
        EXPECT_EQ(Channel(icon, 0, 0, 3), 0) << "top left";
        EXPECT_EQ(Channel(icon, size - 1, 0, 3), 0) << "top right";
        EXPECT_EQ(Channel(icon, size / 2, size / 2, 3), 255) << "the hedgehog's middle";
    }
}

TEST(Icons, LargeSizesRepeatTheDrawingsPixelsAndSmallOnesAverageThem)
{
    const artgen::RgbaImage master = artgen::RenderIcon(64);
    for (int size : {128, 256}) {
        const artgen::RgbaImage icon = artgen::RenderIcon(size);
        // Each drawing pixel becomes a k by k block: at 256, k is 4, so pixel (130, 7) must equal
        // the drawing's (32, 1).
        const int k = size / 64;
        // Mismatches are counted so that a wrong icon gives one message, not up to 262144.
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 4; ++c)
                    differing += Channel(icon, x, y, c) != Channel(master, x / k, y / k, c);
        EXPECT_EQ(differing, 0) << size;
    }
    // At 32 each pixel's coverage is the mean of the four it stands for.
    const artgen::RgbaImage half = artgen::RenderIcon(32);
    int off = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int sum = Channel(master, 2 * x, 2 * y, 3) + Channel(master, 2 * x + 1, 2 * y, 3) +
                            Channel(master, 2 * x, 2 * y + 1, 3) + Channel(master, 2 * x + 1, 2 * y + 1, 3);
            // Comparing four times the value with the sum avoids dividing, and the tolerance of 4
            // allows one level of rounding. Alphas 255, 255, 255 and 0 sum to 765, so 191 (764)
            // and 192 (768) pass while 190 (760) does not.
            off += std::abs(Channel(half, x, y, 3) * 4 - sum) > 4;
        }
    EXPECT_EQ(off, 0);
}

TEST(Icons, SizesOutsideOneTo1024AreRefused)
{
    // 0 and 1025 lie just beyond the two ends of the range; -16 checks that a negative size is
    // refused and not converted to a huge unsigned one.
    for (int size : {0, -16, 1025})
        EXPECT_THROW(artgen::RenderIcon(size), std::invalid_argument) << size;
}

} // namespace
