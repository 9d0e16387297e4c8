// CShape: points, fill and outline, and the prepared fan edges.
#include "engine/render/Shape.h"

#include "engine/render/2DAPI.h"

#include <cmath>

CShape::~CShape()
{
    if (m_pAPI)
        m_pAPI->DetachShape(this);
}

void CShape::SetPoints(const D3DXVECTOR2* points, int count)
{
    m_points.assign(points, points + (points && count > 0 ? count : 0));
    m_bPrepared = false;
}

void CShape::SetFill(bool fill, D3DCOLOR color)
{
    m_bFill = fill;
    m_fillColor = color;
}

void CShape::SetOutline(bool outline, D3DCOLOR color, float width)
{
    m_bOutline = outline;
    m_outlineColor = color;
    m_fOutlineWidth = width;
}

namespace {

CShape::CEdge MakeEdge(const std::vector<D3DXVECTOR2>& points, int from, int to, bool boundary)
{
    CShape::CEdge edge;
    edge.from = from;
    edge.to = to;
    edge.boundary = boundary;
    const float dx = points[static_cast<std::size_t>(to)].x - points[static_cast<std::size_t>(from)].x;
    const float dy = points[static_cast<std::size_t>(to)].y - points[static_cast<std::size_t>(from)].y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // An edge of no length (or of no finite length) has no direction to put a fringe on.
    if (length > 0.0f && std::isfinite(length))
        edge.normal = D3DXVECTOR2(dy / length, -dx / length);
    return edge;
}

} // namespace

void CShape::Prepare()
{
    m_edges.clear();
    const int count = static_cast<int>(m_points.size());
    for (int i = 1; i < count; ++i) {
        // The first spoke and the last one are on the outline; the last is run from its
        // outer point back to point 0, as its triangle runs, so that its normal faces out.
        if (i == count - 1 && i > 1)
            m_edges.push_back(MakeEdge(m_points, i, 0, true));
        else
            m_edges.push_back(MakeEdge(m_points, 0, i, i == 1));
        if (i + 1 < count)
            m_edges.push_back(MakeEdge(m_points, i, i + 1, true));
    }
    m_bPrepared = true;
}
