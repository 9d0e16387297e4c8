// CGlyphPage: one font's glyphs rendered once into a 512 x 512 texture of a 2D interface,
// packed in rows, and the sprite that draws them.
//
// Glyphs are rendered into a system-memory staging texture and reach the page texture
// in one UpdateTexture per batch. Rows are filled left to right; a glyph that does not
// fit beside the last one starts a new row below the tallest glyph of the row. A glyph
// that does not fit below the last row either does not go onto the page: Add says so,
// and the caller may clear the page and start over (see CDirect3D::API2D's text slots).
#pragma once

#include "engine/render/ComPtr.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <unordered_map>

class CFont;

class CGlyphPage {
public:
    static constexpr int SIZE = 512;

    // Zeroed, for the font; device objects come with Create.
    explicit CGlyphPage(CFont* pFont) : m_pFont(pFont) {}
    CGlyphPage(const CGlyphPage&) = delete;
    CGlyphPage& operator=(const CGlyphPage&) = delete;
    // Releases the sprite, both textures and the position table.
    ~CGlyphPage();

    // On first use: the sprite, the staging and page textures (format A8 or A8R8G8B8),
    // the staging texture cleared. Keeps the staging texture locked when asked to. False
    // when the device refused any of them (then the page draws nothing).
    bool Create(IDirect3DDevice9* pDevice, D3DFORMAT format, bool keepLocked);
    bool IsCreated() const { return m_spSprite != nullptr; }

    // The glyph's corner on the page, or null when it is not there.
    const POINT* Find(FT_UInt index) const;
    // Renders the glyph (FT_LOAD_RENDER) and copies it into the staging texture at the
    // packing cursor, locking it if needed. Raises when FreeType fails or the format has
    // no code; false, with nothing written, when the glyph does not fit on the page.
    bool Add(FT_UInt index);
    // Forgets every glyph and clears the staging texture (locking it if needed).
    void Clear();
    // Unlocks the staging texture and, when glyphs were added or cleared since the last
    // upload, copies it into the page texture (one UpdateTexture).
    void Upload();

    ID3DXSprite* GetSprite() const { return m_spSprite; }
    IDirect3DTexture9* GetTexture() const { return m_spTexture; }
    std::size_t GetGlyphCount() const { return m_positions.size(); }
    // UpdateTexture calls so far.
    int GetUploadCount() const { return m_nUploads; }
    int GetCursorX() const { return m_iCursorX; }
    int GetRowY() const { return m_iRowY; }
    int GetRowHeight() const { return m_iRowHeight; }
    CFont* GetFont() const { return m_pFont; }

    // Whether BeginGlyphs opened the sprite and the stage level that EndGlyphs closes.
    bool m_bInGlyphs = false;

private:
    bool LockStaging();

    qex::CComPtr<IDirect3DDevice9> m_spDevice;
    qex::CComPtr<IDirect3DTexture9> m_spTexture;
    qex::CComPtr<IDirect3DTexture9> m_spStaging;
    qex::CComPtr<ID3DXSprite> m_spSprite;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    std::unordered_map<FT_UInt, POINT> m_positions;
    int m_iCursorX = 0;
    int m_iRowY = 0;
    int m_iRowHeight = 0;
    CFont* m_pFont = nullptr;
    // The staging texture's bits while locked.
    std::uint8_t* m_pBits = nullptr;
    int m_iPitch = 0;
    bool m_bDirty = false;
    int m_nUploads = 0;
};
