// Writes small BMP, PNG (libpng) and JPEG (libjpeg-turbo) files for tests.
#include "ImageFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace d3dx9test {
namespace {

void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

Bytes BmpHeaders(std::uint32_t width, std::int32_t height, std::uint32_t bits, std::uint32_t headerSize,
                 std::uint32_t compression, std::uint32_t paletteBytes, std::uint32_t pixelBytes)
{
    Bytes b;
    const std::uint32_t offset = 14 + headerSize + paletteBytes;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + pixelBytes);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, headerSize);
    Put32(b, width);
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, pixelBytes);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, paletteBytes / 4);
    Put32(b, 0);
    return b;
}

}  // namespace

Picture MakeGradient(std::uint32_t width, std::uint32_t height, bool alpha)
{
    Picture p{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t r = (x * 255) / (width > 1 ? width - 1 : 1);
            const std::uint32_t g = (y * 255) / (height > 1 ? height - 1 : 1);
            const std::uint32_t b = (x * 7 + y * 13) & 0xFF;
            const std::uint32_t a = alpha ? (x + y) * 255 / (width + height) : 0xFF;
            p.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return p;
}

Bytes WriteBmp24(const Picture& p)
{
    const std::uint32_t stride = (p.width * 3 + 3) & ~3u;
    Bytes b = BmpHeaders(p.width, static_cast<std::int32_t>(p.height), 24, 40, 0, 0, stride * p.height);
    for (std::uint32_t row = 0; row < p.height; ++row) {
        const std::uint32_t y = p.height - 1 - row;
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.pixels[y * p.width + x];
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        for (std::uint32_t pad = p.width * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

Bytes WriteBmp32Alpha(const Picture& p)
{
    Bytes b = BmpHeaders(p.width, -static_cast<std::int32_t>(p.height), 32, 108, 3, 0, p.width * p.height * 4);
    Put32(b, 0x00FF0000);
    Put32(b, 0x0000FF00);
    Put32(b, 0x000000FF);
    Put32(b, 0xFF000000);
    Put32(b, 0x73524742);  // colour space "sRGB"
    for (int i = 0; i < 12; ++i)
        Put32(b, 0);  // endpoints and gamma
    for (std::uint32_t c : p.pixels)
        Put32(b, c);
    return b;
}

Bytes WriteBmp8(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& indices,
                const std::vector<std::uint32_t>& colors)
{
    const std::uint32_t stride = (width + 3) & ~3u;
    Bytes b = BmpHeaders(width, static_cast<std::int32_t>(height), 8, 40, 0,
                         static_cast<std::uint32_t>(colors.size() * 4), stride * height);
    for (std::uint32_t c : colors)
        Put32(b, c & 0x00FFFFFF);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint32_t y = height - 1 - row;
        for (std::uint32_t x = 0; x < width; ++x)
            b.push_back(indices[y * width + x]);
        for (std::uint32_t pad = width; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

Bytes WritePng(const Picture& p, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<std::uint8_t> rows;
    for (std::uint32_t c : p.pixels) {
        rows.push_back(static_cast<std::uint8_t>(c));
        rows.push_back(static_cast<std::uint8_t>(c >> 8));
        rows.push_back(static_cast<std::uint8_t>(c >> 16));
        if (alpha)
            rows.push_back(static_cast<std::uint8_t>(c >> 24));
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr))
        std::abort();
    out.resize(size);
    return out;
}

Bytes WriteJpeg(const Picture& p, int quality)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = p.width;
    cinfo.image_height = p.height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(p.pixels.data() + cinfo.next_scanline * p.width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}  // namespace d3dx9test
