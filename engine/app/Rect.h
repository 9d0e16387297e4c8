// CRect and CPoint: plain rectangles and points, laid out as RECT and POINT.
//
// A CRect is left, top, right, bottom (signed 32-bit). CPoint::IsInside counts all four
// edges as inside, unlike PtInRect, which leaves out the right and bottom edges.
#pragma once

#include "win32/Geometry.h"

#include <cstdint>
#include <type_traits>

struct CRect : RECT {
    CRect() : RECT{0, 0, 0, 0} {}
    // By corners: the four values unchanged.
    CRect(LONG left, LONG top, LONG right, LONG bottom) : RECT{left, top, right, bottom} {}
    CRect(const RECT& rect) : RECT(rect) {}
    // From any plain box of left, top, right and bottom (the skin layout's, for one).
    template <class B>
        requires(!std::is_base_of_v<RECT, B>) && requires(const B& b) { RECT{b.left, b.top, b.right, b.bottom}; }
    CRect(const B& box) : RECT{box.left, box.top, box.right, box.bottom}
    {
    }

    // By size: right = left + width, bottom = top + height.
    static CRect BySize(LONG left, LONG top, LONG width, LONG height)
    {
        return CRect(left, top, Add(left, width), Add(top, height));
    }

    void Set(LONG l, LONG t, LONG r, LONG b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetBySize(LONG l, LONG t, LONG width, LONG height) { *this = BySize(l, t, width, height); }
    void Clear() { Set(0, 0, 0, 0); }

    LONG Width() const { return Add(right, -static_cast<std::int64_t>(left)); }
    LONG Height() const { return Add(bottom, -static_cast<std::int64_t>(top)); }
    bool IsEmpty() const { return right <= left || bottom <= top; }

    void Offset(LONG dx, LONG dy)
    {
        left = Add(left, dx);
        right = Add(right, dx);
        top = Add(top, dy);
        bottom = Add(bottom, dy);
    }
    CRect Offsetted(LONG dx, LONG dy) const
    {
        CRect moved(*this);
        moved.Offset(dx, dy);
        return moved;
    }
    // Grown by n on every side.
    CRect Inflated(LONG n) const { return CRect(Add(left, -static_cast<std::int64_t>(n)), Add(top, -static_cast<std::int64_t>(n)), Add(right, n), Add(bottom, n)); }

    bool operator==(const CRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }

private:
    // Sums wrap around instead of overflowing (no undefined behaviour on wild values).
    static LONG Add(std::int64_t a, std::int64_t b) { return static_cast<LONG>(static_cast<std::uint32_t>(a + b)); }
};

struct CPoint : POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(LONG px, LONG py) : POINT{px, py} {}
    CPoint(const POINT& point) : POINT(point) {}

    // All four edges count as inside.
    bool IsInside(const RECT& rect) const
    {
        return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
    }
};
