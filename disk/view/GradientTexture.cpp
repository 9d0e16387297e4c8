// CGradientTexture: the generated radial gradient.
#include "disk/view/GradientTexture.h"

#include "engine/render/ComPtr.h"
#include "engine/render/Direct3D.h"

#include <cmath>
#include <cstring>

// Generates a radial grey blob and uploads it as a texture. Texel computes one packed pixel, and
// CreateDeviceObject fills a system-memory surface with them and copies it to the default-pool
// texture. In the packing, 32 shifts green to bit 5, and 2049 (2048 + 1) writes the same value to
// red and blue: at i = j = 128, v is 1 and the result is 2016 + 63519 = 65535, white.
std::uint16_t CGradientTexture::Texel(int i, int j)
{
    constexpr double PI = 3.14159265358979323846;
    const double v = std::sin(PI * i / 256.0) * std::cos(PI * (j / 256.0 - 0.5));
    return static_cast<std::uint16_t>(static_cast<int>(63.0 * v) * 32 + static_cast<int>(31.0 * v) * 2049);
}

bool CGradientTexture::CreateDeviceObject(CDirect3D* pDirect3D)
{
    if (m_spTexture)
        return true;
    IDirect3DDevice9* device = pDirect3D ? pDirect3D->GetDevice() : nullptr;
    if (!device)
        return false;
    qex::CComPtr<IDirect3DTexture9> texture;
    if (FAILED(device->CreateTexture(SIZE, SIZE, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, texture.Receive(), nullptr)))
        return false;
    qex::CComPtr<IDirect3DSurface9> level;
    qex::CComPtr<IDirect3DSurface9> staging;
    if (FAILED(texture->GetSurfaceLevel(0, level.Receive())) ||
        FAILED(device->CreateOffscreenPlainSurface(SIZE, SIZE, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, staging.Receive(),
                                                   nullptr)))
        return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(staging->LockRect(&locked, nullptr, D3DLOCK_DISCARD)))
        return false;
    auto* row = static_cast<std::uint8_t*>(locked.pBits);
    // Rows advance by the surface's pitch, which may be larger than the 512 bytes of pixels.
    for (int i = 0; i < SIZE; ++i, row += locked.Pitch) {
        for (int j = 0; j < SIZE; ++j) {
            const std::uint16_t texel = Texel(i, j);
            std::memcpy(row + j * 2, &texel, sizeof texel);
        }
    }
    staging->UnlockRect();
    if (FAILED(device->UpdateSurface(staging, nullptr, level, nullptr)))
        return false;
    // Stored only after the upload succeeded, so a failure leaves the member empty and a later
    // call starts afresh.
    m_spTexture = texture;
    return true;
}
