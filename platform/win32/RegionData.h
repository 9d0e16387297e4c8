// Win32 stand-in, internal: a region as bands of rows, each with sorted x spans.
#pragma once

#include "win32/Geometry.h"

#include <vector>

class Win32RegionData {
public:
    struct Span {
        int left, right; // right exclusive
        bool operator==(const Span&) const = default;
    };
    struct Band {
        int top, bottom; // bottom exclusive
        std::vector<Span> spans;
    };
    enum class Op { And, Or, Xor, Diff };

    Win32RegionData() = default;
    explicit Win32RegionData(const RECT& rect);

    static Win32RegionData Combine(const Win32RegionData& a, const Win32RegionData& b, Op op);
    bool IsEmpty() const { return m_bands.empty(); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;
    RECT Bounds() const;
    bool Contains(int x, int y) const;
    void Offset(int dx, int dy);
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return m_bands; }
    // The spans of row y, or null when the row is empty.
    const std::vector<Span>* SpansOfRow(int y) const;
    bool operator==(const Win32RegionData& other) const;

private:
    std::vector<Band> m_bands; // sorted, disjoint, no empty bands, equal neighbours merged
};
