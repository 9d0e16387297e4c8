// CDirect3D::API2D: anti-aliased polylines, one colour or a colour per point; the thin line
// (width exactly 1) and the thick line with mitre joints.
#include "engine/render/API2D.h"

#include <cmath>
#include <vector>

namespace {

// Share of the width taken by the solid core on each side of the centre line.
constexpr float CORE_SHARE = 0.33333334f;

bool Finite(const CDirect3D::API2D::CLinePoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The unit normal (d.y, -d.x) / |d| of d = n - p; false when the segment has no length
// (or none a float can hold): a zero vector has no direction.
bool UnitNormal(const CDirect3D::API2D::CLinePoint& p, const CDirect3D::API2D::CLinePoint& n, D3DXVECTOR2& normal)
{
    if (!Finite(p) || !Finite(n))
        return false;
    const float dx = n.x - p.x, dy = n.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    normal = D3DXVECTOR2(dy / length, -dx / length);
    return true;
}

// Where the line through a1 and a2 meets the line through b1 and b2; false for parallel
// or coincident lines (and for a meeting point out of float range).
bool Intersect(const D3DXVECTOR2& a1, const D3DXVECTOR2& a2, const D3DXVECTOR2& b1, const D3DXVECTOR2& b2,
               D3DXVECTOR2& point)
{
    const float rx = a2.x - a1.x, ry = a2.y - a1.y;
    const float sx = b2.x - b1.x, sy = b2.y - b1.y;
    const float denominator = rx * sy - ry * sx;
    if (denominator == 0.0f || !std::isfinite(denominator))
        return false;
    const float t = ((b1.x - a1.x) * sy - (b1.y - a1.y) * sx) / denominator;
    const D3DXVECTOR2 result(a1.x + t * rx, a1.y + t * ry);
    if (!std::isfinite(result.x) || !std::isfinite(result.y))
        return false;
    point = result;
    return true;
}

C2DColorVertex ColorVertex(const D3DXVECTOR2& position, const CDirect3D::API2D::CLinePoint& point)
{
    return {position.x, position.y, point.z, 1.0f, point.color};
}

C2DEdgeVertex EdgeVertex(const D3DXVECTOR2& position, const CDirect3D::API2D::CLinePoint& point, float u, float v)
{
    return {position.x, position.y, point.z, 1.0f, point.color, u, v};
}

// The two triangles of a four-vertex strip, as a list: (v0, v1, v2) and (v2, v1, v3), the
// second turned as the strip turns it, so both keep the strip's winding.
void AppendStrip(std::vector<C2DEdgeVertex>& list, const C2DEdgeVertex (&strip)[4])
{
    list.insert(list.end(), {strip[0], strip[1], strip[2], strip[2], strip[1], strip[3]});
}

} // namespace

void CDirect3D::API2D::DrawPolyline(const D3DXVECTOR2* points, int count, D3DCOLOR color, bool closed, float width)
{
    if (!points || count < 2)
        return;
    m_linePoints.clear();
    for (int i = 0; i < count; ++i)
        m_linePoints.push_back({points[i].x, points[i].y, 0.0f, color});
    DrawLinePoints(closed, width);
}

void CDirect3D::API2D::DrawColoredPolyline(const D3DXVECTOR3* points, int count, const D3DCOLOR* colors, bool closed,
                                           float width)
{
    if (!points || !colors || count < 2)
        return;
    m_linePoints.clear();
    for (int i = 0; i < count; ++i)
        m_linePoints.push_back({points[i].x, points[i].y, points[i].z, colors[i]});
    DrawLinePoints(closed, width);
}

void CDirect3D::API2D::DrawLinePoints(bool closed, float width)
{
    if (width == 1.0f)
        DrawThinLine(closed);
    else if (width >= 0.0f && std::isfinite(width))
        DrawThickLine(closed, width);
}

// Each segment is a band two pixels wide around its centre line, opaque along the line
// and fading to nothing one pixel away: u runs 0 to 1 across the edge ramp. The bands go
// to the device together, one triangle list per line, in segment order: the same
// triangles blended in the same order as one strip per segment, at one draw call instead
// of one per segment (the disk's trails are 270 segments a frame).
void CDirect3D::API2D::DrawThinLine(bool closed)
{
    const std::size_t count = m_linePoints.size();
    m_edgeList.clear();
    for (std::size_t i = 1; i <= count; ++i) {
        if (i == count && !closed)
            break;
        const CLinePoint& p = m_linePoints[i - 1];
        const CLinePoint& n = m_linePoints[i % count];
        D3DXVECTOR2 normal;
        if (!UnitNormal(p, n, normal))
            continue;
        const C2DEdgeVertex strip[4] = {
            {n.x - normal.x, n.y - normal.y, n.z, 1.0f, n.color, 0.0f, 0.0f},
            {p.x - normal.x, p.y - normal.y, p.z, 1.0f, p.color, 0.0f, 1.0f},
            {n.x + normal.x, n.y + normal.y, n.z, 1.0f, n.color, 1.0f, 0.0f},
            {p.x + normal.x, p.y + normal.y, p.z, 1.0f, p.color, 1.0f, 1.0f},
        };
        AppendStrip(m_edgeList, strip);
    }
    if (m_edgeList.empty())
        return;
    BindEdgeTexture();
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_edgeList.size() / 3), m_edgeList.data(),
                              sizeof(C2DEdgeVertex));
    UnbindEdgeTexture();
}

void CDirect3D::API2D::DrawThickLine(bool closed, float width)
{
    const float halfWidth = width * CORE_SHARE;
    const std::size_t count = m_linePoints.size();
    if (m_quads.capacity() < 100)
        m_quads.reserve(100);
    m_quads.clear();
    for (std::size_t i = 1; i <= count; ++i) {
        if (i == count && !closed)
            break;
        const CLinePoint& p = m_linePoints[i - 1];
        const CLinePoint& n = m_linePoints[i % count];
        D3DXVECTOR2 normal;
        if (!UnitNormal(p, n, normal))
            continue;
        const D3DXVECTOR2 offset = normal * halfWidth;
        const D3DXVECTOR2 start(p.x, p.y), end(n.x, n.y);
        m_quads.push_back({start + offset, start - offset, end + offset, end - offset, normal, p, n});
    }
    if (m_quads.empty())
        return;

    // Mitre joints: the outer edges of neighbouring segments meet at one corner, and so do
    // the inner ones; a closed line also joins its last segment to its first.
    auto join = [](CSegmentQuad& a, CSegmentQuad& b) {
        D3DXVECTOR2 corner;
        if (Intersect(a.startPlus, a.endPlus, b.startPlus, b.endPlus, corner))
            a.endPlus = b.startPlus = corner;
        if (Intersect(a.startMinus, a.endMinus, b.startMinus, b.endMinus, corner))
            a.endMinus = b.startMinus = corner;
    };
    for (std::size_t k = 1; k < m_quads.size(); ++k)
        join(m_quads[k - 1], m_quads[k]);
    if (closed && m_quads.size() >= 2)
        join(m_quads.back(), m_quads.front());

    // The core: one strip through every segment's corners; joined corners coincide, so
    // the triangles between two segments have no area.
    m_strip.clear();
    for (const CSegmentQuad& q : m_quads) {
        m_strip.push_back(ColorVertex(q.startMinus, q.start));
        m_strip.push_back(ColorVertex(q.startPlus, q.start));
        m_strip.push_back(ColorVertex(q.endMinus, q.end));
        m_strip.push_back(ColorVertex(q.endPlus, q.end));
    }
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(m_strip.size() - 2), m_strip.data(),
                              sizeof(C2DColorVertex));

    // The fringes: one pixel beyond each edge of the core, from nearly opaque to nothing;
    // per segment the outer strip, then the inner one, all in one triangle list.
    m_edgeList.clear();
    for (const CSegmentQuad& q : m_quads) {
        const C2DEdgeVertex outer[4] = {
            EdgeVertex(q.startPlus + q.normal, q.start, 0.0f, 0.0f),
            EdgeVertex(q.endPlus + q.normal, q.end, 0.0f, 1.0f),
            EdgeVertex(q.startPlus, q.start, 0.5f, 0.0f),
            EdgeVertex(q.endPlus, q.end, 0.5f, 1.0f),
        };
        AppendStrip(m_edgeList, outer);
        const C2DEdgeVertex inner[4] = {
            EdgeVertex(q.startMinus, q.start, 0.5f, 0.0f),
            EdgeVertex(q.endMinus, q.end, 0.5f, 1.0f),
            EdgeVertex(q.startMinus - q.normal, q.start, 0.0f, 0.0f),
            EdgeVertex(q.endMinus - q.normal, q.end, 0.0f, 1.0f),
        };
        AppendStrip(m_edgeList, inner);
    }
    BindEdgeTexture();
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_edgeList.size() / 3), m_edgeList.data(),
                              sizeof(C2DEdgeVertex));
    UnbindEdgeTexture();
}
