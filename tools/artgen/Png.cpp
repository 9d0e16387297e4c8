// Writes RGBA images as PNG files with libpng.
#include "tools/artgen/Png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace artgen {

// Checks an image's shape, then hands it to libpng's simplified API, turning failures into
// exceptions that name the path.
void WritePng(const std::string& path, const RgbaImage& image)
{
    // libpng gets only a pointer, so the buffer must match the dimensions: 2 x 2 needs 16 bytes.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        throw std::runtime_error("cannot write " + path + ": the image is empty or malformed");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The second 0 is the row stride, meaning tightly packed rows.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

} // namespace artgen
