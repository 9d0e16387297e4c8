// D3DX 9 stand-in: PNG files through libpng's simplified reading interface.
#include <png.h>

#include "d3dx9/ImageDecoder.h"

namespace d3dx9 {

// Decodes a PNG held in memory to 32-bit pixels: the header is read first, its size checked, and
// only then are the pixels allocated and filled. Each failure empties the image.
bool DecodePng(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError)
{
    image = {};
    auto fail = [&](const char* why) {
        image = {};
        if (pError)
            *pError = why;
        return false;
    };
    if (!data || size < 8)
        return fail("no PNG data");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return fail(png.message[0] ? png.message : "bad PNG header");
    if (!IsAcceptedImageSize(png.width, png.height)) {
        png_image_free(&png);
        return fail("image too large");
    }
    // Must be read before the next line replaces the file's own format with the requested output
    // format.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(static_cast<std::size_t>(png.width) * png.height, 0);
    // The positive row stride stores rows from the top; with four one-byte channels, a width of
    // 100 gives 400.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), static_cast<png_int_32>(png.width * 4), nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        image = {};
        if (pError)
            *pError = message.empty() ? "bad PNG data" : message;
        return false;
    }
    image.bHasAlpha = hasAlpha;
    return true;
}

}  // namespace d3dx9
