// CBitmap: a bitmap resource loaded as a DIB section, with its own memory DC.
#include "engine/app/Bitmap.h"

#include "engine/app/Application.h"

// Pairs a bitmap resource with a memory DC that keeps it selected, so drawing is a plain blit from
// that DC. Loading sets both handles and caches the BITMAP, or leaves the object empty. The draw
// calls test only the DC, which is stored only once both handles exist.
bool CBitmap::Load(int nId, UINT nFlags)
{
    Release();
    HINSTANCE instance = g_pApp ? g_pApp->GetInstance() : nullptr;
    auto bitmap = static_cast<HBITMAP>(LoadImageA(instance, MAKEINTRESOURCEA(nId), IMAGE_BITMAP, 0, 0, nFlags));
    if (!bitmap)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(bitmap);
        return false;
    }
    m_hBitmap = bitmap;
    m_hDC = dc;
    m_bOwnsBitmap = true;
    SelectObject(m_hDC, m_hBitmap);
    GetObjectA(m_hBitmap, sizeof m_info, &m_info);
    return true;
}

void CBitmap::Draw(HDC hDest, int x, int y, int iWidth, int iHeight, int sx, int sy) const
{
    if (m_hDC)
        BitBlt(hDest, x, y, iWidth, iHeight, m_hDC, sx, sy, SRCCOPY);
}

void CBitmap::DrawTransparent(HDC hDest, int x, int y, int iWidth, int iHeight, int sx, int sy, int iSourceWidth,
                              int iSourceHeight, COLORREF key) const
{
    if (m_hDC)
        TransparentBlt(hDest, x, y, iWidth, iHeight, m_hDC, sx, sy, iSourceWidth, iSourceHeight, key);
}

void CBitmap::Release()
{
    // The DC goes first because GDI does not delete a bitmap that is still selected into a DC.
    if (m_hDC) {
        DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
    if (m_hBitmap && m_bOwnsBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_info = BITMAP{};
}
