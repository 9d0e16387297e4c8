// D3DX 9 stand-in: textures from image files in memory (JPEG, PNG, BMP).
#pragma once

#include "d3dx9/D3DX9Core.h"

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_PNG = 3,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// Width, height: D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2 or 0 take the image's own size (the
// device takes any size, so nothing is rounded to a power of two); other values scale
// the image. Mip levels: D3DX_DEFAULT or 0 give the full chain, D3DX_FROM_FILE one
// level. Format D3DFMT_UNKNOWN picks X8R8G8B8, or A8R8G8B8 for images with alpha or a
// colour key. A nonzero colour key turns pixels of exactly that ARGB value into
// transparent black. Undecodable data gives D3DXERR_INVALIDDATA.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pSrcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, const void* pSrcData, UINT srcDataSize,
                                          IDirect3DTexture9** ppTexture);
HRESULT D3DXGetImageInfoFromFileInMemory(const void* pSrcData, UINT srcDataSize, D3DXIMAGE_INFO* pSrcInfo);
