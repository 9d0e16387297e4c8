// Textures made by D3DX from image files on the real device.
#include "../d3d9/DeviceFixture.h"
#include "ImageFiles.h"
#include "d3dx9/D3DX9.h"
#include "d3dx9/ImageDecoder.h"

namespace d3dx9test {
namespace {

using TextureFromFileTest = d3d9test::DeviceTest;

// Checks the textures D3DX makes from encoded images held in memory. The tests encode a small
// picture, pass the bytes through Load or call D3DX directly, then compare the texture with the
// decoder's output, the source picture or the pixels drawn from it. ReadLevel copies one mip level
// into tightly packed 32-bit pixels, so it suits only formats with four bytes per texel. Tests
// that receive a texture release it themselves.
std::vector<std::uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT lr{};
    std::vector<std::uint32_t> pixels;
    // A failed lock returns an empty vector, so a comparison with expected pixels fails instead of
    // reading through a null pBits.
    if (FAILED(texture->LockRect(level, &lr, nullptr, D3DLOCK_READONLY)))
        return pixels;
    for (UINT y = 0; y < desc.Height; ++y) {
        for (UINT x = 0; x < desc.Width; ++x) {
            std::uint32_t p;
            // Rows start Pitch bytes apart, which may be more than Width * 4, so the address is
            // built from the pitch and not from a running pointer.
            std::memcpy(&p, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
            pixels.push_back(p);
        }
    }
    texture->UnlockRect(level);
    return pixels;
}

// Leaves size, mip count, format and filters to the library. The JPEG test expects 24x10 to stay
// as it is, not to be rounded up to powers of two. A colorKey of 0 turns keying off.
HRESULT Load(IDirect3DDevice9* device, const Bytes& file, IDirect3DTexture9** texture, D3DPOOL pool = D3DPOOL_MANAGED,
             D3DCOLOR colorKey = 0, D3DXIMAGE_INFO* info = nullptr)
{
    return D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, pool, D3DX_DEFAULT,
                                               D3DX_DEFAULT, colorKey, info, nullptr, texture);
}

TEST_F(TextureFromFileTest, JpegTextureHoldsTheDecodersPixelsWithAFullMipChain)
{
    const Bytes file = WriteJpeg(MakeGradient(24, 10, false), 90);
    // JPEG is lossy, so the gradient itself cannot be the reference; the decoder's own result for
    // the same bytes is.
    d3dx9::CDecodedImage decoded;
    ASSERT_TRUE(d3dx9::DecodeJpeg(file.data(), file.size(), decoded));
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(m_pDevice, file, &texture, D3DPOOL_MANAGED, 0, &info), D3D_OK);
    EXPECT_EQ(info.Width, 24u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Width, 24u);
    EXPECT_EQ(desc.Height, 10u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelCount(), 5u);  // 24x10, 12x5, 6x2, 3x1, 1x1
    EXPECT_EQ(ReadLevel(texture, 0), decoded.pixels);
    // Level 1 texels are the rounded averages of their 2 × 2 blocks.
    const auto level1 = ReadLevel(texture, 1);
    for (UINT y = 0; y < 5; ++y) {
        for (UINT x = 0; x < 12; ++x) {
            // Shifts 0, 8 and 16 visit the three colour channels; the top byte is left out because
            // the format has no alpha.
            for (int shift = 0; shift < 24; shift += 8) {
                unsigned sum = 0;
                for (UINT dy = 0; dy < 2; ++dy) {
                    for (UINT dx = 0; dx < 2; ++dx)
                        sum += (decoded.pixels[(2 * y + dy) * 24 + 2 * x + dx] >> shift) & 0xFF;
                }
                // Adding 2 before dividing rounds to nearest: a sum of 11 gives 13 / 4 = 3, where
                // plain division would give 2.
                EXPECT_EQ((level1[y * 12 + x] >> shift) & 0xFF, (sum + 2) / 4);
            }
        }
    }
    texture->Release();
}

TEST_F(TextureFromFileTest, FormatFollowsTheFileAndTheColourKeyClearsItsPixels)
{
    const Picture picture = MakeGradient(4, 4, true);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(m_pDevice, WritePng(picture, true), &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // PNG is lossless, so here the source picture can be compared directly, alpha included.
    EXPECT_EQ(ReadLevel(texture, 0), picture.pixels);
    texture->Release();

    Picture keyed = MakeGradient(4, 4, false);
    // Index 5 is pixel (1, 1) of the 4-wide picture. The key given to Load carries alpha FF, since
    // pixels of a 24-bit file count as opaque.
    keyed.pixels[5] = 0xFFFF00FF;
    ASSERT_EQ(Load(m_pDevice, WriteBmp24(keyed), &texture, D3DPOOL_MANAGED, 0xFFFF00FF), D3D_OK);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);  // a colour key needs alpha
    const auto pixels = ReadLevel(texture, 0);
    // The keyed pixel loses its colour as well as its alpha, while its left neighbour stays
    // exactly as it was.
    EXPECT_EQ(pixels[5], 0u);
    EXPECT_EQ(pixels[4], keyed.pixels[4]);
    texture->Release();
}

TEST_F(TextureFromFileTest, DefaultPoolTextureDrawsTheImage)
{
    const Picture picture = MakeGradient(8, 8, false);
    IDirect3DTexture9* texture = nullptr;
    // A plain default-pool texture cannot be locked for reading, so its contents are checked by
    // drawing it and reading the render target.
    ASSERT_EQ(Load(m_pDevice, WriteBmp24(picture), &texture, D3DPOOL_DEFAULT), D3D_OK);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(m_pDevice, &sprite), D3D_OK);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    sprite->Begin(0);
    // The offset differs in x and y, so swapped or ignored coordinates would show. White as the
    // sprite colour leaves the texels unmodulated.
    const D3DXVECTOR3 position(3, 2, 0);
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
    sprite->End();
    m_pDevice->EndScene();
    const auto back = ReadBack();
    for (UINT y = 0; y < 8; ++y) {
        for (UINT x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(back, 3 + x, 2 + y), picture.pixels[y * 8 + x] & 0xFFFFFFu) << x << "," << y;
    }
    sprite->Release();
    texture->Release();
}

TEST_F(TextureFromFileTest, ExplicitSizeAndFormatConvertTheImage)
{
    // With one colour throughout, stretching 4x4 to 8x2 cannot change any value, whichever filter
    // is used. Only the format conversion affects the result.
    const Picture flat{4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00)};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_pDevice, WritePng(flat, false).data(),
                                                  static_cast<UINT>(WritePng(flat, false).size()), 8, 2, 1, 0,
                                                  D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Texels are 16 bits wide here, so ReadLevel cannot be used. Green 0xFF becomes the six-bit
    // value 63, and 63 << 5 is 0x07E0.
    std::uint16_t texel;
    std::memcpy(&texel, lr.pBits, 2);
    EXPECT_EQ(texel, 0x07E0);  // pure green in 5-6-5
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(TextureFromFileTest, UndecodableDataMakesNoTexture)
{
    const Bytes jpeg = WriteJpeg(MakeGradient(16, 16, false), 90);
    // The first case begins as a real JPEG and breaks off after 100 bytes; the second has no image
    // signature at all.
    const Bytes cases[] = {Bytes(jpeg.begin(), jpeg.begin() + 100), Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'}};
    for (const Bytes& file : cases) {
        // Starts as a non-null pointer that is never followed, so the null check below proves that
        // a failed load clears the output.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(this);
        EXPECT_EQ(Load(m_pDevice, file, &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
    IDirect3DTexture9* texture = nullptr;
    // A size of zero is reported as a bad argument, not as bad image data, although the pointer is
    // valid.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(m_pDevice, jpeg.data(), 0, &texture), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3dx9test
