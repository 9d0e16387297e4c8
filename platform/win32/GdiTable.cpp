// Win32 stand-in, internal: the GDI handle table, pixel access and stock objects.
#include "win32/GdiObjects.h"

#include <climits>
#include <mutex>
#include <unordered_map>

namespace {

// Keeps GDI objects in one process-wide map from numeric handles to owned objects, and gives blits
// pixel access to bitmaps. New objects enter through Win32AddGdiObject, lookups lend out a raw
// pointer, and Win32RemoveGdiObject ends the object's life. The mutex covers the map alone, not
// the contents of an object. Stock objects go through the same table and are built together on the
// first GetStockObject call.
struct Table {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Win32GdiObject>> objects;
    // Raised by 4 before use, so the first handle is 0x10004. Numbers are not handed out again, so
    // a removed handle finds nothing instead of a newer object.
    std::uintptr_t next = 0x10000;
};

// Null until the one-time setup in GetStockObject has run; read it through Win32StockBitmap.
HGDIOBJ g_stockBitmap = nullptr;

Table& TheTable()
{
    static Table* table = new Table; // never destroyed: handles may be freed during exit
    return *table;
}

} // namespace

std::uint32_t Win32Surface::Read(int x, int y) const
{
    const std::uint8_t* row = Row(y);
    if (bpp == 8) {
        const RGBQUAD& q = palette[row[x]];
        return (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
    const std::uint8_t* p = row + x * 4;
    return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

void Win32Surface::Write(int x, int y, std::uint32_t rgb) const
{
    std::uint8_t* row = Row(y);
    if (bpp == 8) {
        // All 256 entries compete, whatever the bitmap's paletteSize says.
        row[x] = static_cast<std::uint8_t>(Win32NearestPaletteIndex(palette, 256, rgb));
        return;
    }
    std::uint8_t* p = row + x * 4;
    p[0] = static_cast<std::uint8_t>(rgb);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
    p[3] = 0;
}

int Win32NearestPaletteIndex(const RGBQUAD* palette, int size, std::uint32_t rgb)
{
    int best = 0;
    int bestDistance = INT_MAX;
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (int i = 0; i < size; ++i) {
        int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
        int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins among equal distances. The largest distance is 3
        // * 255 * 255 = 195075, well within int; a size of 0 yields index 0.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

HGDIOBJ Win32AddGdiObject(std::unique_ptr<Win32GdiObject> object)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.lock);
    table.next += 4;
    std::uintptr_t id = table.next;
    table.objects[id] = std::move(object);
    return reinterpret_cast<HGDIOBJ>(id);
}

// The pointer outlives the lock, so it stays valid only until the handle is removed.
Win32GdiObject* Win32FindGdiObject(HGDIOBJ handle)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second.get();
}

void Win32RemoveGdiObject(HGDIOBJ handle)
{
    // Declared before the lock guard so that it is destroyed after it: the object's destructor
    // then runs with the mutex already released.
    std::unique_ptr<Win32GdiObject> doomed;
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it != table.objects.end()) {
        doomed = std::move(it->second);
        table.objects.erase(it);
    }
}

std::unique_ptr<Win32Bitmap> Win32NewBitmap(int width, int height, int bpp, bool bottomUp)
{
    // 16384 on a side is far beyond anything the system draws and keeps sizes in range.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (bpp != 8 && bpp != 32))
        return nullptr;
    auto bitmap = std::make_unique<Win32Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bpp = bpp;
    bitmap->bottomUp = bottomUp;
    // Rows are padded to whole 4-byte units: 5 pixels of 8 bits give (40 + 31) / 32 = 2 units, a
    // stride of 8.
    bitmap->stride = ((width * bpp + 31) / 32) * 4;
    bitmap->bits.assign(static_cast<std::size_t>(bitmap->stride) * height, 0);
    return bitmap;
}

HGDIOBJ GetStockObject(int index)
{
    static HGDIOBJ stock[18] = {};
    static std::once_flag once;
    // Concurrent first callers wait here until every slot is filled. The setup must not call
    // GetStockObject or Win32StockBitmap itself, as that would re-enter the same once flag.
    std::call_once(once, [] {
        auto brush = [](COLORREF c, bool hollow) {
            auto b = std::make_unique<Win32Brush>();
            b->colour = c;
            b->hollow = hollow;
            b->stock = true;
            return Win32AddGdiObject(std::move(b));
        };
        auto pen = [](COLORREF c) {
            auto p = std::make_unique<Win32Pen>();
            p->colour = c;
            p->stock = true;
            return Win32AddGdiObject(std::move(p));
        };
        stock[WHITE_BRUSH] = brush(0xFFFFFF, false);
        stock[LTGRAY_BRUSH] = brush(0xC0C0C0, false);
        stock[GRAY_BRUSH] = brush(0x808080, false);
        stock[DKGRAY_BRUSH] = brush(0x404040, false);
        stock[BLACK_BRUSH] = brush(0x000000, false);
        stock[NULL_BRUSH] = brush(0, true);
        stock[WHITE_PEN] = pen(0xFFFFFF);
        stock[BLACK_PEN] = pen(0);
        stock[NULL_PEN] = pen(0);
        for (int i : {10, 11, 12, SYSTEM_FONT, 14, 16, DEFAULT_GUI_FONT}) {
            auto f = std::make_unique<Win32Font>();
            f->stock = true;
            stock[i] = Win32AddGdiObject(std::move(f));
        }
        // The 1 x 1 bitmap that a new memory DC holds.
        auto b = Win32NewBitmap(1, 1, 32, false);
        b->stock = true;
        g_stockBitmap = Win32AddGdiObject(std::move(b));
    });
    if (index < 0 || index >= 18)
        return nullptr;
    // Slots 9 and 15 are never filled and return null.
    return stock[index];
}

HGDIOBJ Win32StockBitmap()
{
    // Called for its side effect: it makes sure the setup has created the bitmap before the handle
    // is read.
    GetStockObject(WHITE_BRUSH);
    return g_stockBitmap;
}
