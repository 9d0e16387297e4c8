// Win32 stand-in for user32's rectangle and point types and their helper calls.
#pragma once

#include "win32/Types.h"

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;

// Left, top, right, bottom; the right and bottom edges lie outside the rectangle.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT destination, const RECT* source);
// True when the rectangle has no area (right <= left or bottom <= top).
BOOL IsRectEmpty(const RECT* rect);
// Left and top edges inside, right and bottom edges outside.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// The overlap; an empty result is (0, 0, 0, 0) and returns FALSE.
BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b);
// The bounding rectangle; empty inputs are ignored.
BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b);
