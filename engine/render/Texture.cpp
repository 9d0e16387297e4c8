// CTexture: a counted texture built from a file of the virtual file system by D3DX.
#include "engine/render/Texture.h"

#include "engine/render/Direct3D.h"
#include "engine/render/TextureCache.h"

#include "d3dx9/D3DX9Tex.h"

CTexture::~CTexture()
{
    m_spTexture.Release();
    if (CTextureCache::IsAlive())
        g_textureCache.Remove(this);
}

bool CTexture::CreateDeviceObject(CDirect3D* pDirect3D)
{
    if (m_spTexture)
        return true;
    IDirect3DDevice9* device = pDirect3D ? pDirect3D->GetDevice() : nullptr;
    if (!device)
        return false;
    if (!m_file.Load())
        return false;
    const HRESULT hRes = D3DXCreateTextureFromFileInMemoryEx(
        device, m_file.m_contents.GetData(), m_file.m_contents.GetSize(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, m_spTexture.Receive());
    // The path stays, so that a restore reads the file again.
    m_file.m_contents.Clear();
    if (FAILED(hRes))
        m_spTexture.Release();
    return SUCCEEDED(hRes) && m_spTexture;
}

void CTexture::ReleaseDeviceObject(CDirect3D*)
{
    m_spTexture.Release();
}

bool CTexture::RestoreDeviceObject(CDirect3D* pDirect3D)
{
    return CreateDeviceObject(pDirect3D);
}
