// CTexture: a counted texture whose image comes from a file of the virtual file system and
// whose Direct3D texture can be dropped and rebuilt from that file.
//
// Procedural textures derive from it and replace CreateDeviceObject. Textures are listed
// in g_textureCache (TextureCache.h) under their path and leave it when destroyed.
#pragma once

#include "engine/app/FileSystem.h"
#include "engine/app/RefCount.h"
#include "engine/render/ComPtr.h"

#include "d3d9/D3D9.h"

class CDirect3D;

class CTexture : public qex::CRefCount {
public:
    // Count 1, no Direct3D texture, empty file record.
    CTexture() = default;
    // Releases the Direct3D texture and leaves g_textureCache.
    ~CTexture() override;

    // Slot 3: builds the Direct3D texture on d3d's device from the file named by the path:
    // read through the file system when not loaded, decoded by D3DX (full mip chain at the
    // image's size, file's format, managed pool), contents freed again. False when the file
    // cannot be read, the image cannot be decoded, or there is no device. A texture that
    // already has its Direct3D texture keeps it and answers true.
    virtual bool CreateDeviceObject(CDirect3D* pDirect3D);
    // Slot 4: releases the Direct3D texture; it reads null afterwards.
    virtual void ReleaseDeviceObject(CDirect3D* pDirect3D);
    // Slot 5: CreateDeviceObject with the same argument.
    virtual bool RestoreDeviceObject(CDirect3D* pDirect3D);

    // Null while released or when creation failed.
    IDirect3DTexture9* GetTexture() const { return m_spTexture; }
    // The cache key.
    const CString& GetPath() const { return m_file.m_strName; }
    void SetPath(const char* path) { m_file.m_strName = path; }

protected:
    qex::CComPtr<IDirect3DTexture9> m_spTexture;
    // The source file: its path, and its contents while the texture is being built.
    CFileData m_file;
};
