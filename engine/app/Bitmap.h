// CBitmap: a bitmap resource loaded as a DIB section, with its own memory DC.
#pragma once

#include "win32/Gdi.h"

class CBitmap {
public:
    CBitmap() = default;
    ~CBitmap() { Release(); }
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // Releases what it held, then loads the program's bitmap resource `nId` (the disk
    // passes LR_CREATEDIBSECTION) and selects it into a screen-compatible memory DC.
    // False, and empty, when the resource is missing or malformed.
    bool Load(int nId, UINT nFlags = LR_CREATEDIBSECTION);
    // BitBlt (SRCCOPY) of the part at (sx, sy) to (x, y) of `hDest`; nothing when empty.
    void Draw(HDC hDest, int x, int y, int iWidth, int iHeight, int sx, int sy) const;
    // TransparentBlt of the part at (sx, sy), sw x sh, stretched to (x, y), w x h, leaving
    // out pixels of the key colour (a COLORREF); nothing when empty.
    void DrawTransparent(HDC hDest, int x, int y, int iWidth, int iHeight, int sx, int sy, int iSourceWidth,
                         int iSourceHeight, COLORREF key) const;
    // Deletes the memory DC, then the bitmap when owned.
    void Release();

    bool IsLoaded() const { return m_hBitmap != nullptr; }
    int Width() const { return m_info.bmWidth; }
    int Height() const { return m_info.bmHeight; }
    const BITMAP& Info() const { return m_info; }
    HBITMAP GetHandle() const { return m_hBitmap; }
    // The memory DC the bitmap is selected into (null when empty): for reading pixels
    // and as a blit source.
    HDC GetDC() const { return m_hDC; }

private:
    BITMAP m_info{};
    bool m_bOwnsBitmap = true;
    HBITMAP m_hBitmap = nullptr;
    HDC m_hDC = nullptr;
};
