// C2DAPI: the engine's abstract interface for screen-space 2D drawing (points, lines,
// rectangles, gradients, triangles, polygons, anti-aliased polylines, glyphs and text).
//
// The virtual slots keep a fixed order. A slot's base behaviour either builds the
// primitive from other slots (DrawLine, DrawRect, DrawFrame, DrawTextEx) or reports
// "Unsupported graphics feature"; CDirect3D::API2D (API2D.h) draws them on a device.
// Integer coordinates are pixels and rectangles include both corners; colours are
// D3DCOLOR (ARGB).
#pragma once

#include "engine/app/Rect.h"
#include "engine/app/RefCount.h"
#include "engine/render/GlyphMetrics.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9Math.h"

#include <climits>

class CFont;
class CShape;

class C2DAPI : public qex::CRefCount {
public:
    // Ends the coordinates of FillPolygon.
    static constexpr int POLYGON_END = INT_MIN;
    static constexpr int MAX_POLYGON_POINTS = 16;

    // DrawTextEx flags. Vertical centring and the ellipsis each take two bits, one of
    // them shared.
    static constexpr unsigned TEXT_WRAP = 0x01;
    static constexpr unsigned TEXT_JUSTIFY = 0x02;
    static constexpr unsigned TEXT_VCENTER = 0x04 | 0x10;
    static constexpr unsigned TEXT_ELLIPSIS = 0x04 | 0x08;
    static constexpr unsigned TEXT_MEASURE = 0x20;
    static constexpr unsigned TEXT_HCENTER = 0x40;

    // Count 1, clip rectangle all zero, origin (0, 0).
    C2DAPI() = default;
    ~C2DAPI() override = default;

    // 3: prepares the device for a run of 2D primitives (base: nothing).
    virtual void Begin();
    // 4: ends the run (base: nothing).
    virtual void End();
    // 5: the origin added to the primitives that take one.
    virtual void SetOrigin(const CPoint& origin);
    // 6: stores the clip rectangle.
    virtual void SetClipRect(const CRect& rect);
    // 7
    virtual void DrawPixel(int x, int y, D3DCOLOR color);
    // 8
    virtual void Reserved8();
    // 9: pixels x1..x2 of row y.
    virtual void DrawHLine(int x1, int y, int x2, D3DCOLOR color);
    // 10: pixels y1..y2 of column x.
    virtual void DrawVLine(int x, int y1, int y2, D3DCOLOR color);
    // 11: base: an open DrawPolyline of width 1 through the two points.
    virtual void DrawLine(const CPoint& p1, const CPoint& p2, D3DCOLOR color);
    // 12: an anti-aliased polyline; width 1 is the thin line, anything else the thick one.
    virtual void DrawPolyline(const D3DXVECTOR2* points, int count, D3DCOLOR color, bool closed, float width);
    // 13: one aliased line.
    virtual void DrawSegment(int x1, int y1, int x2, int y2, D3DCOLOR color);
    // 14: a filled triangle with an anti-aliased fringe on each flagged edge (edge k runs
    // from point k to the next one).
    virtual void DrawTriangle(const D3DXVECTOR2& p1, bool edge1, const D3DXVECTOR2& p2, bool edge2,
                              const D3DXVECTOR2& p3, bool edge3, D3DCOLOR color);
    // 15
    virtual void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, D3DCOLOR color);
    // 16: fills and outlines a shape.
    virtual void DrawShape(CShape* pShape);
    // 17: base: the four edges as lines.
    virtual void DrawRect(int x1, int y1, int x2, int y2, D3DCOLOR color);
    // 18
    virtual void FillRect(int x1, int y1, int x2, int y2, D3DCOLOR color);
    // 19
    virtual void FillRectHGradient(int x1, int y1, int x2, int y2, D3DCOLOR colorLeft, D3DCOLOR colorRight);
    // 20
    virtual void FillRectVGradient(int x1, int y1, int x2, int y2, D3DCOLOR colorBottom, D3DCOLOR colorTop);
    // 21: a triangle fan through x0, y0, x1, y1, ... (ints), ended by POLYGON_END; at
    // most MAX_POLYGON_POINTS points.
    virtual void FillPolygon(D3DCOLOR color, ...);
    // 22
    virtual void BeginGlyphs(CFont* pFont);
    // 23
    virtual void EndGlyphs(CFont* pFont);
    // 24: one glyph by its index, its bitmap's corner at (x, y); returns its metrics.
    virtual CGlyphMetrics DrawGlyph(CFont* pFont, int x, int y, unsigned glyphIndex, D3DCOLOR color);
    // 25: a line of text, pen starting at (x, y) on the baseline; returns the box of the
    // glyphs (spacing not included).
    virtual CRect DrawText(int x, int y, const char* text, CFont* pFont, D3DCOLOR color, float charSpacing,
                           float wordSpacing);
    // 26: text laid out in a rectangle by the TEXT_* flags; returns the box it takes.
    virtual CRect DrawTextEx(const CRect& rect, const char* text, CFont* pFont, D3DCOLOR color, unsigned flags);
    // 27
    virtual void Reserved27();
    // 28: base: edge bits 2 top and 1 left in color1, 8 bottom and 4 right in color2.
    virtual void DrawFrame(int x1, int y1, int x2, int y2, D3DCOLOR color1, D3DCOLOR color2, unsigned edges);
    // 29: base: takes the shape away from another interface it is attached to.
    virtual void AttachShape(CShape* pShape);
    // 30: base: takes the font away from another interface it is attached to.
    virtual void AttachFont(CFont* pFont);
    // 31 (base: nothing)
    virtual void DetachShape(CShape* pShape);
    // 32 (base: nothing)
    virtual void DetachFont(CFont* pFont);

    const CRect& GetClipRect() const { return m_rcClip; }
    const CPoint& GetOrigin() const { return m_ptOrigin; }

protected:
    // Raises "Unsupported graphics feature".
    [[noreturn]] static void Unsupported();

    CRect m_rcClip;
    CPoint m_ptOrigin;
};
