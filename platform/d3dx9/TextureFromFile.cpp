// D3DX 9 stand-in: D3DXCreateTextureFromFileInMemoryEx and its relatives.
#include <algorithm>
#include <cstring>
#include <vector>

#include "d3dx9/D3DX9Tex.h"
#include "d3dx9/ImageDecoder.h"

namespace {

using d3dx9::CDecodedImage;

// Turns an encoded image held in memory into a Direct3D 9 texture with its mip levels, or just
// reports the image's size and format. The decoded 32-bit ARGB pixels move into a CLevel, which
// Resample fits to the texture's size; WriteLevel then converts and stores it, and each further
// level is computed from the one before. The order matters: image info is filled and the colour
// key applied before the pixels are moved out and filtered. A default-pool texture that is not
// dynamic is filled through a system-memory twin, which is released whether or not the transfer
// succeeds.
struct CLevel {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;
};

// Shifts 24, 16, 8 and 0 pick alpha, red, green and blue: 0x80FF4020 with shift 16 gives 0xFF.
std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Resamples to w × h: nearest texel for D3DX_FILTER_POINT (and NONE), else bilinear
// between texel centres.
CLevel Resample(const CLevel& src, UINT w, UINT h, DWORD filter)
{
    CLevel out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    // Equal sizes are copied exactly, so an image used at its own size goes through no filter
    // arithmetic.
    if (w == src.width && h == src.height) {
        out.pixels = src.pixels;
        return out;
    }
    // Only the low byte selects the filter kind; flags in higher bits are ignored. D3DX_DEFAULT
    // has 0xFF there, matches neither constant and so gets bilinear.
    const bool point = (filter & 0xFF) == D3DX_FILTER_POINT || (filter & 0xFF) == D3DX_FILTER_NONE;
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            // Maps the centre of an output texel to source coordinates in which whole numbers are
            // texel centres. Shrinking 4 texels to 2, x = 0 gives 0.5 * 4 / 2 - 0.5 = 0.5, midway
            // between texels 0 and 1.
            const float sx = (x + 0.5f) * src.width / w - 0.5f;
            const float sy = (y + 0.5f) * src.height / h - 0.5f;
            std::uint32_t result;
            if (point) {
                // Adding 0.5 back makes the truncation pick the nearest texel. The lower bound
                // comes before the cast because converting a negative float to UINT is undefined;
                // the upper bound keeps the index in the row.
                const UINT px = std::min<UINT>(static_cast<UINT>(std::max(0.0f, sx + 0.5f)), src.width - 1);
                const UINT py = std::min<UINT>(static_cast<UINT>(std::max(0.0f, sy + 0.5f)), src.height - 1);
                result = src.pixels[static_cast<std::size_t>(py) * src.width + px];
            } else {
                // Positions beyond the outer texel centres stick to the edge. Enlarging 2 texels
                // to 4, x = 0 maps to -0.25 and becomes 0, so the edge texel is used unblended.
                const float fx = std::clamp(sx, 0.0f, static_cast<float>(src.width - 1));
                const float fy = std::clamp(sy, 0.0f, static_cast<float>(src.height - 1));
                const UINT x0 = static_cast<UINT>(fx), y0 = static_cast<UINT>(fy);
                // On the last column or row the second neighbour falls back to the first, which
                // keeps the read inside the image.
                const UINT x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
                const float tx = fx - x0, ty = fy - y0;
                auto at = [&](UINT px, UINT py) { return src.pixels[static_cast<std::size_t>(py) * src.width + px]; };
                result = 0;
                // Channels are blended one at a time so that none carries into its neighbour, and
                // 0.5 is added to round: 10 and 20 at tx = 0.25 give 12.5, stored as 13.
                for (int shift = 0; shift < 32; shift += 8) {
                    const float top = Channel(at(x0, y0), shift) * (1 - tx) + Channel(at(x1, y0), shift) * tx;
                    const float bottom = Channel(at(x0, y1), shift) * (1 - tx) + Channel(at(x1, y1), shift) * tx;
                    result |= static_cast<std::uint32_t>(top * (1 - ty) + bottom * ty + 0.5f) << shift;
                }
            }
            out.pixels[static_cast<std::size_t>(y) * w + x] = result;
        }
    }
    return out;
}

// The next mip level: each texel the average of the 2 × 2 (or 2 × 1) block above it.
CLevel HalveBox(const CLevel& src)
{
    // Halving rounds down but stops at 1, so 5 × 1 becomes 2 × 1. The level count in
    // D3DXCreateTextureFromFileInMemoryEx halves the same way, and the two must agree for each
    // level to match the size of its texture surface.
    const UINT w = std::max(1u, src.width / 2);
    const UINT h = std::max(1u, src.height / 2);
    CLevel out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            // In a source one texel wide or high both indices become 0, so the same texel is
            // counted twice and the division by 4 still holds.
            const UINT x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            const UINT y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
            const std::uint32_t p[4] = {src.pixels[static_cast<std::size_t>(y0) * src.width + x0],
                                        src.pixels[static_cast<std::size_t>(y0) * src.width + x1],
                                        src.pixels[static_cast<std::size_t>(y1) * src.width + x0],
                                        src.pixels[static_cast<std::size_t>(y1) * src.width + x1]};
            std::uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t sum = Channel(p[0], shift) + Channel(p[1], shift) + Channel(p[2], shift) + Channel(p[3], shift);
                // Adding 2 rounds to nearest: channel values 1, 2, 2, 2 sum to 7 and give 9 / 4 =
                // 2.
                result |= ((sum + 2) / 4) << shift;
            }
            out.pixels[static_cast<std::size_t>(y) * w + x] = result;
        }
    }
    return out;
}

// Locks one mip level, converts each ARGB texel to the texture's format and unlocks. The source
// must have exactly that level's dimensions, since its own width and height drive the loops.
// Returns false only when the lock fails; a format outside the switch would write nothing, which
// is why the caller filters formats first.
bool WriteLevel(IDirect3DTexture9* texture, UINT level, const CLevel& src, D3DFORMAT format)
{
    D3DLOCKED_RECT lr{};
    if (FAILED(texture->LockRect(level, &lr, nullptr, 0)))
        return false;
    for (UINT y = 0; y < src.height; ++y) {
        // Rows are stepped by the locked pitch, which may be larger than the width times the texel
        // size.
        auto* row = static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
        const std::uint32_t* in = src.pixels.data() + static_cast<std::size_t>(y) * src.width;
        for (UINT x = 0; x < src.width; ++x) {
            const std::uint32_t p = in[x];
            switch (format) {
            case D3DFMT_A8R8G8B8: std::memcpy(row + x * 4, &p, 4); break;
            case D3DFMT_X8R8G8B8: {
                // The unused byte is set to 0xFF whatever the source alpha was.
                const std::uint32_t opaque = p | 0xFF000000u;
                std::memcpy(row + x * 4, &opaque, 4);
                break;
            }
            case D3DFMT_R5G6B5: {
                // Scales 0..255 to 0..31 (0..63 for green) with rounding: 128 gives (3968 + 127) /
                // 255 = 16, and 255 gives 31. Pure red therefore packs to 31 << 11 = 0xF800.
                const auto r = static_cast<std::uint16_t>((Channel(p, 16) * 31 + 127) / 255);
                const auto g = static_cast<std::uint16_t>((Channel(p, 8) * 63 + 127) / 255);
                const auto b = static_cast<std::uint16_t>((Channel(p, 0) * 31 + 127) / 255);
                const std::uint16_t v = static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
                std::memcpy(row + x * 2, &v, 2);
                break;
            }
            case D3DFMT_A8: row[x] = static_cast<std::uint8_t>(Channel(p, 24)); break;
            default: break;
            }
        }
    }
    texture->UnlockRect(level);
    return true;
}

D3DXIMAGE_FILEFORMAT FileFormat(d3dx9::ImageFileFormat f)
{
    switch (f) {
    case d3dx9::ImageFileFormat::Jpeg: return D3DXIFF_JPG;
    case d3dx9::ImageFileFormat::Png: return D3DXIFF_PNG;
    default: return D3DXIFF_BMP;
    }
}

// Describes the source image, not the texture built from it, so a caller's requested size or
// format never shows up here. A null pInfo means the caller does not want the information.
void FillInfo(D3DXIMAGE_INFO* pInfo, const CDecodedImage& image, d3dx9::ImageFileFormat fileFormat)
{
    if (!pInfo)
        return;
    pInfo->Width = image.width;
    pInfo->Height = image.height;
    pInfo->Depth = 1;
    pInfo->MipLevels = 1;
    pInfo->Format = image.bHasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    pInfo->ResourceType = D3DRTYPE_TEXTURE;
    pInfo->ImageFileFormat = FileFormat(fileFormat);
}

}  // namespace

// Decodes the complete image just to describe it, so it costs as much as the decoding step of a
// texture load. Unlike in the create function, the info pointer is required here.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* pSrcData, UINT srcDataSize, D3DXIMAGE_INFO* pSrcInfo)
{
    if (!pSrcData || srcDataSize == 0 || !pSrcInfo)
        return D3DERR_INVALIDCALL;
    CDecodedImage image;
    d3dx9::ImageFileFormat fileFormat;
    if (!d3dx9::DecodeImage(static_cast<const std::uint8_t*>(pSrcData), srcDataSize, image, &fileFormat))
        return D3DXERR_INVALIDDATA;
    FillInfo(pSrcInfo, image, fileFormat);
    return D3D_OK;
}

// Validates and decodes, settles size, format and level count, then creates and fills the texture.
// Once past the first check the output pointer is null on every failure, and it is set only after
// all levels are written.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pSrcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*, IDirect3DTexture9** ppTexture)
{
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (!pDevice || !pSrcData || srcDataSize == 0)
        return D3DERR_INVALIDCALL;
    CDecodedImage image;
    d3dx9::ImageFileFormat fileFormat;
    if (!d3dx9::DecodeImage(static_cast<const std::uint8_t*>(pSrcData), srcDataSize, image, &fileFormat))
        return D3DXERR_INVALIDDATA;
    // Runs before the size and format checks, so the caller's info is filled even if one of those
    // then rejects the request.
    FillInfo(pSrcInfo, image, fileFormat);

    // The comparison covers all 32 bits, alpha included: key 0xFF00FF00 matches opaque green but
    // not half-transparent green. It has to precede Resample, because blending would turn key
    // texels at edges into colours that no longer match. A key of 0 turns keying off.
    if (colorKey != 0) {
        for (std::uint32_t& p : image.pixels) {
            if (p == colorKey)
                p = 0;
        }
    }
    // Width and height are resolved separately, so one may be given and the other taken from the
    // image. The default is the image's size as it is, with no rounding to a power of two.
    const bool takesImageSize = [](UINT v) { return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE; }(width);
    const UINT w = takesImageSize ? image.width : width;
    const UINT h = (height == 0 || height == D3DX_DEFAULT || height == D3DX_DEFAULT_NONPOW2 || height == D3DX_FROM_FILE)
                       ? image.height
                       : height;
    if (!d3dx9::IsAcceptedImageSize(w, h))
        return D3DERR_INVALIDCALL;
    // A colour key needs an alpha channel to show its cleared texels as transparent, so it selects
    // A8R8G8B8 even for an image without alpha.
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE)
        format = image.bHasAlpha || colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5 && format != D3DFMT_A8)
        return D3DERR_INVALIDCALL;
    // Counts levels down to 1 × 1, the shorter side waiting at 1: 64 × 16 gives 7, and 5 × 3 gives
    // 3 (5 × 3, 2 × 1, 1 × 1).
    UINT fullChain = 1;
    for (UINT a = w, b = h; a > 1 || b > 1; a = std::max(1u, a / 2), b = std::max(1u, b / 2))
        ++fullChain;
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? fullChain
                  : mipLevels == D3DX_FROM_FILE               ? 1
                                                              : std::min(mipLevels, fullChain);

    // Default-pool textures cannot be locked: fill a system-memory copy and send it over.
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = pDevice->CreateTexture(w, h, levels, usage, format, pool, &texture, nullptr);
    if (FAILED(hr))
        return hr;
    IDirect3DTexture9* target = texture;
    if (staged) {
        // The staging texture has the same size, format and level count, as UpdateTexture copies
        // level by level between matching textures.
        hr = pDevice->CreateTexture(w, h, levels, 0, format, D3DPOOL_SYSTEMMEM, &target, nullptr);
        if (FAILED(hr)) {
            texture->Release();
            return hr;
        }
    }
    CLevel level{image.width, image.height, std::move(image.pixels)};
    level = Resample(level, w, h, filter);
    bool ok = true;
    // Level 0 is the resampled image and each later one is derived from its predecessor, so levels
    // must be produced in order. The first failed write ends the loop.
    for (UINT i = 0; i < levels && ok; ++i) {
        if (i > 0)
            level = (mipFilter & 0xFF) == D3DX_FILTER_POINT ? Resample(level, std::max(1u, level.width / 2),
                                                                         std::max(1u, level.height / 2), D3DX_FILTER_POINT)
                                                             : HalveBox(level);
        ok = WriteLevel(target, i, level, format);
    }
    if (ok && staged)
        ok = SUCCEEDED(pDevice->UpdateTexture(target, texture));
    if (staged)
        target->Release();
    if (!ok) {
        texture->Release();
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = texture;
    return D3D_OK;
}

// With these arguments the texture has the image's size, a full mip chain and a format chosen by
// its alpha. The managed pool can be locked, so no staging copy is made.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, const void* pSrcData, UINT srcDataSize,
                                          IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, ppTexture);
}
