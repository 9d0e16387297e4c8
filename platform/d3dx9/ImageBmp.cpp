// D3DX 9 stand-in: BMP files as texture images, through the one BMP decoder.
#include "base/BmpDecoder.h"
#include "d3dx9/ImageDecoder.h"

namespace d3dx9 {

bool DecodeBmp(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError)
{
    image = {};
    base::CBmpLimits limits;
    limits.maxSide = kMaxImageDimension;
    limits.maxPixels = kMaxImagePixels;
    base::CBmpImage bmp;
    if (!base::DecodeBmp(data, size, bmp, pError, limits))
        return false;
    image.width = bmp.width;
    image.height = bmp.height;
    image.bHasAlpha = bmp.bHasAlpha;
    if (!bmp.IsIndexed()) {
        image.pixels = std::move(bmp.pixels);
        return true;
    }
    image.pixels.resize(bmp.indices.size());
    for (std::size_t i = 0; i < bmp.indices.size(); ++i) {
        const std::uint8_t index = bmp.indices[i];
        // An index beyond the palette reads as black.
        image.pixels[i] = index < bmp.palette.size() ? bmp.palette[index] : 0xFF000000u;
    }
    return true;
}

}  // namespace d3dx9
