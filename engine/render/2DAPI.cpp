// C2DAPI: the base behaviour of every slot but DrawTextEx (2DAPITextEx.cpp).
#include "engine/render/2DAPI.h"

#include "engine/error/Error.h"
#include "engine/render/Font.h"
#include "engine/render/Shape.h"

// Supplies the fallback for each drawing slot here: a slot with no general solution raises an
// error, while DrawLine, DrawRect and DrawFrame break their figure into calls to other virtual
// slots. A derived class that overrides DrawPolyline, DrawHLine and DrawVLine therefore gets those
// three without more code. The origin and clip rectangle are only stored for derived classes to
// apply. The attach slots do just the first half of an attachment, releasing the object from its
// previous interface; the override must record the new owner.
void C2DAPI::Unsupported()
{
    qex::RaiseError("Unsupported graphics feature");
}

void C2DAPI::Begin() {}

void C2DAPI::End() {}

void C2DAPI::SetOrigin(const CPoint& origin)
{
    m_ptOrigin = origin;
}

void C2DAPI::SetClipRect(const CRect& rect)
{
    m_rcClip = rect;
}

void C2DAPI::DrawPixel(int, int, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::Reserved8()
{
    Unsupported();
}

void C2DAPI::DrawHLine(int, int, int, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::DrawVLine(int, int, int, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::DrawLine(const CPoint& p1, const CPoint& p2, D3DCOLOR color)
{
    const D3DXVECTOR2 points[2] = {D3DXVECTOR2(static_cast<float>(p1.x), static_cast<float>(p1.y)),
                                   D3DXVECTOR2(static_cast<float>(p2.x), static_cast<float>(p2.y))};
    DrawPolyline(points, 2, color, false, 1.0f);
}

void C2DAPI::DrawPolyline(const D3DXVECTOR2*, int, D3DCOLOR, bool, float)
{
    Unsupported();
}

void C2DAPI::DrawSegment(int, int, int, int, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::DrawTriangle(const D3DXVECTOR2&, bool, const D3DXVECTOR2&, bool, const D3DXVECTOR2&, bool, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::FillTriangle(int, int, int, int, int, int, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::DrawShape(CShape*)
{
    Unsupported();
}

void C2DAPI::DrawRect(int x1, int y1, int x2, int y2, D3DCOLOR color)
{
    DrawHLine(x1, y1, x2, color);
    DrawHLine(x1, y2, x2, color);
    DrawVLine(x1, y1, y2, color);
    DrawVLine(x2, y1, y2, color);
}

void C2DAPI::FillRect(int, int, int, int, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::FillRectHGradient(int, int, int, int, D3DCOLOR, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::FillRectVGradient(int, int, int, int, D3DCOLOR, D3DCOLOR)
{
    Unsupported();
}

void C2DAPI::FillPolygon(D3DCOLOR, ...)
{
    Unsupported();
}

void C2DAPI::BeginGlyphs(CFont*)
{
    Unsupported();
}

void C2DAPI::EndGlyphs(CFont*)
{
    Unsupported();
}

CGlyphMetrics C2DAPI::DrawGlyph(CFont*, int, int, unsigned, D3DCOLOR)
{
    Unsupported();
}

CRect C2DAPI::DrawText(int, int, const char*, CFont*, D3DCOLOR, float, float)
{
    Unsupported();
}

void C2DAPI::Reserved27()
{
    Unsupported();
}

// Edges are drawn in the order top, bottom, left, right, and a later one covers the corners it
// shares. With edges 15, the bottom-left corner ends in color1 (left over bottom) and the
// top-right in color2 (right over top).
void C2DAPI::DrawFrame(int x1, int y1, int x2, int y2, D3DCOLOR color1, D3DCOLOR color2, unsigned edges)
{
    if (edges & 2)
        DrawHLine(x1, y1, x2, color1);
    if (edges & 8)
        DrawHLine(x1, y2, x2, color2);
    if (edges & 1)
        DrawVLine(x1, y1, y2, color1);
    if (edges & 4)
        DrawVLine(x2, y1, y2, color2);
}

void C2DAPI::AttachShape(CShape* pShape)
{
    QEX_VERIFY(pShape != nullptr);
    if (pShape->m_pAPI && pShape->m_pAPI != this) {
        // The previous owner is asked first, while m_iIndex still names the slot it has to free.
        pShape->m_pAPI->DetachShape(pShape);
        // Repeated here because a previous owner with the empty base DetachShape leaves the index
        // as it was.
        pShape->m_iIndex = -1;
    }
}

// Works as AttachShape does, with m_iPageIndex as the slot number. A font already attached to this
// interface is left alone and keeps its page index.
void C2DAPI::AttachFont(CFont* pFont)
{
    QEX_VERIFY(pFont != nullptr);
    if (pFont->m_pAPI && pFont->m_pAPI != this) {
        pFont->m_pAPI->DetachFont(pFont);
        pFont->m_iPageIndex = -1;
    }
}

void C2DAPI::DetachShape(CShape*) {}

void C2DAPI::DetachFont(CFont*) {}
