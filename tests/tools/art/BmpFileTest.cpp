// The BMP writer and reader behind the art: round trips, and clear refusals of bad files.
#include "tools/artgen/Bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace artgen;

namespace {

// Five index bytes per row need three of padding. The two marked pixels sit in opposite corners,
// so a flipped or shifted row would show.
CArtBitmap SmallIndexed()
{
    CArtBitmap bitmap = CArtBitmap::Indexed(5, 3, {0xFF00FF, 0x0000FF, 0x000000});
    bitmap.SetIndex(0, 0, 1);
    bitmap.SetIndex(4, 2, 2);
    return bitmap;
}

// Three pixels take nine bytes per row, padded to 12. The colours have three different channel
// values, so swapped channels would show.
CArtBitmap SmallRgb()
{
    CArtBitmap bitmap = CArtBitmap::Rgb(3, 2, 0x123456);
    bitmap.SetPixel(2, 0, 0xABCDEF);
    bitmap.SetPixel(0, 1, 0x010203);
    return bitmap;
}

TEST(BmpFile, RoundTripsBothFormatsWithPaddedBottomUpRows)
{
    for (const CArtBitmap& original : {SmallIndexed(), SmallRgb()}) {
        const std::vector<std::uint8_t> bytes = EncodeBmp(original);
        const std::size_t stride = original.BitsPerPixel() == 8 ? 8 : 12; // rows padded to 4 bytes
        const std::size_t palette = original.Palette().size() * 4;
        // Headers, palette and padded rows add up to 54 + 12 + 8 * 3 = 90 bytes for the indexed
        // bitmap and 54 + 0 + 12 * 2 = 78 for the RGB one.
        ASSERT_EQ(bytes.size(), 54 + palette + stride * static_cast<std::size_t>(original.Height()));
        const CArtBitmap decoded = DecodeBmp(bytes.data(), bytes.size());
        ASSERT_EQ(decoded.Width(), original.Width());
        ASSERT_EQ(decoded.Height(), original.Height());
        ASSERT_EQ(decoded.BitsPerPixel(), original.BitsPerPixel());
        EXPECT_EQ(decoded.Palette(), original.Palette());
        for (int y = 0; y < original.Height(); ++y)
            for (int x = 0; x < original.Width(); ++x)
                EXPECT_EQ(decoded.Pixel(x, y), original.Pixel(x, y)) << x << "," << y;
    }
    // Bottom-up: the file's first row is the bitmap's last.
    const std::vector<std::uint8_t> bytes = EncodeBmp(SmallRgb());
    // Without a palette the pixels start at byte 54. Channels are stored blue, green, red, so
    // 0x010203 at (0, 1) becomes 03 02 01.
    EXPECT_EQ(bytes[54], 0x03);
    EXPECT_EQ(bytes[56], 0x01);
}

struct BadFile {
    const char* name;
    // Edits a valid encoded file in place.
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

// Writes little-endian, as BMP header fields are stored: 300 becomes 2C 01 00 00. The four bytes
// must already exist, as the vector is not grown.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(BmpFile, RefusesDamagedFilesWithAReason)
{
    // Each case breaks one thing in an otherwise valid file. The height 0x80000000 is the lowest
    // 32-bit signed value, which has no positive counterpart, so a reader cannot simply negate it
    // to get the row count.
    const BadFile cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"truncated header", [](auto& b) { b.resize(30); }},
        {"truncated pixels", [](auto& b) { b.resize(b.size() - 3); }},
        {"signature", [](auto& b) { b[0] = 'X'; }},
        {"zero width", [](auto& b) { Put32(b, 18, 0); }},
        {"huge width", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }},
        {"huge negative height", [](auto& b) { Put32(b, 22, 0x80000000u); }},
        {"bit depth", [](auto& b) { b[28] = 4; }},
        {"compression", [](auto& b) { Put32(b, 30, 1); }},
        {"palette too long", [](auto& b) { Put32(b, 46, 300); }},
        {"pixel offset past end", [](auto& b) { Put32(b, 10, 0xFFFFFFF0u); }},
        {"header size past end", [](auto& b) { Put32(b, 14, 0xFFFFFFF0u); }},
        // The file's last row is the top row: 5 index bytes, 3 padding bytes.
        {"index beyond palette", [](auto& b) { b[b.size() - 8] = 7; }},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Encoded anew for each case, so damage does not add up.
        std::vector<std::uint8_t> bytes = EncodeBmp(SmallIndexed());
        bad.damage(bytes);
        try {
            DecodeBmp(bytes.data(), bytes.size());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // The message must mention BMP. An exception of another type is not caught here and
            // fails the test.
            EXPECT_NE(std::string(error.what()).find("BMP"), std::string::npos) << error.what();
        }
    }
}

} // namespace
