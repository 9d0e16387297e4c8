// CDC: a device-context wrapper with an off-screen back buffer presented piecewise.
//
// The wrapper draws into an attached context (say from GetDC), a painting context
// (BeginPaint .. EndPaint) or, between BeginBuffer and EndBuffer, a 32-bit back buffer
// covering a rectangle of that context; Present copies the buffer, or a rectangle of
// it, to the target. Objects selected through the wrapper are put back on Cleanup
// (and destruction): the first object of each kind it replaced.
#pragma once

#include "engine/app/Rect.h"
#include "win32/User.h"

class CWindow;

class CDC {
public:
    CDC() = default;
    // Takes a context; with bOwns it is deleted on Cleanup.
    CDC(HDC hDC, bool bOwns) : m_bOwnsDC(bOwns), m_hDC(hDC) {}
    ~CDC() { Cleanup(); }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Uses a context obtained elsewhere (not owned). Any buffer is ended first.
    void Attach(HDC hDC);
    // BeginPaint on the window into the paint data; that context becomes the context.
    // It is given back only by EndPaint, never deleted.
    HDC BeginPaint(CWindow* pWindow);
    void EndPaint();

    // SelectObject on the context; remembers the first bitmap, brush, pen and font it
    // replaces. Null on failure or for a null object.
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    int SetBkMode(int nMode) { return ::SetBkMode(m_hDC, nMode); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }

    // Switches drawing to a back buffer covering `rect` of the context (a 32-bit
    // bottom-up DIB section with bUseDib, else a compatible bitmap), optionally filled
    // from the context. Drawing at rect's coordinates lands in the buffer. Returns the
    // buffer's memory DC, or null without a context or when GDI fails.
    HDC BeginBuffer(const CRect& rect, bool bCopyScreen, bool bUseDib);
    // Copies `pRect` of the buffer (null: all of it) to the same place of `hTarget`
    // (null: the context the buffer belongs to); ends the buffer with bEndBuffer.
    void Present(HDC hTarget, const CRect* pRect, bool bEndBuffer);
    // Deletes the buffer and its memory DC; the buffered context is the context again.
    void EndBuffer();
    // Ends any buffer, then ReleaseDC of the context for that window.
    int ReleaseDC(HWND hWnd);
    // Puts the first objects back, ends any buffer, deletes an owned context.
    void Cleanup();

    // Where drawing goes: the back buffer's memory DC while buffering.
    HDC GetHDC() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // The buffered context while buffering, else null.
    HDC GetTarget() const { return m_hTarget; }
    bool IsBuffering() const { return m_hTarget != nullptr; }
    const CRect& BufferRect() const { return m_rcBuffer; }
    // The DIB section's pixels (32-bit BGRA, rows bottom-up), null without a DIB buffer.
    void* GetBits() const { return m_pBits; }
    const BITMAP& BufferInfo() const { return m_bufferInfo; }
    const PAINTSTRUCT& PaintData() const { return m_paint; }

private:
    // Ends any buffer and deletes an owned context, without putting objects back.
    void Drop();
    void ForgetFirstObjects();

    CRect m_rcBuffer;
    bool m_bOwnsDC = true;
    HDC m_hDC = nullptr;
    HDC m_hTarget = nullptr;
    HBITMAP m_hBuffer = nullptr;
    HGDIOBJ m_hBufferFirst = nullptr;
    void* m_pBits = nullptr;
    BITMAP m_bufferInfo{};
    PAINTSTRUCT m_paint{};
    CWindow* m_pPaintWindow = nullptr;
    HGDIOBJ m_hFirstBitmap = nullptr;
    HGDIOBJ m_hFirstBrush = nullptr;
    HGDIOBJ m_hFirstPen = nullptr;
    HGDIOBJ m_hFirstFont = nullptr;
};
