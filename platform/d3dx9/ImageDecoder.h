// D3DX 9 stand-in: decoders for the image files textures are made from (JPEG, PNG, BMP).
//
// Every decoder reads only inside the bytes it is given, refuses images larger than
// kMaxImageDimension per side or kMaxImagePixels in all, and reports failure (never
// a partial image) for truncated or malformed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {

constexpr std::uint32_t kMaxImageDimension = 8192;
constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

enum class ImageFileFormat { Unknown, Bmp, Jpeg, Png };

struct CDecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool bHasAlpha = false;
    // 0xAARRGGBB per pixel, rows from the top (little-endian: B, G, R, A bytes).
    std::vector<std::uint32_t> pixels;
};

// Recognises a file by its signature.
ImageFileFormat DetectImageFormat(const std::uint8_t* data, std::size_t size);

// On failure the image is left empty and pError (when given) says why.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError = nullptr);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError = nullptr);
bool DecodePng(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError = nullptr);
// Chooses the decoder by signature.
bool DecodeImage(const std::uint8_t* data, std::size_t size, CDecodedImage& image, ImageFileFormat* pFormat = nullptr,
                 std::string* pError = nullptr);

// True when width × height is an image size the decoders accept.
bool IsAcceptedImageSize(std::uint64_t width, std::uint64_t height);

}  // namespace d3dx9
