// D3DX 9 stand-in: ID3DXSprite, textured screen-space rectangles drawn in batches.
#pragma once

#include "d3dx9/D3DX9Math.h"

constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x00000001;
constexpr DWORD D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 0x00000002;
constexpr DWORD D3DXSPRITE_OBJECTSPACE = 0x00000004;
constexpr DWORD D3DXSPRITE_BILLBOARD = 0x00000008;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x00000010;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x00000020;

struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* pTransform) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* pTransform) = 0;
    // Sets the sprite states (and remembers the device's, with its vertex format and
    // stage 0's texture, unless told not to).
    virtual HRESULT Begin(DWORD flags) = 0;
    // Queues the source rectangle of the texture (all of it when null), its corner at
    // pCenter (texel offset, may be null) placed at pPosition (may be null) after the
    // sprite transform, modulated by color. Pixels map 1:1 onto texels. An alpha-only
    // texture (D3DFMT_A8) has no colour of its own: its texels shape color instead.
    virtual HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                         const D3DXVECTOR3* pPosition, D3DCOLOR color) = 0;
    virtual HRESULT Flush() = 0;
    // Draws what is queued and gives the device its states, vertex format and texture back.
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXSPRITE = ID3DXSprite*;

HRESULT D3DXCreateSprite(IDirect3DDevice9* pDevice, ID3DXSprite** ppSprite);
