// CDC: a device-context wrapper with an off-screen back buffer presented piecewise.
#include "engine/app/DC.h"

#include "engine/app/Window.h"

#include <initializer_list>

// Wraps one current context, m_hDC, and swaps it while buffering: BeginBuffer moves the real
// context to m_hTarget and puts a memory DC in its place, and EndBuffer moves it back. Drawing
// code therefore uses m_hDC without knowing which it has. Code that deletes or releases the real
// context ends the buffer first, since until then m_hDC is the memory DC. The first objects
// replaced through SelectObject are remembered until Cleanup, or forgotten when the context
// changes.
void CDC::ForgetFirstObjects()
{
    m_hFirstBitmap = nullptr;
    m_hFirstBrush = nullptr;
    m_hFirstPen = nullptr;
    m_hFirstFont = nullptr;
}

void CDC::Drop()
{
    if (m_hTarget)
        EndBuffer();
    if (m_hDC && m_bOwnsDC)
        DeleteDC(m_hDC);
    m_hDC = nullptr;
}

void CDC::Attach(HDC hDC)
{
    // Attaching the current context again with no buffer active skips Drop, which would delete an
    // owned handle that is about to be used.
    if (hDC != m_hDC || m_hTarget)
        Drop();
    m_hDC = hDC;
    m_bOwnsDC = false;
    ForgetFirstObjects();
}

HDC CDC::BeginPaint(CWindow* pWindow)
{
    if (!pWindow)
        return nullptr;
    Drop();
    ForgetFirstObjects();
    m_pPaintWindow = pWindow;
    m_hDC = ::BeginPaint(pWindow->GetHandle(), &m_paint);
    m_bOwnsDC = false;
    return m_hDC;
}

void CDC::EndPaint()
{
    if (!m_pPaintWindow)
        return;
    // Ending the buffer makes the paint context current again, so the comparison after ::EndPaint
    // matches and clears m_hDC.
    if (m_hTarget && m_hTarget == m_paint.hdc)
        EndBuffer();
    ::EndPaint(m_pPaintWindow->GetHandle(), &m_paint);
    if (m_hDC == m_paint.hdc)
        m_hDC = nullptr;
    m_pPaintWindow = nullptr;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject)
{
    if (!hObject || !m_hDC)
        return nullptr;
    DWORD type = GetObjectType(hObject);
    HGDIOBJ previous = ::SelectObject(m_hDC, hObject);
    if (!previous)
        return nullptr;
    HGDIOBJ* first = type == OBJ_BITMAP ? &m_hFirstBitmap
                     : type == OBJ_BRUSH ? &m_hFirstBrush
                     : type == OBJ_PEN   ? &m_hFirstPen
                     : type == OBJ_FONT  ? &m_hFirstFont
                                         : nullptr;
    // Only the first replacement is kept. If pen A and then pen B are selected over pen P, the
    // slot still holds P, which is what Cleanup selects again.
    if (first && !*first)
        *first = previous;
    return previous;
}

HDC CDC::BeginBuffer(const CRect& rect, bool bCopyScreen, bool bUseDib)
{
    if (!m_hDC)
        return nullptr;
    if (m_hTarget)
        EndBuffer();
    HDC memory = CreateCompatibleDC(m_hDC);
    m_rcBuffer = rect;
    if (!memory)
        return nullptr;
    const int width = rect.Width();
    const int height = rect.Height();
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    if (bUseDib) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height; // positive: rows bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
        bitmap = CreateCompatibleBitmap(m_hDC, width, height);
    }
    if (!bitmap) {
        DeleteDC(memory);
        return nullptr;
    }
    m_hBuffer = bitmap;
    m_pBits = bits;
    m_bufferInfo = BITMAP{};
    GetObjectA(bitmap, sizeof m_bufferInfo, &m_bufferInfo);
    m_hBufferFirst = ::SelectObject(memory, bitmap);

    // The buffer maps like the context, shifted so that rect's corner is its first pixel.
    SetMapMode(memory, GetMapMode(m_hDC));
    // Extents take effect only in the isotropic and anisotropic modes, so the map mode has to be
    // set before them.
    SIZE extent{};
    if (GetWindowExtEx(m_hDC, &extent))
        SetWindowExtEx(memory, extent.cx, extent.cy, nullptr);
    if (GetViewportExtEx(m_hDC, &extent))
        SetViewportExtEx(memory, extent.cx, extent.cy, nullptr);
    POINT corners[2] = {{m_rcBuffer.left, m_rcBuffer.top}, {m_rcBuffer.right, m_rcBuffer.bottom}};
    DPtoLP(memory, corners, 2);
    m_rcBuffer = CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    // With MM_TEXT and a rect from (100, 50) to (300, 200), the bitmap is 200 x 150 and the origin
    // becomes (100, 50), so drawing at (100, 50) reaches buffer pixel (0, 0).
    SetWindowOrgEx(memory, m_rcBuffer.left, m_rcBuffer.top, nullptr);

    m_hTarget = m_hDC;
    if (bCopyScreen)
        BitBlt(memory, m_rcBuffer.left, m_rcBuffer.top, width, height, m_hTarget, m_rcBuffer.left, m_rcBuffer.top,
               SRCCOPY);
    m_hDC = memory;
    return memory;
}

void CDC::Present(HDC hTarget, const CRect* pRect, bool bEndBuffer)
{
    if (!hTarget)
        hTarget = m_hTarget;
    if (m_hTarget && hTarget) {
        // The buffer is read in its own pixels; rect is where it lands on the target.
        POINT origin{};
        SetWindowOrgEx(m_hDC, 0, 0, &origin);
        // For a buffer whose corner is (100, 50), a 30 x 20 pRect at (120, 60) is read from buffer
        // pixel (20, 10) and copied to (120, 60).
        if (pRect) {
            BitBlt(hTarget, pRect->left, pRect->top, pRect->Width(), pRect->Height(), m_hDC,
                   pRect->left - m_rcBuffer.left, pRect->top - m_rcBuffer.top, SRCCOPY);
        } else {
            BitBlt(hTarget, m_rcBuffer.left, m_rcBuffer.top, m_rcBuffer.Width(), m_rcBuffer.Height(), m_hDC, 0, 0,
                   SRCCOPY);
        }
        // The saved origin goes back so that later drawing into a buffer that stays open still
        // uses rect's coordinates.
        SetWindowOrgEx(m_hDC, origin.x, origin.y, nullptr);
    }
    if (bEndBuffer && m_hBuffer)
        EndBuffer();
}

void CDC::EndBuffer()
{
    if (!m_hTarget)
        return;
    ::SelectObject(m_hDC, m_hBufferFirst);
    // The memory DC's original bitmap was selected again above, because a bitmap still selected
    // into a DC cannot be deleted.
    DeleteObject(m_hBuffer);
    DeleteDC(m_hDC);
    m_hDC = m_hTarget;
    m_hTarget = nullptr;
    m_hBuffer = nullptr;
    m_hBufferFirst = nullptr;
    m_pBits = nullptr;
    m_bufferInfo = BITMAP{};
}

int CDC::ReleaseDC(HWND hWnd)
{
    if (m_hTarget)
        EndBuffer();
    int result = ::ReleaseDC(hWnd, m_hDC);
    m_hDC = nullptr;
    ForgetFirstObjects();
    return result;
}

void CDC::Cleanup()
{
    // Reverse order of selection: what the wrapper replaced goes back first.
    if (m_hDC) {
        for (HGDIOBJ first : {m_hFirstBitmap, m_hFirstPen, m_hFirstFont, m_hFirstBrush}) {
            if (first)
                ::SelectObject(m_hDC, first);
        }
    }
    ForgetFirstObjects();
    if (m_hTarget)
        EndBuffer();
    // EndPaint clears m_hDC when it is the paint context, so the deletion below does not touch it.
    if (m_pPaintWindow)
        EndPaint();
    if (m_hDC && m_bOwnsDC) {
        DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
}
