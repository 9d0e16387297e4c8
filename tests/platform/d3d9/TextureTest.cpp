// Textures on the real device: formats, pools, locking, surfaces, updates, texel addressing.
#include "DeviceFixture.h"

namespace d3d9test {
namespace {

using TextureTest = DeviceTest;

// Fills level 0 of a texture through LockRect with f(x, y) as raw pixel values.
template <class Pixel, class F>
void Fill(IDirect3DTexture9* texture, UINT width, UINT height, F f)
{
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
        for (UINT x = 0; x < width; ++x) {
            const Pixel p = f(x, y);
            std::memcpy(row + x * sizeof(Pixel), &p, sizeof(Pixel));
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

// Draws the texture 1:1 at (x, y): the quad's edges lie half a pixel before the pixel
// centres, so every pixel centre meets a texel centre.
void DrawTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture, float x, float y, float w, float h)
{
    const TexVertex v[4] = {{x - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                            {x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                            {x + w - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1},
                            {x + w - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0}};
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
    device->SetTexture(0, nullptr);
}

TEST_F(TextureTest, TexelCentresMapOntoPixelCentresWithLinearFiltering)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // A checkerboard would smear under linear filtering if the sampling were off centre.
    Fill<DWORD>(texture, 8, 4, [](UINT x, UINT y) { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (x * 30) << 16 | y * 60; });
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    DrawTexture(m_pDevice, texture, 10, 20, 8, 4);
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 8; ++x) {
            const D3DCOLOR expected = ((x + y) & 1) ? 0xFFFFFFu : (x * 30) << 16 | y * 60;
            ExpectColorNear(Pixel(pixels, 10 + x, 20 + y), expected, 1);
        }
    }
    EXPECT_EQ(Pixel(pixels, 9, 20), 0x808080u);
    EXPECT_EQ(Pixel(pixels, 18, 20), 0x808080u);
    texture->Release();
}

TEST_F(TextureTest, FormatsReadBackAsDirect3DDefinesThem)
{
    struct Case {
        D3DFORMAT format;
        DWORD raw;       // the texel as stored
        D3DCOLOR rgb;    // the colour it samples as
        int alpha;       // and its alpha
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF4020u, 0xFF4020, 0x80},
        {D3DFMT_X8R8G8B8, 0x00FF4020u, 0xFF4020, 0xFF},        // X is not alpha: opaque
        {D3DFMT_R5G6B5, 0xF800u | 0x0400u | 0x0001u, 0xFF8208, 0xFF},  // 31, 32 of 63, 1 of 31
        {D3DFMT_A8, 0x40u, 0x000000, 0x40},                     // colour reads 0
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
        const UINT bpp = c.format == D3DFMT_A8 ? 1 : c.format == D3DFMT_R5G6B5 ? 2 : 4;
        EXPECT_GE(lr.Pitch, static_cast<INT>(2 * bpp));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x)
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp, &c.raw, bpp);
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // Blended SRCALPHA/INVSRCALPHA over white, so that alpha shows.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        m_pDevice->BeginScene();
        m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        DrawTexture(m_pDevice, texture, 0, 0, 2, 2);
        m_pDevice->EndScene();
        const D3DCOLOR drawn = Pixel(ReadBack(), 1, 1);
        const double a = c.alpha / 255.0;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(Channel(drawn, ch), Channel(c.rgb, ch) * a + 255.0 * (1.0 - a), 1.5) << c.format << " " << ch;
        texture->Release();
    }
}

TEST_F(TextureTest, CreationChecksSizeLevelsPoolAndFormat)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(16, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);  // 16x4, 8x2, 4x1, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);
    texture->Release();

    EXPECT_EQ(m_pDevice->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureTest, LockingFollowsThePoolRules)
{
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* video = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(video->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // not dynamic
    const RECT inside{1, 2, 3, 4};
    ASSERT_EQ(managed->LockRect(0, &lr, &inside, 0), D3D_OK);
    EXPECT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL);
    const RECT outside{2, 2, 5, 4};
    EXPECT_EQ(managed->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(managed->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    managed->Release();
    video->Release();
}

TEST_F(TextureTest, SystemMemoryContentReachesTheDefaultPoolByUpdateSurfaceAndUpdateTexture)
{
    // The gradient texture's path: an off-screen R5G6B5 surface into a default texture.
    IDirect3DSurface9* staging = nullptr;
    IDirect3DTexture9* video = nullptr;
    ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(staging->LockRect(&lr, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const WORD blue = 0x001F;
            std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 2, &blue, 2);
        }
    }
    ASSERT_EQ(staging->UnlockRect(), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(video->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(m_pDevice->UpdateSurface(level, nullptr, staging, nullptr), D3DERR_INVALIDCALL);  // wrong direction
    ASSERT_EQ(m_pDevice->UpdateSurface(staging, nullptr, level, nullptr), D3D_OK);
    level->Release();
    staging->Release();

    // The 2D interface's edge texture: a system-memory texture into a default one.
    IDirect3DTexture9* system = nullptr;
    IDirect3DTexture9* edge = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &edge, nullptr), D3D_OK);
    Fill<DWORD>(system, 4, 4, [](UINT, UINT) { return 0xFF00FF00u; });
    EXPECT_EQ(m_pDevice->SetTexture(0, system), D3DERR_INVALIDCALL);  // system memory is not drawable
    ASSERT_EQ(m_pDevice->UpdateTexture(system, edge), D3D_OK);
    system->Release();

    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    DrawTexture(m_pDevice, video, 0, 0, 4, 4);
    DrawTexture(m_pDevice, edge, 8, 0, 4, 4);
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 2, 2), 0x0000FFu);
    EXPECT_EQ(Pixel(pixels, 10, 2), 0x00FF00u);
    video->Release();
    edge->Release();
}

TEST_F(TextureTest, MipLevelsAreSampledByTheMipFilter)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const DWORD colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(texture->LockRect(level, &lr, nullptr, 0), D3D_OK);
        const UINT size = 8u >> level;
        for (UINT y = 0; y < size; ++y) {
            for (UINT x = 0; x < size; ++x)
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &colors[level], 4);
        }
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    // Drawn at 2 × 2 pixels, the 8 × 8 texture is minified to level 2.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    DrawTexture(m_pDevice, texture, 0, 0, 2, 2);
    m_pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    DrawTexture(m_pDevice, texture, 4, 0, 2, 2);
    m_pDevice->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(pixels, 4, 0), 0xFF0000u);
    texture->Release();
}

}  // namespace
}  // namespace d3d9test
