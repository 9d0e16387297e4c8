// Win32 stand-in, internal: region arithmetic on bands of x spans.
#include "win32/RegionData.h"

#include "win32/Gdi.h"

#include <algorithm>

namespace {

using Span = Win32RegionData::Span;

// Represents an area as horizontal bands from top to bottom, each holding sorted, separate x
// spans, with left and top included and right and bottom excluded. Combine cuts two regions at
// each band edge and lets CombineSpans settle the x direction for each slice. Touching spans and
// touching bands with equal spans are merged, so equal areas have equal lists; equality and Type
// depend on this. Empty bands are never stored, which lets Bounds read the first and last span
// unchecked.
bool Covers(const std::vector<Span>& spans, int left)
{
    for (const Span& s : spans) {
        if (left >= s.left && left < s.right)
            return true;
    }
    return false;
}

// Cuts the line at each span edge and tests every piece at its left end, which suffices because no
// edge lies inside a piece. For [0,10) and [5,15) the cuts are 0, 5, 10, 15: Xor keeps [0,5) and
// [10,15), while And keeps [5,10).
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Win32RegionData::Op op)
{
    std::vector<int> xs;
    for (const Span& s : a) {
        xs.push_back(s.left);
        xs.push_back(s.right);
    }
    for (const Span& s : b) {
        xs.push_back(s.left);
        xs.push_back(s.right);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        bool inA = Covers(a, xs[i]);
        bool inB = Covers(b, xs[i]);
        bool in = false;
        switch (op) {
        case Win32RegionData::Op::And: in = inA && inB; break;
        case Win32RegionData::Op::Or: in = inA || inB; break;
        case Win32RegionData::Op::Xor: in = inA != inB; break;
        case Win32RegionData::Op::Diff: in = inA && !inB; break;
        }
        if (!in)
            continue;
        // A piece that touches the previous one extends it, so Or on the example gives a single
        // span [0,15) and not three.
        if (!out.empty() && out.back().right == xs[i])
            out.back().right = xs[i + 1];
        else
            out.push_back(Span{xs[i], xs[i + 1]});
    }
    return out;
}

// Finds the spans at row y by binary search, which needs the bands sorted and not overlapping. The
// pointer refers into the given bands, or to a shared empty list for rows in a gap or outside, so
// it is never null but must not outlive a change to the bands.
const std::vector<Span>* SpansAt(const std::vector<Win32RegionData::Band>& bands, int y)
{
    static const std::vector<Span> none;
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int v, const Win32RegionData::Band& b) { return v < b.bottom; });
    if (it != bands.end() && y >= it->top)
        return &it->spans;
    return &none;
}

} // namespace

Win32RegionData::Win32RegionData(const RECT& rect)
{
    // An empty or inverted rectangle leaves the region without bands.
    if (rect.right > rect.left && rect.bottom > rect.top)
        m_bands.push_back(Band{rect.top, rect.bottom, {Span{rect.left, rect.right}}});
}

Win32RegionData Win32RegionData::Combine(const Win32RegionData& a, const Win32RegionData& b, Op op)
{
    // Adding one band at or below the last one (a mask turned into a region row by row)
    // only touches the end of the list.
    if (op == Op::Or && b.m_bands.size() == 1 && !a.m_bands.empty() && b.m_bands[0].top >= a.m_bands.back().top) {
        const Band& add = b.m_bands[0];
        const Band& last = a.m_bands.back();
        bool below = add.top >= last.bottom;
        bool sameRows = add.top == last.top && add.bottom == last.bottom;
        // Any other overlap, such as rows 4 to 6 added to a last band of 0 to 10, has to split
        // that band and goes through the general path.
        if (below || sameRows) {
            Win32RegionData out = a;
            if (below)
                out.m_bands.push_back(add);
            else
                out.m_bands.back().spans = CombineSpans(last.spans, add.spans, Op::Or);
            auto& bands = out.m_bands;
            // The changed last band may now equal the one above it. Merging them keeps the form
            // that equality relies on; earlier bands are untouched and need no look.
            if (bands.size() >= 2 && bands[bands.size() - 2].bottom == bands.back().top &&
                bands[bands.size() - 2].spans == bands.back().spans) {
                bands[bands.size() - 2].bottom = bands.back().bottom;
                bands.pop_back();
            }
            return out;
        }
    }
    std::vector<int> ys;
    for (const Band& band : a.m_bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.m_bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Win32RegionData out;
    // Between two neighbouring cuts neither region changes, so the top row stands for the slice.
    // Rows 0 to 10 and 5 to 15 with the same spans give slices 0-5, 5-10 and 10-15, which Or
    // merges back into one band 0-15.
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        std::vector<Span> spans = CombineSpans(*SpansAt(a.m_bands, ys[i]), *SpansAt(b.m_bands, ys[i]), op);
        if (spans.empty())
            continue;
        if (!out.m_bands.empty() && out.m_bands.back().bottom == ys[i] && out.m_bands.back().spans == spans)
            out.m_bands.back().bottom = ys[i + 1];
        else
            out.m_bands.push_back(Band{ys[i], ys[i + 1], std::move(spans)});
    }
    return out;
}

int Win32RegionData::Type() const
{
    if (m_bands.empty())
        return NULLREGION;
    return m_bands.size() == 1 && m_bands[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Win32RegionData::Bounds() const
{
    if (m_bands.empty())
        return RECT{0, 0, 0, 0};
    // Top and bottom come straight from the first and last band, but the widest band can be
    // anywhere, so left and right need the loop.
    RECT r{m_bands[0].spans.front().left, m_bands.front().top, m_bands[0].spans.back().right, m_bands.back().bottom};
    for (const Band& band : m_bands) {
        r.left = std::min<LONG>(r.left, band.spans.front().left);
        r.right = std::max<LONG>(r.right, band.spans.back().right);
    }
    return r;
}

const std::vector<Win32RegionData::Span>* Win32RegionData::SpansOfRow(int y) const
{
    const std::vector<Span>* spans = SpansAt(m_bands, y);
    // Callers get null for a row without spans, not the shared empty list.
    return spans->empty() ? nullptr : spans;
}

bool Win32RegionData::Contains(int x, int y) const
{
    return Covers(*SpansAt(m_bands, y), x);
}

void Win32RegionData::Offset(int dx, int dy)
{
    // Moving everything by the same amount keeps order and gaps, so nothing has to be sorted or
    // merged again.
    for (Band& band : m_bands) {
        band.top += dy;
        band.bottom += dy;
        for (Span& s : band.spans) {
            s.left += dx;
            s.right += dx;
        }
    }
}

std::vector<RECT> Win32RegionData::Rects() const
{
    std::vector<RECT> rects;
    for (const Band& band : m_bands) {
        for (const Span& s : band.spans)
            rects.push_back(RECT{s.left, band.top, s.right, band.bottom});
    }
    return rects;
}

// Compares the lists piece by piece, which amounts to comparing areas only because touching bands
// and spans are merged when they are built.
bool Win32RegionData::operator==(const Win32RegionData& other) const
{
    if (m_bands.size() != other.m_bands.size())
        return false;
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        const Band& x = m_bands[i];
        const Band& y = other.m_bands[i];
        if (x.top != y.top || x.bottom != y.bottom || x.spans != y.spans)
            return false;
    }
    return true;
}
