// CTextureCache and g_textureCache: the process's one list of textures, found by exact path.
#include "engine/render/TextureCache.h"

#include "engine/render/Direct3D.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

// Shares textures by path through a list of uncounted pointers. Load and Register search it first
// and hand the caller a reference to the listed texture or the new one. New textures are built on
// the held CDirect3D, so Load can build nothing until SetDirect3D has supplied one.
bool CTextureCache::s_bAlive = false;

CTextureCache g_textureCache;

namespace {

bool SamePath(const CTexture* texture, const char* path)
{
    return std::strcmp(texture->GetPath().c_str(), path ? path : "") == 0;
}

} // namespace

CTextureCache::CTextureCache()
{
    // Other instances leave the flag alone, because texture destructors consult it before touching
    // the global cache.
    if (this == &g_textureCache)
        s_bAlive = true;
}

CTextureCache::~CTextureCache()
{
    CDirect3D* pDirect3D = m_spDirect3D.Get();
    // Runs while the CDirect3D reference is still held, so the pointer passed along stays valid.
    for (CTexture* texture : m_textures)
        texture->ReleaseDeviceObject(pDirect3D);
    m_spDirect3D.Reset();
    m_textures.clear();
    if (this == &g_textureCache)
        s_bAlive = false;
}

void CTextureCache::SetDirect3D(CDirect3D* pDirect3D)
{
    m_spDirect3D = pDirect3D;
}

CDirect3D* CTextureCache::GetDirect3D() const
{
    return m_spDirect3D.Get();
}

CTexture* CTextureCache::Find(const char* path) const
{
    for (CTexture* texture : m_textures) {
        if (SamePath(texture, path))
            return texture;
    }
    return nullptr;
}

CTexture* CTextureCache::Load(const CFileData& file)
{
    return Load(file.m_strName.c_str());
}

CTexture* CTextureCache::Load(const char* path)
{
    if (CTexture* cached = Find(path)) {
        cached->AddRef();
        return cached;
    }
    auto* texture = new CTexture;
    texture->SetPath(path ? path : "");
    if (!texture->CreateDeviceObject(m_spDirect3D.Get())) {
        // Drops the creation reference; the texture is not listed yet, so there is no entry to
        // undo.
        texture->Release();
        return nullptr;
    }
    // No AddRef here: the creation reference goes to the caller.
    m_textures.push_back(texture);
    return texture;
}

CTexture* CTextureCache::Register(const char* name, CTexture* pTexture)
{
    if (CTexture* cached = Find(name)) {
        // Taken before the Release below, so registering a texture again under its own name leaves
        // its count unchanged.
        cached->AddRef();
        if (pTexture)
            pTexture->Release();
        return cached;
    }
    if (!pTexture)
        return nullptr;
    // A texture filed under another name moves to this one instead of being listed twice.
    Remove(pTexture);
    pTexture->SetPath(name ? name : "");
    if (!pTexture->GetTexture())
        pTexture->CreateDeviceObject(m_spDirect3D.Get());
    m_textures.push_back(pTexture);
    return pTexture;
}

void CTextureCache::Remove(CTexture* pTexture)
{
    auto it = std::find(m_textures.begin(), m_textures.end(), pTexture);
    if (it == m_textures.end())
        return;
    *it = m_textures.back();
    m_textures.pop_back();
}
