// Win32 stand-in for gdi32's regions.
#include "win32/GdiObjects.h"

#include <cstring>

// Wraps Win32RegionData in GDI handles: each call looks its handles up, lets the region data do
// the arithmetic and reports the kind of area that results. Creation registers a new object and
// returns its handle, while the other calls change or read an object in place. An unknown handle
// gives ERROR, FALSE or 0 and changes nothing.
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto region = std::make_unique<Win32Region>();
    // Windows orders the corners; an inverted rectangle is the same area.
    region->data = Win32RegionData(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                        std::max(top, bottom)});
    return static_cast<HRGN>(Win32AddGdiObject(std::move(region)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

// Replaces the area behind an existing handle, so the handle stays valid. The corners are ordered
// as in CreateRectRgn: left 10 and right 2 give the span from 2 to 10.
BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom)
{
    Win32Region* region = Win32FindRegion(handle);
    if (!region)
        return FALSE;
    region->data = Win32RegionData(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                        std::max(top, bottom)});
    return TRUE;
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode)
{
    Win32Region* out = Win32FindRegion(destination);
    Win32Region* first = Win32FindRegion(a);
    if (!out || !first)
        return ERROR;
    // A copy needs only the first source, so it is handled before the second handle is looked up
    // and b may be null.
    if (mode == RGN_COPY) {
        out->data = first->data;
        return out->data.Type();
    }
    Win32Region* second = Win32FindRegion(b);
    if (!second)
        return ERROR;
    Win32RegionData::Op op;
    switch (mode) {
    case RGN_AND: op = Win32RegionData::Op::And; break;
    case RGN_OR: op = Win32RegionData::Op::Or; break;
    case RGN_XOR: op = Win32RegionData::Op::Xor; break;
    case RGN_DIFF: op = Win32RegionData::Op::Diff; break;
    // An unknown mode leaves the destination as it was.
    default: return ERROR;
    }
    // Combine builds a separate result before the assignment, so the destination may be the same
    // region as either source.
    out->data = Win32RegionData::Combine(first->data, second->data, op);
    return out->data.Type();
}

int OffsetRgn(HRGN handle, int dx, int dy)
{
    Win32Region* region = Win32FindRegion(handle);
    if (!region)
        return ERROR;
    region->data.Offset(dx, dy);
    return region->data.Type();
}

int GetRgnBox(HRGN handle, LPRECT rect)
{
    Win32Region* region = Win32FindRegion(handle);
    if (!region || !rect)
        return ERROR;
    *rect = region->data.Bounds();
    return region->data.Type();
}

BOOL PtInRegion(HRGN handle, int x, int y)
{
    Win32Region* region = Win32FindRegion(handle);
    return region && region->data.Contains(x, y);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    Win32Region* first = Win32FindRegion(a);
    Win32Region* second = Win32FindRegion(b);
    if (!first || !second)
        return ERROR;
    return first->data == second->data;
}

DWORD GetRegionData(HRGN handle, DWORD size, RGNDATA* data)
{
    Win32Region* region = Win32FindRegion(handle);
    if (!region)
        return 0;
    std::vector<RECT> rects = region->data.Rects();
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // Callers can ask for the size first by passing null data. A buffer that is too small is not
    // written at all, and the size needed is returned in both cases.
    if (!data || size < needed)
        return needed;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = region->data.Bounds();
    // The rectangles follow directly after the header, top to bottom and left to right within a
    // band. An empty region writes the header alone.
    if (!rects.empty())
        std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return needed;
}
