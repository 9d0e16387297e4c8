// disktool gallery: one page with every primitive of the 2D interface and its text, drawn by
// CDirect3D::API2D on the real device (headless) and written as a PNG, for whoever works on
// the renderer to look at.
#include "tools/disktool/Command.h"

#include "engine/error/Error.h"
#include "engine/render/API2D.h"
#include "engine/render/Font.h"
#include "engine/render/Shape.h"
#include "engine/render/StateStack.h"
#include "tools/artgen/Png.h"

#include "win32/Win32.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The page size is shared by the window, the back buffer and the surface it is read back through,
// so these three must stay equal.
constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 480;
// Four cells with 8-pixel gaps from x = 10 end at 634 of 640; four rows with 6-pixel gaps from y =
// 44 end at 478 of 480. A larger cell would run off the page.
constexpr int CELL_WIDTH = 150;
constexpr int CELL_HEIGHT = 104;
constexpr const char* FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Colours are ARGB with alpha in the top byte; 0xFF there is opaque.
constexpr D3DCOLOR BACKGROUND = 0xFF1C2230;
constexpr D3DCOLOR PANEL = 0xFF262E3E;
constexpr D3DCOLOR LABEL = 0xFFB8C4D8;

// The window exists only because the device needs one, so each message gets the default treatment.
LRESULT GalleryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A cell's top-left corner: four columns, four rows below the title.
POINT Cell(int column, int row)
{
    // The 8 and 6 are the gaps between cells; Panel repeats the 8 for panels that span columns.
    // Cell(3, 3) is (484, 374).
    return POINT{10 + column * (CELL_WIDTH + 8), 44 + row * (CELL_HEIGHT + 6)};
}

// Points on a circle, clockwise on the screen (y grows downwards), starting at `start`.
std::vector<D3DXVECTOR2> Circle(float cx, float cy, float radius, int count, float start = 0.0f)
{
    // The first point is not repeated at the end, so callers that want a closed outline pass the
    // closing flag. A start of -1.5708, a quarter turn back, puts the first point at the top.
    std::vector<D3DXVECTOR2> points;
    for (int i = 0; i < count; ++i) {
        const float a = start + 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    return points;
}

// A colour from three cosines a third of a turn apart. The cosine repeats with period 1, so t may
// leave 0..1. Rainbow(0) has red 255 and green and blue 66, which is 0xFFFF4242.
D3DCOLOR Rainbow(float t, unsigned alpha = 0xFF)
{
    // The result stays within 0..255, so no channel spills into its neighbour when the bytes are
    // shifted together.
    auto channel = [t](float phase) {
        return static_cast<unsigned>(127.5f + 127.5f * std::cos(6.2831853f * (t - phase)));
    };
    return alpha << 24 | channel(0.0f) << 16 | channel(0.33f) << 8 | channel(0.67f);
}

// Draws the page cell by cell through references it does not own. The fonts must be loaded and the
// interface between Begin and End when Draw runs.
class CGallery {
public:
    CGallery(CDirect3D::API2D& api, CFont& small, CFont& large) : m_api(api), m_small(small), m_large(large) {}

    void Draw()
    {
        // The background goes down first because everything after it is painted over it, some of
        // it translucent. Corners are inclusive, hence the -1.
        m_api.FillRect(0, 0, PAGE_WIDTH - 1, PAGE_HEIGHT - 1, BACKGROUND);
        m_api.DrawText(10, 28, "CDirect3D::API2D", &m_large, 0xFFFFFFFF, 0, 0);
        m_api.DrawText(230, 28, "every primitive of the 2D interface, drawn on the device", &m_small, LABEL, 0, 0);
        Rectangles(Cell(0, 0));
        Gradients(Cell(1, 0));
        Lines(Cell(2, 0));
        Polygons(Cell(3, 0));
        ThinPolylines(Cell(0, 1));
        ThickPolylines(Cell(1, 1));
        ColouredPolylines(Cell(2, 1));
        Trails(Cell(3, 1));
        FringedTriangles(Cell(0, 2));
        PlainTriangles(Cell(1, 2));
        Shape(Cell(2, 2));
        TextSizes(Cell(3, 2));
        // This call fills the whole fourth row: the method draws two panels, each two columns
        // wide.
        TextBoxes(Cell(0, 3));
    }

private:
    void Panel(POINT at, const char* label, int columns = 1)
    {
        // A wide panel also covers the gaps between its columns. With columns = 2 the right edge
        // is at.x + 307, the last pixel of the second cell.
        const int right = at.x + columns * CELL_WIDTH + (columns - 1) * 8 - 1;
        m_api.FillRect(at.x, at.y, right, at.y + CELL_HEIGHT - 1, PANEL);
        m_api.DrawFrame(at.x, at.y, right, at.y + CELL_HEIGHT - 1, 0xFF3A4458, 0xFF141820, 15);
        m_api.DrawText(at.x + 5, at.y + 13, label, &m_small, LABEL, 0, 0);
    }

    void Rectangles(POINT at)
    {
        Panel(at, "rectangles and frames");
        const int x = at.x + 8, y = at.y + 22;
        m_api.FillRect(x, y, x + 29, y + 29, 0xFFE04848);
        // Alpha 0xA0 lets the first square show through where the two overlap, a 16 x 16 patch
        // that makes blending visible.
        m_api.FillRect(x + 14, y + 14, x + 43, y + 43, 0xA048A0E0);
        m_api.DrawRect(x + 54, y, x + 83, y + 29, 0xFFF0C040);
        m_api.DrawRect(x + 58, y + 4, x + 79, y + 25, 0xFFF0C040);
        m_api.FillRect(x + 92, y, x + 133, y + 29, 0xFF505A70);
        // The two frames swap their colours, so the outer one looks raised and the inner one
        // sunken.
        m_api.DrawFrame(x + 92, y, x + 133, y + 29, 0xFFA0AAC0, 0xFF202430, 15);
        m_api.DrawFrame(x + 96, y + 4, x + 129, y + 25, 0xFF202430, 0xFFA0AAC0, 15);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 4; ++j)
                m_api.DrawPixel(x + 56 + 3 * i, y + 36 + 3 * j, Rainbow(static_cast<float>(i) / 12));
        // Squares of 1, 2, 3 and 4 pixels a side. With inclusive corners the first has equal start
        // and end, so an error of one pixel in the fill shows at once.
        m_api.FillRect(x + 100, y + 36, x + 100, y + 36, 0xFFFFFFFF);
        m_api.FillRect(x + 104, y + 36, x + 105, y + 37, 0xFFFFFFFF);
        m_api.FillRect(x + 109, y + 36, x + 111, y + 38, 0xFFFFFFFF);
        m_api.FillRect(x + 115, y + 36, x + 118, y + 39, 0xFFFFFFFF);
    }

    void Gradients(POINT at)
    {
        Panel(at, "gradients");
        const int x = at.x + 8, y = at.y + 22;
        m_api.FillRectHGradient(x, y, x + 133, y + 20, 0xFF2040FF, 0xFFFF4020);
        // The left end has alpha 0, so this strip fades in from the panel colour and tests
        // interpolation of alpha as well as of colour.
        m_api.FillRectHGradient(x, y + 24, x + 133, y + 34, 0x00FFFFFF, 0xFFFFFFFF);
        m_api.FillRectVGradient(x, y + 40, x + 64, y + 75, 0xFF000000, 0xFF40E080);
        m_api.FillRectVGradient(x + 69, y + 40, x + 133, y + 75, 0xFFFFE040, 0xFF8020A0);
    }

    void Lines(POINT at)
    {
        Panel(at, "pixels, lines, segments");
        const int x = at.x + 8, y = at.y + 22;
        // Each line is 4 pixels longer than the one before. The vertical set is half a turn
        // further round the colour wheel, reaching t = 1.4, which Rainbow wraps.
        for (int i = 0; i < 10; ++i) {
            m_api.DrawHLine(x, y + 2 * i, x + 20 + 4 * i, Rainbow(i / 10.0f));
            m_api.DrawVLine(x + 50 + 2 * i, y, y + 20 + 4 * i, Rainbow(i / 10.0f + 0.5f));
        }
        const int cx = x + 105, cy = y + 38;
        // Sixteen spokes from one centre cover steep, flat and reversed directions. The casts cut
        // towards zero: at 22.5 degrees the end is 27 across and 11 down.
        for (int i = 0; i < 16; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 16.0f;
            m_api.DrawSegment(cx, cy, cx + static_cast<int>(30 * std::cos(a)), cy + static_cast<int>(30 * std::sin(a)),
                              Rainbow(i / 16.0f));
        }
        m_api.DrawLine(CPoint(x, y + 72), CPoint(x + 70, y + 52), 0xFFFFFFFF);
    }

    void Polygons(POINT at)
    {
        Panel(at, "polygons: 3, 5, 16 points");
        const int x = at.x + 8, y = at.y + 22;
        // Corners are passed as plain x, y integers and the list is closed by POLYGON_END. Leaving
        // it out would let the reader run past the arguments.
        m_api.FillPolygon(0xFFE0A030, x, y + 50, x + 20, y + 5, x + 40, y + 50, C2DAPI::POLYGON_END);
        const auto five = Circle(static_cast<float>(x + 66), static_cast<float>(y + 30), 22, 5, -1.5708f);
        std::vector<int> p;
        // Rounding to the nearest pixel keeps the shape even; a plain cast would pull the corners
        // towards zero. The explicit int also matters because the arguments form an open-ended
        // list.
        for (const auto& v : five) {
            p.push_back(static_cast<int>(std::lround(v.x)));
            p.push_back(static_cast<int>(std::lround(v.y)));
        }
        m_api.FillPolygon(0xFF50C0A0, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], C2DAPI::POLYGON_END);
        // Sixteen points give 32 numbers, p[0] to p[31]. The count here and the arguments written
        // out below must change together.
        const auto sixteen = Circle(static_cast<float>(x + 114), static_cast<float>(y + 30), 24, 16);
        p.clear();
        for (const auto& v : sixteen) {
            p.push_back(static_cast<int>(std::lround(v.x)));
            p.push_back(static_cast<int>(std::lround(v.y)));
        }
        m_api.FillPolygon(0xC06080F0, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12],
                          p[13], p[14], p[15], p[16], p[17], p[18], p[19], p[20], p[21], p[22], p[23], p[24], p[25],
                          p[26], p[27], p[28], p[29], p[30], p[31], C2DAPI::POLYGON_END);
    }

    void ThinPolylines(POINT at)
    {
        Panel(at, "thin polylines");
        const float x = static_cast<float>(at.x + 8), y = static_cast<float>(at.y + 22);
        std::vector<D3DXVECTOR2> zigzag;
        for (int i = 0; i < 7; ++i)
            zigzag.emplace_back(x + 10.0f * static_cast<float>(i), y + (i % 2 ? 5.0f : 35.0f));
        m_api.DrawPolyline(zigzag.data(), static_cast<int>(zigzag.size()), 0xFFFFFFFF, false, 1.0f);
        const auto star = Circle(x + 105, y + 38, 32, 5, -1.5708f);
        // Taking every second corner of the pentagon turns it into a star; the closing flag adds
        // the last stroke from star[3] back to star[0].
        const D3DXVECTOR2 pentagram[5] = {star[0], star[2], star[4], star[1], star[3]};
        m_api.DrawPolyline(pentagram, 5, 0xFFF0D060, true, 1.0f);
        const auto ring = Circle(x + 30, y + 62, 14, 24);
        m_api.DrawPolyline(ring.data(), static_cast<int>(ring.size()), 0xFF80C0FF, true, 1.0f);
    }

    void ThickPolylines(POINT at)
    {
        Panel(at, "thick polylines");
        const float x = static_cast<float>(at.x + 8), y = static_cast<float>(at.y + 22);
        // Sharp turns at a width of 6 show how neighbouring segments are joined.
        const D3DXVECTOR2 zigzag[5] = {D3DXVECTOR2(x + 4, y + 40), D3DXVECTOR2(x + 20, y + 8), D3DXVECTOR2(x + 36, y + 40),
                                       D3DXVECTOR2(x + 52, y + 8), D3DXVECTOR2(x + 68, y + 40)};
        m_api.DrawPolyline(zigzag, 5, 0xFFFF9040, false, 6.0f);
        const auto triangle = Circle(x + 106, y + 30, 24, 3, -1.5708f);
        m_api.DrawPolyline(triangle.data(), 3, 0xFF60E0FF, true, 4.0f);
        const D3DXVECTOR2 wide[3] = {D3DXVECTOR2(x + 4, y + 70), D3DXVECTOR2(x + 60, y + 58), D3DXVECTOR2(x + 130, y + 72)};
        // The line is translucent, so segments that overlapped at the bend would show there as a
        // brighter patch.
        m_api.DrawPolyline(wide, 3, 0xB0FFFFFF, false, 12.0f);
    }

    void ColouredPolylines(POINT at)
    {
        Panel(at, "coloured polylines");
        const float x = static_cast<float>(at.x + 8), y = static_cast<float>(at.y + 22);
        std::vector<D3DXVECTOR3> wave;
        std::vector<D3DCOLOR> colours;
        // One colour goes with each point, so both arrays must have the same length: 41 entries,
        // spanning 132 pixels.
        for (int i = 0; i <= 40; ++i) {
            wave.emplace_back(x + 3.3f * static_cast<float>(i), y + 18 + 14 * std::sin(static_cast<float>(i) * 0.35f), 0.0f);
            colours.push_back(Rainbow(static_cast<float>(i) / 40.0f));
        }
        m_api.DrawColoredPolyline(wave.data(), static_cast<int>(wave.size()), colours.data(), false, 1.0f);
        // The same wave and colours are drawn again 40 pixels lower, so that widths 1 and 5 can be
        // compared directly.
        for (auto& v : wave)
            v.y += 40;
        m_api.DrawColoredPolyline(wave.data(), static_cast<int>(wave.size()), colours.data(), false, 5.0f);
    }

    // The disk's use: trails of ten points, fading towards their tails.
    void Trails(POINT at)
    {
        Panel(at, "particle trails");
        const float cx = static_cast<float>(at.x + 75), cy = static_cast<float>(at.y + 60);
        for (int t = 0; t < 12; ++t) {
            D3DXVECTOR3 points[10];
            D3DCOLOR colours[10];
            const float a0 = 6.2831853f * static_cast<float>(t) / 12.0f;
            // Each trail runs outwards from radius 8 to 40.4 and bends by 0.06 radians a point.
            // The 0.9 flattens the ring so that it stays below the label and inside the panel.
            for (int i = 0; i < 10; ++i) {
                const float r = 8.0f + 3.6f * static_cast<float>(i);
                const float a = a0 + 0.06f * static_cast<float>(i);
                points[i] = D3DXVECTOR3(cx + r * std::cos(a), cy + 0.9f * r * std::sin(a), 0.0f);
                // Alpha climbs from 20 at the inner end to 245 at the outer one, which still fits
                // its byte. Rainbow's own opaque alpha is masked off first, or the fade would be
                // lost.
                colours[i] = (static_cast<D3DCOLOR>(25 * i + 20) << 24) | (Rainbow(static_cast<float>(t) / 12.0f) & 0xFFFFFF);
            }
            m_api.DrawColoredPolyline(points, 10, colours, false, 1.0f);
        }
    }

    void FringedTriangles(POINT at)
    {
        Panel(at, "fringed triangles");
        const float x = static_cast<float>(at.x + 8), y = static_cast<float>(at.y + 22);
        // A flag follows each corner. This triangle sets all three, while the next clears the
        // last, so a mixed case is on the page too.
        m_api.DrawTriangle(D3DXVECTOR2(x + 2, y + 72), true, D3DXVECTOR2(x + 30, y + 4), true, D3DXVECTOR2(x + 62, y + 60),
                           true, 0xFFE06060);
        m_api.DrawTriangle(D3DXVECTOR2(x + 70, y + 8), true, D3DXVECTOR2(x + 132, y + 30), true, D3DXVECTOR2(x + 84, y + 74),
                           false, 0xFF60C0E0);
    }

    void PlainTriangles(POINT at)
    {
        Panel(at, "without fringes");
        const float x = static_cast<float>(at.x + 8), y = static_cast<float>(at.y + 22);
        // Same corners and colour as the first fringed triangle, relative to the cell, with all
        // the flags off, so the two panels can be compared edge by edge.
        m_api.DrawTriangle(D3DXVECTOR2(x + 2, y + 72), false, D3DXVECTOR2(x + 30, y + 4), false, D3DXVECTOR2(x + 62, y + 60),
                           false, 0xFFE06060);
        // FillTriangle takes whole pixels, so this one is placed with integers instead of the
        // float origin above.
        const int ix = at.x + 78, iy = at.y + 26;
        m_api.FillTriangle(ix, iy + 66, ix + 28, iy, ix + 56, iy + 66, 0xFF60E080);
    }

    void Shape(POINT at)
    {
        Panel(at, "shapes");
        const float x = static_cast<float>(at.x + 8), y = static_cast<float>(at.y + 22);
        // Starting at 30 degrees puts corners at the top and bottom of the hexagon and upright
        // sides left and right.
        const auto hexagon = Circle(x + 36, y + 38, 30, 6, 0.5236f);
        CShape filled;
        filled.SetPoints(hexagon.data(), 6);
        filled.SetFill(true, 0xFF4060C0);
        filled.SetOutline(true, 0xFFFFFFFF, 3.0f);
        // Only this shape is attached before it is drawn; the second goes straight to DrawShape,
        // so both ways of use appear.
        m_api.AttachShape(&filled);
        m_api.DrawShape(&filled);
        const auto diamond = Circle(x + 104, y + 38, 30, 4);
        CShape outlined;
        outlined.SetPoints(diamond.data(), 4);
        outlined.SetFill(true, 0x80E0A040);
        outlined.SetOutline(true, 0xFFE0A040, 1.0f);
        m_api.DrawShape(&outlined);
    }

    void TextSizes(POINT at)
    {
        Panel(at, "text in two sizes");
        // The three bytes above 0x7F are written as escapes, so the literal does not depend on the
        // source file's encoding. They bring in characters outside ASCII.
        m_api.DrawText(at.x + 8, at.y + 40, "DejaVu Sans 12 px \x80\xE9\xDF", &m_small, 0xFFFFFFFF, 0, 0);
        m_api.DrawText(at.x + 8, at.y + 70, "Aa Gg 24", &m_large, 0xFFFFE080, 0, 0);
        // The last two arguments are zero in the class's other DrawText calls; this line shows
        // them at work.
        m_api.DrawText(at.x + 8, at.y + 92, "s p a c e d", &m_small, 0xFF80FFC0, 1.0f, 4.0f);
    }

    void TextBoxes(POINT at)
    {
        Panel(at, "wrapped and justified text", 2);
        const char* paragraph =
            "Each glyph is rendered once by FreeType, packed into a 512 x 512 page and drawn as a "
            "sprite. Lines wrap at spaces and hyphens; justified lines share the room left among "
            "their spaces, all but the last.";
        // The box ends 7 pixels before the panel's right edge. The rectangle drawn next lies just
        // outside it, so text that crosses the wrapping width is easy to spot.
        const CRect box(at.x + 8, at.y + 20, at.x + 2 * CELL_WIDTH, at.y + CELL_HEIGHT - 4);
        m_api.DrawRect(box.left - 2, box.top - 1, box.right + 1, box.bottom, 0xFF4A5670);
        m_api.DrawTextEx(box, paragraph, &m_small, 0xFFE8ECF4, C2DAPI::TEXT_WRAP | C2DAPI::TEXT_JUSTIFY);

        // The second panel takes its own cell, not one derived from the argument, so moving the
        // first panel does not move this one.
        const POINT right = Cell(2, 3);
        Panel(right, "ellipsis; centred", 2);
        // The box is kept to 172 pixels so that the sentence cannot fit at this size and has to be
        // shortened.
        const CRect cut(right.x + 8, right.y + 20, right.x + 180, right.y + 40);
        m_api.DrawRect(cut.left - 2, cut.top, cut.right + 1, cut.bottom, 0xFF4A5670);
        m_api.DrawTextEx(cut, "A line too long for its box ends in dots", &m_small, 0xFFFFD080, C2DAPI::TEXT_ELLIPSIS);
        const CRect centred(right.x + 8, right.y + 46, right.x + 2 * CELL_WIDTH, right.y + CELL_HEIGHT - 6);
        m_api.DrawRect(centred.left, centred.top, centred.right, centred.bottom, 0xFF4A5670);
        m_api.DrawTextEx(centred, "centred both ways", &m_large, 0xFF90E0FF, C2DAPI::TEXT_HCENTER | C2DAPI::TEXT_VCENTER);
    }

    CDirect3D::API2D& m_api;
    CFont& m_small;
    CFont& m_large;
};

// The back buffer as RGBA rows, each pixel repeated zoom x zoom times.
artgen::RgbaImage ReadPage(IDirect3DDevice9* device, int zoom)
{
    // GetRenderTargetData copies only into a system-memory surface of the same size and format as
    // the render target, so a change to the back buffer's size or format must be repeated here.
    qex::CComPtr<IDirect3DSurface9> back, copy;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive())) ||
        FAILED(device->CreateOffscreenPlainSurface(PAGE_WIDTH, PAGE_HEIGHT, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   copy.Receive(), nullptr)) ||
        FAILED(device->GetRenderTargetData(back, copy)))
        throw std::runtime_error("cannot read the page back from the device");
    D3DLOCKED_RECT locked{};
    if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        throw std::runtime_error("cannot read the page back from the device");
    artgen::RgbaImage image;
    image.width = PAGE_WIDTH * zoom;
    image.height = PAGE_HEIGHT * zoom;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        // Rows are stepped by Pitch because the driver may pad them beyond width x 4 bytes.
        // Dividing by zoom repeats pixels: at zoom 2, output rows 0 and 1 both read source row 0.
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y / zoom) * locked.Pitch;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* bgra = row + static_cast<std::size_t>(x / zoom) * 4;
            std::uint8_t* rgba = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            // In memory an X8R8G8B8 pixel is blue, green, red and an unused byte, so red and blue
            // change places. The unused byte has no defined value, hence the fixed alpha.
            rgba[0] = bgra[2];
            rgba[1] = bgra[1];
            rgba[2] = bgra[0];
            rgba[3] = 0xFF;
        }
    }
    copy->UnlockRect();
    return image;
}

// Sets up window, device, interface and fonts in that order, draws one frame and saves it. The
// zoom enlarges only the saved picture; drawing is at 640 x 480 whatever its value. Returns 0, or
// Fail's 1.
int Gallery(const char* out, int zoom)
{
    // Headless whatever the environment: the page never needs a screen.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The state stacks' trace lines would bury the command's output.
    CSmartStack::s_bTrace = false;

    // CreateWindowExA looks the class up by name, so registration must come first and both names
    // must match.
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = GalleryWindowProc;
    info.lpszClassName = "DiskToolGallery";
    RegisterClassExA(&info);
    HWND window = CreateWindowExA(0, "DiskToolGallery", "gallery", WS_POPUP, 0, 0, PAGE_WIDTH, PAGE_HEIGHT, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return disktool::Fail("cannot create a window for the device");

    int result = 0;
    // These two are declared outside the try block so that they can be released in a chosen order
    // after success and failure alike.
    qex::CRefPtr<CDirect3D> d3d = qex::CRefPtr<CDirect3D>::Adopt(new CDirect3D);
    qex::CRefPtr<CDirect3D::API2D> api;
    try {
        // The parameters must be filled in before Create, which builds the device from them.
        d3d->m_pp.Windowed = TRUE;
        d3d->m_pp.BackBufferWidth = PAGE_WIDTH;
        d3d->m_pp.BackBufferHeight = PAGE_HEIGHT;
        d3d->m_pp.EnableAutoDepthStencil = TRUE;
        d3d->Create(window, 0);
        api = qex::CRefPtr<CDirect3D::API2D>::Adopt(new CDirect3D::API2D);
        api->SetDirect3D(d3d.Get());
        // The fonts belong to the try block, so they are destroyed before the interface and the
        // device are released, also when an exception leaves the block.
        CFont small, large;
        small.LoadFile(FONT_PATH, 12);
        large.LoadFile(FONT_PATH, 24);

        IDirect3DDevice9* device = d3d->GetDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
        device->BeginScene();
        // The interface's own Begin and End sit inside the device's scene, and its End comes
        // before EndScene so that its drawing is finished within the scene.
        api->Begin();
        CGallery(*api, small, large).Draw();
        api->End();
        device->EndScene();
        // The page is read straight from the back buffer, with no Present before it; presenting
        // may leave that buffer's contents undefined.
        artgen::WritePng(out, ReadPage(device, zoom));
        std::printf("%s: %d x %d, glyphs on %s pages\n", out, PAGE_WIDTH * zoom, PAGE_HEIGHT * zoom,
                    api->GetFontFormat() == D3DFMT_A8 ? "A8" : "A8R8G8B8");
    } catch (const qex::CCommonError& error) {
        // Engine errors carry their text in m_strMessage and have a handler of their own; both
        // handlers fall through to the cleanup below.
        result = disktool::Fail("%s", error.m_strMessage.c_str());
    } catch (const std::exception& error) {
        result = disktool::Fail("%s", error.what());
    }
    // Release runs from user to used: the interface, then the device it draws on, then the window
    // the device was created for.
    api.Reset();
    d3d.Reset();
    DestroyWindow(window);
    return result;
}

int RunGallery(int argc, char** argv)
{
    // This group has no subcommand: argv[0] is already the output path.
    if (argc == 1)
        return Gallery(argv[0], 1);
    if (argc == 3 && std::strcmp(argv[1], "--zoom") == 0) {
        char* end = nullptr;
        // The end pointer rejects trailing text such as "2x". An empty argument parses as 0 and
        // fails the lower bound. The limit of 4 keeps the picture at 2560 x 1920 or less.
        const long zoom = std::strtol(argv[2], &end, 10);
        if (end && *end == '\0' && zoom >= 1 && zoom <= 4)
            return Gallery(argv[0], static_cast<int>(zoom));
    }
    return disktool::Usage("gallery");
}

// The object's constructor does the registering, so it has to stay at namespace scope although
// nothing here refers to it again.
const disktool::CommandRegistrar kGallery({
    "gallery",
    "  disktool gallery OUT.png [--zoom N]       every primitive of the 2D interface and its text\n",
    RunGallery,
});

} // namespace
