// CDirect3D::API2D: rectangles and gradients, pixels and lines, segments, triangles with
// fringes, polygons and shapes.
#include "engine/render/API2D.h"
#include "engine/render/API2DVertices.h"

#include "engine/error/Error.h"
#include "engine/render/Shape.h"

#include <cmath>
#include <cstdarg>

namespace {

using CColorVertex = C2DColorVertex;
using CEdgeVertex = C2DEdgeVertex;

// Both tests in this unit go through here, so a NaN and an infinity are refused alike.
bool Finite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// The unit normal (d.y, -d.x) / |d| of d = to - from; false for a segment of no (finite)
// length, which has no direction.
bool UnitNormal(const D3DXVECTOR2& from, const D3DXVECTOR2& to, D3DXVECTOR2& normal)
{
    // From (0, 0) to (3, 4) the length is 5 and the normal (0.8, -0.6). Going right, from (0, 0)
    // to (10, 0), it is (0, -1), which points up on a screen whose y grows downwards.
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The comparison is written negated so that a NaN length fails it too; isfinite then catches
    // squares that ran over to infinity.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    normal = D3DXVECTOR2(dy / length, -dx / length);
    return true;
}

} // namespace

// Integer coordinates become floats before anything is added: the sums of wild values
// stay defined, and the device clips what lies outside the view.
void CDirect3D::API2D::DrawRectangle(int x1, int y1, int x2, int y2, D3DCOLOR topLeft, D3DCOLOR bottomLeft,
                                     D3DCOLOR topRight, D3DCOLOR bottomRight)
{
    const float ox = static_cast<float>(m_ptOrigin.x), oy = static_cast<float>(m_ptOrigin.y);
    // x2 and y2 name the last pixel covered, hence the added 1: x1 = x2 = 10 gives left 10 and
    // right 11, one pixel wide. An x2 of x1 - 1 gives no width at all.
    const float left = static_cast<float>(x1) + ox, right = static_cast<float>(x2) + 1.0f + ox;
    const float top = static_cast<float>(y1) + oy, bottom = static_cast<float>(y2) + 1.0f + oy;
    // The strip runs bottom left, top left, bottom right, top right, so its two triangles share
    // the diagonal from top left to bottom right. This differs from the parameter order, so each
    // corner has to be matched with its own colour here.
    const CColorVertex strip[4] = {
        {left, bottom, 0.0f, 1.0f, bottomLeft},
        {left, top, 0.0f, 1.0f, topLeft},
        {right, bottom, 0.0f, 1.0f, bottomRight},
        {right, top, 0.0f, 1.0f, topRight},
    };
    // No vertex format is set here: the device must already expect the layout of CColorVertex when
    // this is called.
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(CColorVertex));
}

void CDirect3D::API2D::FillRect(int x1, int y1, int x2, int y2, D3DCOLOR color)
{
    DrawRectangle(x1, y1, x2, y2, color, color, color, color);
}

void CDirect3D::API2D::FillRectHGradient(int x1, int y1, int x2, int y2, D3DCOLOR colorLeft, D3DCOLOR colorRight)
{
    // Both corners of a side get the same colour, so the blend runs across only.
    DrawRectangle(x1, y1, x2, y2, colorLeft, colorLeft, colorRight, colorRight);
}

void CDirect3D::API2D::FillRectVGradient(int x1, int y1, int x2, int y2, D3DCOLOR colorBottom, D3DCOLOR colorTop)
{
    // The colours arrive bottom first, while DrawRectangle takes the top corner of each side
    // first; swapping the two would turn the gradient upside down.
    DrawRectangle(x1, y1, x2, y2, colorTop, colorBottom, colorTop, colorBottom);
}

void CDirect3D::API2D::DrawPixel(int x, int y, D3DCOLOR color)
{
    // Passing x as both ends works because the end is inclusive: the result is a rectangle of one
    // pixel by one, moved by the origin like the others.
    DrawHLine(x, y, x, color);
}

void CDirect3D::API2D::DrawHLine(int x1, int y, int x2, D3DCOLOR color)
{
    FillRect(x1, y, x2, y, color);
}

void CDirect3D::API2D::DrawVLine(int x, int y1, int y2, D3DCOLOR color)
{
    FillRect(x, y1, x, y2, color);
}

void CDirect3D::API2D::DrawSegment(int x1, int y1, int x2, int y2, D3DCOLOR color)
{
    const float ox = static_cast<float>(m_ptOrigin.x), oy = static_cast<float>(m_ptOrigin.y);
    // The end points get no extra pixel here, unlike the rectangles: this is a true device line,
    // and its rasterising rules decide which pixels light up.
    const CColorVertex line[2] = {
        {static_cast<float>(x1) + ox, static_cast<float>(y1) + oy, 0.0f, 1.0f, color},
        {static_cast<float>(x2) + ox, static_cast<float>(y2) + oy, 0.0f, 1.0f, color},
    };
    Device()->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(CColorVertex));
}

void CDirect3D::API2D::FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, D3DCOLOR color)
{
    const float ox = static_cast<float>(m_ptOrigin.x), oy = static_cast<float>(m_ptOrigin.y);
    // The added pixels are fixed by parameter position, not worked out from the shape, and fit a
    // triangle given as lower left, top, lower right. For example (0, 9), (5, 0), (9, 9) becomes
    // (0, 10), (5, 0), (10, 10), so that the bottom row and the right column are covered.
    const CColorVertex triangle[3] = {
        {static_cast<float>(x1) + ox, static_cast<float>(y1) + 1.0f + oy, 0.0f, 1.0f, color},
        {static_cast<float>(x2) + ox, static_cast<float>(y2) + oy, 0.0f, 1.0f, color},
        {static_cast<float>(x3) + 1.0f + ox, static_cast<float>(y3) + 1.0f + oy, 0.0f, 1.0f, color},
    };
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(CColorVertex));
}

// The variable arguments must be plain ints and must end with POLYGON_END, since nothing else
// tells the loop where to stop; a float passed here would be read wrongly.
void CDirect3D::API2D::FillPolygon(D3DCOLOR color, ...)
{
    CColorVertex fan[MAX_POLYGON_POINTS];
    int count = 0;
    bool bTooMany = false;
    va_list args;
    va_start(args, color);
    // Coordinates come in pairs; an x without its y is dropped.
    for (;;) {
        const int x = va_arg(args, int);
        // The end mark is looked for among the coordinates themselves, so no x or y may have its
        // value.
        if (x == POLYGON_END)
            break;
        const int y = va_arg(args, int);
        if (y == POLYGON_END)
            break;
        // Tested only after a full pair has been read and before it is stored, so exactly
        // MAX_POLYGON_POINTS points pass and one more can't write past the array.
        if (count == MAX_POLYGON_POINTS) {
            // Reading stops here: what follows need not be looked at to refuse the call.
            bTooMany = true;
            break;
        }
        // The coordinates are used as given; m_ptOrigin isn't added to them here.
        fan[count++] = {static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, color};
    }
    // Must come before RaiseError, which doesn't come back to this function.
    va_end(args);
    if (bTooMany)
        qex::RaiseError("VERIFY(count <= MAX_POLYGON_POINTS) failed.\n\nA polygon has at most 16 points.");
    // A fan of n points has n - 2 triangles, five points giving three. All of them start at the
    // first point, so the outline must be fully visible from there, as it is in a convex polygon.
    if (count >= 3)
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(count - 2), fan, sizeof(CColorVertex));
}

void CDirect3D::API2D::DrawEdgeFringe(const D3DXVECTOR2& p, const D3DXVECTOR2& n, const D3DXVECTOR2& normal,
                                      D3DCOLOR color)
{
    // The band reaches from the edge (u = 0.5) out to one normal beyond it (u = 0), so the normal
    // must have length 1 for a fringe one pixel wide and must point away from the fill. The caller
    // has to bind the edge texture first.
    const CEdgeVertex strip[4] = {
        {p.x + normal.x, p.y + normal.y, 0.0f, 1.0f, color, 0.0f, 0.0f},
        {n.x + normal.x, n.y + normal.y, 0.0f, 1.0f, color, 0.0f, 1.0f},
        {p.x, p.y, 0.0f, 1.0f, color, 0.5f, 0.0f},
        {n.x, n.y, 0.0f, 1.0f, color, 0.5f, 1.0f},
    };
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(CEdgeVertex));
}

void CDirect3D::API2D::DrawTriangle(const D3DXVECTOR2& p1, bool edge1, const D3DXVECTOR2& p2, bool edge2,
                                    const D3DXVECTOR2& p3, bool edge3, D3DCOLOR color)
{
    const D3DXVECTOR2 origin(static_cast<float>(m_ptOrigin.x), static_cast<float>(m_ptOrigin.y));
    const D3DXVECTOR2 points[3] = {p1 + origin, p2 + origin, p3 + origin};
    // Checked after the origin is added; one bad corner drops the fill and all fringes, since no
    // part of the triangle can be placed without it.
    for (const D3DXVECTOR2& p : points) {
        if (!Finite(p.x, p.y))
            return;
    }
    const CColorVertex triangle[3] = {
        {points[0].x, points[0].y, 0.0f, 1.0f, color},
        {points[1].x, points[1].y, 0.0f, 1.0f, color},
        {points[2].x, points[2].y, 0.0f, 1.0f, color},
    };
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(CColorVertex));

    // Bound only after the fill has gone out, because the fill's vertices carry no texture
    // coordinates.
    BindEdgeTexture();
    // Requested, not flushed: the fringes draw under the states already on the device.
    D3DRenderStateStack& rs = m_spDirect3D->m_renderStates;
    D3DTextureStageStateStack& stage = m_spDirect3D->m_tss[0];
    // Both stacks are pushed and popped as a pair, with no return in between; an early exit added
    // here would leave them unbalanced and the edge texture bound.
    rs.Push();
    stage.Push();
    rs.Set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs.Set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    stage.Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    stage.Set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    const bool edges[3] = {edge1, edge2, edge3};
    for (int k = 0; k < 3; ++k) {
        D3DXVECTOR2 normal;
        // Edge k runs from point k to the next, so edge3 closes the triangle from p3 to p1. The
        // normals point outwards when the points run clockwise on the screen: with (0, 0), (10,
        // 0), (10, 10) the first edge gets (0, -1), above the triangle. An edge without length is
        // skipped.
        if (edges[k] && UnitNormal(points[k], points[(k + 1) % 3], normal))
            DrawEdgeFringe(points[k], points[(k + 1) % 3], normal, color);
    }
    rs.Pop();
    stage.Pop();
    UnbindEdgeTexture();
}

void CDirect3D::API2D::DrawShape(CShape* pShape)
{
    QEX_VERIFY(pShape != nullptr);
    const std::vector<D3DXVECTOR2>& points = pShape->m_points;
    const int count = static_cast<int>(points.size());
    // Points changed behind the shape's back get their edges prepared again, so that the
    // edge list always matches them.
    const std::size_t edgeCount = count >= 2 ? 2 * static_cast<std::size_t>(count) - 3 : 0;
    // Four points make a fan of three spokes and two rim edges, 2 * 4 - 3 = 5. The fill loop
    // indexes edges up to 2 * count - 4, the last one, so it relies on this size.
    if (!pShape->m_bPrepared || pShape->m_edges.size() != edgeCount)
        pShape->Prepare();
    if (pShape->m_bFill && count >= 3) {
        const D3DCOLOR color = pShape->m_fillColor;
        const std::vector<CShape::CEdge>& edges = pShape->m_edges;
        for (int i = 1; i + 1 < count; ++i) {
            const D3DXVECTOR2& a = points[0];
            const D3DXVECTOR2& b = points[static_cast<std::size_t>(i)];
            const D3DXVECTOR2& c = points[static_cast<std::size_t>(i) + 1];
            // Only the triangle with the bad point is left out, along with its fringes; the rest
            // of the fan is still drawn.
            if (!Finite(a.x, a.y) || !Finite(b.x, b.y) || !Finite(c.x, c.y))
                continue;
            const CColorVertex triangle[3] = {
                {a.x, a.y, 0.0f, 1.0f, color}, {b.x, b.y, 0.0f, 1.0f, color}, {c.x, c.y, 0.0f, 1.0f, color}};
            Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(CColorVertex));
            // Triangle i runs along spoke i, rim i and spoke i + 1 (edges 2i - 2, 2i - 1, 2i).
            BindEdgeTexture();
            // Triangle 1 looks at edges 0 to 2 and triangle 2 at edges 2 to 4: a spoke between two
            // triangles is visited twice, and its boundary flag decides whether it gets a fringe.
            for (std::size_t e = 2 * static_cast<std::size_t>(i) - 2; e <= 2 * static_cast<std::size_t>(i); ++e) {
                const CShape::CEdge& edge = edges[e];
                if (edge.boundary && (edge.normal.x != 0.0f || edge.normal.y != 0.0f))
                    DrawEdgeFringe(points[static_cast<std::size_t>(edge.from)], points[static_cast<std::size_t>(edge.to)],
                                   edge.normal, color);
            }
            UnbindEdgeTexture();
        }
    }
    // Drawn last so that it lies over the fill. The line is closed, so a shape of two points gets
    // its one segment there and back.
    if (pShape->m_bOutline && count >= 2)
        DrawPolyline(points.data(), count, pShape->m_outlineColor, true, pShape->m_fOutlineWidth);
}
