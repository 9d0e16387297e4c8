// The image decoders on small files made here, and on damaged and hostile ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageFiles.h"
#include "d3dx9/ImageDecoder.h"

namespace d3dx9test {
namespace {

using d3dx9::CDecodedImage;

int MaxChannelDifference(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

TEST(ImageDecoderTest, LosslessFilesDecodeToTheirExactPixels)
{
    const Picture opaque = MakeGradient(7, 5, false);  // odd width: BMP rows are padded
    const Picture translucent = MakeGradient(6, 4, true);
    struct Case {
        const char* name;
        Bytes file;
        const Picture* picture;
        bool alpha;
        d3dx9::ImageFileFormat format;
    };
    const Case cases[] = {
        {"bmp24", WriteBmp24(opaque), &opaque, false, d3dx9::ImageFileFormat::Bmp},
        {"bmp32", WriteBmp32Alpha(translucent), &translucent, true, d3dx9::ImageFileFormat::Bmp},
        {"png", WritePng(opaque, false), &opaque, false, d3dx9::ImageFileFormat::Png},
        {"png-alpha", WritePng(translucent, true), &translucent, true, d3dx9::ImageFileFormat::Png},
    };
    for (const Case& c : cases) {
        CDecodedImage image;
        d3dx9::ImageFileFormat format;
        std::string error;
        ASSERT_TRUE(d3dx9::DecodeImage(c.file.data(), c.file.size(), image, &format, &error)) << c.name << ": " << error;
        EXPECT_EQ(format, c.format) << c.name;
        EXPECT_EQ(image.bHasAlpha, c.alpha) << c.name;
        ASSERT_EQ(image.width, c.picture->width) << c.name;
        ASSERT_EQ(image.height, c.picture->height) << c.name;
        EXPECT_EQ(image.pixels, c.picture->pixels) << c.name;
    }
}

TEST(ImageDecoderTest, PalettisedBmpLooksUpItsColoursAndReadsStrayIndicesAsBlack)
{
    const std::vector<std::uint32_t> colors = {0xFF112233, 0xFF445566, 0xFFA0B0C0};
    const std::vector<std::uint8_t> indices = {0, 1, 2, 2, 1, 0, 7, 0};  // 7 is past the palette
    const Bytes file = WriteBmp8(4, 2, indices, colors);
    CDecodedImage image;
    ASSERT_TRUE(d3dx9::DecodeBmp(file.data(), file.size(), image));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF112233, 0xFF445566, 0xFFA0B0C0, 0xFFA0B0C0, 0xFF445566,
                                                        0xFF112233, 0xFF000000, 0xFF112233}));
}

TEST(ImageDecoderTest, JpegDecodesCloseToItsSource)
{
    const Picture flat{16, 16, std::vector<std::uint32_t>(256, 0xFF3366CC)};
    const Bytes file = WriteJpeg(flat, 95);
    CDecodedImage image;
    std::string error;
    ASSERT_TRUE(d3dx9::DecodeJpeg(file.data(), file.size(), image, &error)) << error;
    EXPECT_FALSE(image.bHasAlpha);
    ASSERT_EQ(image.pixels.size(), 256u);
    for (std::uint32_t p : image.pixels)
        EXPECT_LE(MaxChannelDifference(p, 0xFF3366CC), 3);
}

TEST(ImageDecoderTest, DamagedAndHostileFilesAreRefusedWithoutAPartialImage)
{
    const Picture picture = MakeGradient(16, 16, false);
    const Bytes bmp = WriteBmp24(picture);
    const Bytes png = WritePng(picture, false);
    const Bytes jpeg = WriteJpeg(picture, 90);
    auto truncated = [](const Bytes& b, std::size_t keep) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(keep)); };
    Bytes hugeBmp = bmp;
    hugeBmp[18] = 0xFF;  // width 0x7FFF00xx
    hugeBmp[21] = 0x7F;
    Bytes hugePng = png;
    hugePng[16] = 0x00;  // IHDR width 0x00FFFF10: refused before any allocation
    hugePng[17] = 0xFF;
    hugePng[18] = 0xFF;
    Bytes hugeJpeg = jpeg;
    for (std::size_t i = 0; i + 8 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // SOF0: height and width follow
            hugeJpeg[i + 5] = 0xFF;
            hugeJpeg[i + 6] = 0xFF;
            break;
        }
    }
    Bytes rle = bmp;
    rle[30] = 1;  // BI_RLE8
    const Bytes garbage = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const Bytes cases[] = {truncated(bmp, bmp.size() - 1), truncated(bmp, 30), truncated(png, png.size() / 2),
                           truncated(png, 20), truncated(jpeg, jpeg.size() / 2), truncated(jpeg, 3),
                           hugeBmp, hugePng, hugeJpeg, rle, garbage, Bytes{0xFF, 0xD8, 0xFF}, Bytes{}};
    int index = 0;
    for (const Bytes& file : cases) {
        CDecodedImage image;
        std::string error;
        EXPECT_FALSE(d3dx9::DecodeImage(file.data(), file.size(), image, nullptr, &error)) << "case " << index;
        EXPECT_TRUE(image.pixels.empty()) << "case " << index;
        EXPECT_FALSE(error.empty()) << "case " << index;
        ++index;
    }
}

}  // namespace
}  // namespace d3dx9test
