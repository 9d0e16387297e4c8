// CTextureCache and g_textureCache: the process's one list of textures, found by exact path.
//
// The cache never owns its textures (the list is not counted); a texture leaves it in its
// destructor. It holds a counted reference to the CDirect3D that textures are created on;
// CDirect3D::ReleaseResources and RestoreResources walk its list.
#pragma once

#include "engine/app/FileSystem.h"
#include "engine/app/RefCount.h"

#include <cstddef>
#include <vector>

class CDirect3D;
class CTexture;

class CTextureCache {
public:
    CTextureCache();
    // Every listed texture drops its device object; the CDirect3D is released. Textures
    // still referenced elsewhere live on without device objects.
    ~CTextureCache();
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    // Keeps d3d (counted) as the device wrapper textures are created on; null lets go.
    void SetDirect3D(CDirect3D* pDirect3D);
    CDirect3D* GetDirect3D() const;

    // The texture for the record's path (exact, case-sensitive), with a new reference for
    // the caller: the cached one, or a new one built from the file. Null, and nothing
    // cached, when the file cannot be read or decoded.
    CTexture* Load(const CFileData& file);
    CTexture* Load(const char* path);
    // Files a caller-made texture (usually procedural) under `name`, building its device
    // object when it has none (a failure is kept: it draws as no texture), and hands the
    // caller's reference back. When `name` is already cached, the cached texture is
    // returned with a new reference and the given one is released. Null for a null
    // texture under a new name.
    CTexture* Register(const char* name, CTexture* pTexture);
    // Drops the pointer from the list; the last entry takes its place.
    void Remove(CTexture* pTexture);
    // The listed texture with exactly this path, without adding a reference; null if none.
    CTexture* Find(const char* path) const;

    std::size_t GetCount() const { return m_textures.size(); }
    CTexture* GetAt(std::size_t index) const { return m_textures[index]; }

    // False once the process-wide cache has been destroyed (textures outliving it then no
    // longer unlist themselves).
    static bool IsAlive() { return s_bAlive; }

private:
    std::vector<CTexture*> m_textures;
    qex::CRefPtr<CDirect3D> m_spDirect3D;

    static bool s_bAlive;
};

extern CTextureCache g_textureCache;
