// CShape: a polygon kept for repeated drawing through a 2D interface, filled, outlined or
// both, with the edge list of its fan prepared once.
#pragma once

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9Math.h"

#include <vector>

class C2DAPI;

class CShape {
public:
    // One edge of the fan from point 0, in the direction its triangle runs along it.
    struct CEdge {
        int from = 0;
        int to = 0;
        // (d.y, -d.x) / |d| for d = to - from: outside for a polygon wound clockwise on
        // the screen; zero for an edge of no length, which gets no fringe.
        D3DXVECTOR2 normal;
        // On the polygon's outline (the fan's inner edges are not).
        bool boundary = false;
    };

    CShape() = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;
    // Detaches itself from the interface it is attached to.
    ~CShape();

    // Replaces the points; the edge list is prepared again at the next draw.
    void SetPoints(const D3DXVECTOR2* points, int count);
    void SetFill(bool fill, D3DCOLOR color);
    void SetOutline(bool outline, D3DCOLOR color, float width);

    // Builds the fan's edge list (triangles (0, i, i + 1)): edges (0, i) and (i, i + 1),
    // each with its unit normal and whether it lies on the outline.
    void Prepare();

    std::vector<D3DXVECTOR2> m_points;
    bool m_bOutline = false;
    float m_fOutlineWidth = 1.0f;
    D3DCOLOR m_outlineColor = 0;
    bool m_bFill = false;
    D3DCOLOR m_fillColor = 0;
    std::vector<CEdge> m_edges;
    bool m_bPrepared = false;
    // The interface it is attached to (not counted) and its record's index there.
    C2DAPI* m_pAPI = nullptr;
    int m_iIndex = -1;
};
