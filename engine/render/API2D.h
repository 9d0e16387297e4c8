// CDirect3D::API2D: the 2D drawing interface on a CDirect3D device. Every primitive is drawn
// at once from client memory (DrawPrimitiveUP) with pre-transformed vertices.
//
// Between Begin and End the device blends by source alpha, culls counter-clockwise
// triangles, writes no depth, and stage 0 takes the colour from the vertices and the alpha
// from vertices times texture; primitives draw untextured (FVF XYZRHW | DIFFUSE), the
// anti-aliased ones add their fringes with the 64 x 64 edge ramp texture (FVF XYZRHW |
// DIFFUSE | TEX1). States go through the device's stacks, so a run of primitives causes
// no state traffic. Glyph pages (text) are kept per attached font, shape records per
// attached shape.
#pragma once

#include "engine/app/RefCount.h"
#include "engine/render/2DAPI.h"
#include "engine/render/API2DVertices.h"
#include "engine/render/ComPtr.h"
#include "engine/render/Direct3D.h"

#include <memory>
#include <vector>

class CGlyphPage;

class CDirect3D::API2D : public C2DAPI {
public:
    // Size of the edge ramp texture; column j has alpha 8j for j < 32, 8 (63 - j) after.
    static constexpr int EDGE_SIZE = 64;
    static constexpr DWORD FVF_COLOR = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    static constexpr DWORD FVF_EDGE = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    API2D();
    // Destroys the shape records and the glyph pages (their shapes and fonts are left
    // unattached), then the edge texture and the reference to the CDirect3D.
    ~API2D() override;

    // Binds the interface to a created device: the texture format of the edge ramp and
    // the glyph pages (A8 when the device offers it, else A8R8G8B8), the device quirk
    // flag and the edge ramp. Raises when neither format is offered.
    void SetDirect3D(CDirect3D* pDirect3D);

    void Begin() override;
    void End() override;
    void SetClipRect(const CRect& rect) override;
    void DrawPixel(int x, int y, D3DCOLOR color) override;
    void DrawHLine(int x1, int y, int x2, D3DCOLOR color) override;
    void DrawVLine(int x, int y1, int y2, D3DCOLOR color) override;
    void DrawPolyline(const D3DXVECTOR2* points, int count, D3DCOLOR color, bool closed, float width) override;
    void DrawSegment(int x1, int y1, int x2, int y2, D3DCOLOR color) override;
    void DrawTriangle(const D3DXVECTOR2& p1, bool edge1, const D3DXVECTOR2& p2, bool edge2, const D3DXVECTOR2& p3,
                      bool edge3, D3DCOLOR color) override;
    void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, D3DCOLOR color) override;
    void DrawShape(CShape* pShape) override;
    void FillRect(int x1, int y1, int x2, int y2, D3DCOLOR color) override;
    void FillRectHGradient(int x1, int y1, int x2, int y2, D3DCOLOR colorLeft, D3DCOLOR colorRight) override;
    void FillRectVGradient(int x1, int y1, int x2, int y2, D3DCOLOR colorBottom, D3DCOLOR colorTop) override;
    void FillPolygon(D3DCOLOR color, ...) override;
    void BeginGlyphs(CFont* pFont) override;
    void EndGlyphs(CFont* pFont) override;
    CGlyphMetrics DrawGlyph(CFont* pFont, int x, int y, unsigned glyphIndex, D3DCOLOR color) override;
    CRect DrawText(int x, int y, const char* text, CFont* pFont, D3DCOLOR color, float charSpacing,
                   float wordSpacing) override;
    void AttachShape(CShape* pShape) override;
    void AttachFont(CFont* pFont) override;
    void DetachShape(CShape* pShape) override;
    void DetachFont(CFont* pFont) override;
    // 33: an anti-aliased polyline whose vertices take the colour and z of their points.
    virtual void DrawColoredPolyline(const D3DXVECTOR3* points, int count, const D3DCOLOR* colors, bool closed,
                                     float width);

    CDirect3D* GetDirect3D() const { return m_spDirect3D.Get(); }
    IDirect3DTexture9* GetEdgeTexture() const { return m_spEdgeTexture; }
    D3DFORMAT GetFontFormat() const { return m_fmtFont; }
    bool HasDeviceQuirk() const { return m_bDeviceQuirk; }
    // The font's page, or null when the font is not attached here.
    CGlyphPage* GetGlyphPage(const CFont* pFont) const;
    std::size_t GetShapeRecordCount() const;

    // The adapter whose text needs source rectangles one texel narrower.
    static const GUID QUIRK_DEVICE;

    // One end of a polyline segment, whichever slot it came from.
    struct CLinePoint {
        float x, y, z;
        D3DCOLOR color;
    };

private:
    // A shape's slot: a device object of its own (none is made: shapes draw from client
    // memory) and the shape.
    struct CShapeRecord {
        qex::CComPtr<IUnknown> spDeviceObject;
        CShape* pShape = nullptr;
    };
    // A thick line's segment: the core's corners at each end, on the plus and minus side
    // of the unit normal.
    struct CSegmentQuad {
        D3DXVECTOR2 startPlus, startMinus, endPlus, endMinus, normal;
        CLinePoint start, end;
    };

    IDirect3DDevice9* Device() const { return m_pDevice; }
    void DrawRectangle(int x1, int y1, int x2, int y2, D3DCOLOR topLeft, D3DCOLOR bottomLeft, D3DCOLOR topRight,
                       D3DCOLOR bottomRight);
    // The polyline slots' shared body, on the points in m_linePoints.
    void DrawLinePoints(bool closed, float width);
    void DrawThinLine(bool closed);
    void DrawThickLine(bool closed, float width);
    void DrawEdgeFringe(const D3DXVECTOR2& p, const D3DXVECTOR2& n, const D3DXVECTOR2& normal, D3DCOLOR color);
    void BindEdgeTexture();
    void UnbindEdgeTexture();
    void CreateEdgeTexture();
    // The font's page, attaching the font and creating the page when needed; null when
    // the device refused the page's objects.
    CGlyphPage* PrepareGlyphPage(CFont* pFont, bool keepLocked);

    qex::CRefPtr<CDirect3D> m_spDirect3D;
    qex::CComPtr<IDirect3DTexture9> m_spEdgeTexture;
    std::vector<std::unique_ptr<CGlyphPage>> m_pages;
    std::vector<CShapeRecord> m_shapes;
    IDirect3DDevice9* m_pDevice = nullptr;
    D3DFORMAT m_fmtFont = D3DFMT_A8R8G8B8;
    bool m_bDeviceQuirk = false;
    // Reused by the polylines: points of the current line, thick-line records, the thick
    // core's strip, and the anti-aliased bands as one triangle list.
    std::vector<CLinePoint> m_linePoints;
    std::vector<CSegmentQuad> m_quads;
    std::vector<C2DColorVertex> m_strip;
    std::vector<C2DEdgeVertex> m_edgeList;
};
