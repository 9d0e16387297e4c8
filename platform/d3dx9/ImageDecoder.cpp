// D3DX 9 stand-in: recognising image files and dispatching to their decoder.
#include "d3dx9/ImageDecoder.h"

#include <cstring>

namespace d3dx9 {

// Picks a decoder from the leading bytes of a file, ignoring any file name, and holds the size
// rule that the JPEG and PNG decoders apply to header dimensions before they allocate pixels.
// Detection runs first, its result is reported, and the matching decoder then fills the image.
bool IsAcceptedImageSize(std::uint64_t width, std::uint64_t height)
{
    // The side checks come first and keep the product small enough not to overflow. 8192 × 2048 is
    // exactly the pixel limit and passes; 8192 × 4096 fails.
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
           width * height <= kMaxImagePixels;
}

ImageFileFormat DetectImageFormat(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data)
        return ImageFileFormat::Unknown;
    // Each length test must precede its byte reads, or short input would be read past its end.
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return ImageFileFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFileFormat::Jpeg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ImageFileFormat::Bmp;
    return ImageFileFormat::Unknown;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, CDecodedImage& image, ImageFileFormat* pFormat,
                 std::string* pError)
{
    const ImageFileFormat format = DetectImageFormat(data, size);
    if (pFormat)
        *pFormat = format;
    switch (format) {
    case ImageFileFormat::Bmp: return DecodeBmp(data, size, image, pError);
    case ImageFileFormat::Jpeg: return DecodeJpeg(data, size, image, pError);
    case ImageFileFormat::Png: return DecodePng(data, size, image, pError);
    default:
        image = {};
        if (pError)
            *pError = "not a BMP, JPEG or PNG file";
        return false;
    }
}

}  // namespace d3dx9
