// CDirect3D::API2D on a real device: binding (format, quirk flag, edge ramp), the states of
// Begin and End, and the pixels of rectangles, gradients, lines, segments, triangles,
// polygons and shapes; attaching shapes and fonts.
#include "API2DFixture.h"
#include "ErrorOf.h"

#include "engine/render/GlyphPage.h"
#include "engine/render/Shape.h"

#include <cmath>
#include <functional>
#include <string>

namespace rendertest {
namespace {

constexpr std::uint32_t kBlack = 0x000000;

TEST_F(API2DTest, SetDirect3DChoosesTheFormatTheQuirkFlagAndFillsTheEdgeRamp)
{
    struct Case {
        const char* name;
        D3DFORMAT unavailable;
        D3DFORMAT expected;
    } cases[] = {
        {"A8 offered", D3DFMT_UNKNOWN, D3DFMT_A8},
        {"no A8 textures", D3DFMT_A8, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D9TestFaults faults{};
        faults.unavailableFormat = c.unavailable;
        ASSERT_TRUE(CreateAPI(&faults));
        EXPECT_EQ(m_pAPI->GetFontFormat(), c.expected);
        EXPECT_FALSE(m_pAPI->HasDeviceQuirk());
        EXPECT_EQ(m_pD3D->GetRefCount(), 2);
        ASSERT_NE(m_pAPI->GetEdgeTexture(), nullptr);
        D3DSURFACE_DESC desc{};
        m_pAPI->GetEdgeTexture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.expected);
        EXPECT_EQ(desc.Width, 64u);
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);

        // The ramp across a 64-pixel white band, one texel per pixel, over black: column j
        // shows alpha 8j, then 8 (63 - j).
        BeginFrame();
        const C2DEdgeVertex band[4] = {{-0.5f, 8.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {-0.5f, 4.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                       {63.5f, 8.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {63.5f, 4.5f, 0, 1, 0xFFFFFFFF, 1, 0}};
        Device()->SetTexture(0, m_pAPI->GetEdgeTexture());
        Device()->SetFVF(CDirect3D::API2D::FVF_EDGE);
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, band, sizeof(C2DEdgeVertex));
        Device()->SetTexture(0, nullptr);
        const CPicture picture = EndFrame();
        for (int j = 0; j < 64; ++j) {
            const int alpha = j < 32 ? 8 * j : 8 * (63 - j);
            EXPECT_NEAR(picture.Channel(j, 6, 8), alpha, 1) << "column " << j;
            EXPECT_EQ(picture.At(j, 6) & 0xFF, picture.At(j, 6) >> 16) << "grey";
        }
        EXPECT_EQ(m_pAPI->Release(), 0);
        m_pAPI = nullptr;
        EXPECT_EQ(m_pD3D->Release(), 0);
        m_pD3D = nullptr;
    }

    // The adapter whose text needs narrower source rectangles.
    D3D9TestFaults faults{};
    faults.overrideDeviceIdentifier = true;
    faults.deviceIdentifier = CDirect3D::API2D::QUIRK_DEVICE;
    ASSERT_TRUE(CreateAPI(&faults));
    EXPECT_TRUE(m_pAPI->HasDeviceQuirk());
    EXPECT_EQ(m_pAPI->Release(), 0);
    m_pAPI = nullptr;

    // Neither format: the interface cannot draw and says so.
    faults = {};
    faults.unavailableFormat = D3DFMT_A8;
    faults.unavailableFormat2 = D3DFMT_A8R8G8B8;
    D3D9SetTestFaults(&faults);
    auto* api = new CDirect3D::API2D;
    EXPECT_EQ(ErrorOf([&] { api->SetDirect3D(m_pD3D); }),
              "VERIFY(m_spDirect3D->IsValidFormat(0, D3DRTYPE_TEXTURE, m_fmtFont)) failed.\n\n"
              "Couldn't find a texture format to use.");
    EXPECT_EQ(api->Release(), 0);
    // An interface without a device is refused too.
    auto* d3d = new CDirect3D;
    api = new CDirect3D::API2D;
    EXPECT_EQ(ErrorOf([&] { api->SetDirect3D(d3d); }),
              "VERIFY(pDirect3D != nullptr && pDirect3D->GetDevice() != nullptr) failed.");
    EXPECT_EQ(api->Release(), 0);
    EXPECT_EQ(d3d->Release(), 0);
}

TEST_F(API2DTest, BeginSetsTheTwoDStatesThroughTheStacksAndEndGivesThemBack)
{
    ASSERT_TRUE(CreateAPI());
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device()->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    Device()->SetTexture(0, texture);
    Device()->SetFVF(D3DFVF_XYZ);

    m_pAPI->Begin();
    struct State {
        const char* name;
        std::function<DWORD()> read;
        DWORD during;
        DWORD after;
    } states[] = {
        {"ALPHABLENDENABLE", [&] { return RenderState(D3DRS_ALPHABLENDENABLE); }, TRUE, FALSE},
        {"SRCBLEND", [&] { return RenderState(D3DRS_SRCBLEND); }, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {"DESTBLEND", [&] { return RenderState(D3DRS_DESTBLEND); }, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO},
        {"CULLMODE", [&] { return RenderState(D3DRS_CULLMODE); }, D3DCULL_CCW, D3DCULL_CCW},
        {"ZWRITEENABLE", [&] { return RenderState(D3DRS_ZWRITEENABLE); }, FALSE, TRUE},
        {"COLOROP", [&] { DWORD v = 0; Device()->GetTextureStageState(0, D3DTSS_COLOROP, &v); return v; },
         D3DTOP_SELECTARG1, D3DTOP_MODULATE},
        {"COLORARG1", [&] { DWORD v = 0; Device()->GetTextureStageState(0, D3DTSS_COLORARG1, &v); return v; },
         D3DTA_DIFFUSE, D3DTA_TEXTURE},
        {"ALPHAOP", [&] { DWORD v = 0; Device()->GetTextureStageState(0, D3DTSS_ALPHAOP, &v); return v; },
         D3DTOP_MODULATE, D3DTOP_SELECTARG1},
        {"ALPHAARG1", [&] { DWORD v = 0; Device()->GetTextureStageState(0, D3DTSS_ALPHAARG1, &v); return v; },
         D3DTA_TEXTURE, D3DTA_TEXTURE},
        {"ALPHAARG2", [&] { DWORD v = 0; Device()->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v); return v; },
         D3DTA_DIFFUSE, D3DTA_CURRENT},
        {"MIPFILTER", [&] { DWORD v = 0; Device()->GetSamplerState(0, D3DSAMP_MIPFILTER, &v); return v; },
         D3DTEXF_NONE, D3DTEXF_NONE},
        {"MINFILTER", [&] { DWORD v = 0; Device()->GetSamplerState(0, D3DSAMP_MINFILTER, &v); return v; },
         D3DTEXF_POINT, D3DTEXF_POINT},
        {"MAGFILTER", [&] { DWORD v = 0; Device()->GetSamplerState(0, D3DSAMP_MAGFILTER, &v); return v; },
         D3DTEXF_POINT, D3DTEXF_POINT},
    };
    for (const State& s : states)
        EXPECT_EQ(s.read(), s.during) << s.name;
    DWORD fvf = 0;
    Device()->GetFVF(&fvf);
    EXPECT_EQ(fvf, CDirect3D::API2D::FVF_COLOR);
    IDirect3DBaseTexture9* bound = texture;
    Device()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(m_pD3D->m_renderStates.GetLevelCount(), 2u);
    EXPECT_EQ(m_pD3D->m_tss[0].GetLevelCount(), 2u);
    EXPECT_EQ(m_pD3D->m_samplers[0].GetLevelCount(), 2u);
    EXPECT_EQ(PendingCount(), 0u);

    // End only queues the restoring writes; the next flush makes them.
    m_pAPI->End();
    EXPECT_EQ(m_pD3D->m_renderStates.GetLevelCount(), 1u);
    EXPECT_EQ(m_pD3D->m_tss[0].GetLevelCount(), 1u);
    EXPECT_EQ(m_pD3D->m_samplers[0].GetLevelCount(), 1u);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    FlushStacks();
    for (const State& s : states)
        EXPECT_EQ(s.read(), s.after) << s.name;
    texture->Release();
}

// A run of every primitive between Begin and End writes no state: nothing is left
// pending, and no level is left open.
TEST_F(API2DTest, ARunOfPrimitivesCausesNoStateTraffic)
{
    ASSERT_TRUE(CreateAPI());
    CShape shape;
    const D3DXVECTOR2 square[4] = {D3DXVECTOR2(5, 5), D3DXVECTOR2(20, 5), D3DXVECTOR2(20, 20), D3DXVECTOR2(5, 20)};
    shape.SetPoints(square, 4);
    shape.SetFill(true, 0xFF00FF00);
    shape.SetOutline(true, 0xFFFFFFFF, 3.0f);
    BeginFrame();
    m_pAPI->FillRect(1, 1, 4, 4, 0xFFFFFFFF);
    m_pAPI->DrawPolyline(square, 4, 0xFFFF0000, true, 1.0f);
    m_pAPI->DrawPolyline(square, 4, 0xFFFF0000, false, 4.0f);
    m_pAPI->DrawTriangle(square[0], true, square[1], true, square[2], true, 0xFF0000FF);
    m_pAPI->DrawShape(&shape);
    m_pAPI->FillPolygon(0xFF808080, 30, 30, 40, 30, 30, 40, C2DAPI::POLYGON_END);
    m_pAPI->DrawSegment(50, 5, 60, 9, 0xFFFFFFFF);
    EXPECT_EQ(PendingCount(), 0u);
    EXPECT_EQ(m_pD3D->m_renderStates.GetLevelCount(), 2u);
    EXPECT_EQ(m_pD3D->m_tss[0].GetLevelCount(), 2u);
    DWORD fvf = 0;
    Device()->GetFVF(&fvf);
    EXPECT_EQ(fvf, CDirect3D::API2D::FVF_COLOR);
    EndFrame();
}

// A picture expected pixel by pixel: opaque rectangles of colour on black.
struct CExpected {
    int width, height;
    std::vector<std::uint32_t> pixels;
    CExpected(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kBlack) {}
    void Fill(int x1, int y1, int x2, int y2, std::uint32_t rgb)
    {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = rgb;
    }
};

TEST_F(API2DTest, RectanglesPixelsAndLinesCoverExactlyTheirInclusiveCorners)
{
    ASSERT_TRUE(CreateAPI());
    BeginFrame();
    m_pAPI->FillRect(10, 10, 10, 10, 0xFFFFFFFF);
    m_pAPI->FillRect(20, 5, 27, 9, 0xFFFF0000);
    // Corners given right to left wind the other way round: culled, nothing drawn.
    m_pAPI->FillRect(27, 12, 20, 14, 0xFF00FF00);
    m_pAPI->DrawPixel(50, 50, 0xFF0000FF);
    m_pAPI->DrawHLine(40, 40, 45, 0xFFFFFF00);
    m_pAPI->DrawVLine(60, 30, 35, 0xFF00FFFF);
    m_pAPI->DrawRect(70, 5, 80, 15, 0xFFFF00FF);
    m_pAPI->DrawFrame(70, 30, 80, 40, 0xFF808080, 0xFF404040, 2 | 4);
    m_pAPI->SetOrigin(CPoint(30, 50));
    m_pAPI->FillRect(0, 0, 2, 1, 0xFF123456);
    m_pAPI->DrawPixel(-30, -50, 0xFFABCDEF);
    m_pAPI->SetOrigin(CPoint(0, 0));
    // Fully transparent colours draw nothing.
    m_pAPI->FillRect(0, 20, 10, 30, 0x00FFFFFF);
    const CPicture picture = EndFrame();

    CExpected expected(kWidth, kHeight);
    expected.Fill(10, 10, 10, 10, 0xFFFFFF);
    expected.Fill(20, 5, 27, 9, 0xFF0000);
    expected.Fill(50, 50, 50, 50, 0x0000FF);
    expected.Fill(40, 40, 45, 40, 0xFFFF00);
    expected.Fill(60, 30, 60, 35, 0x00FFFF);
    expected.Fill(70, 5, 80, 5, 0xFF00FF);
    expected.Fill(70, 15, 80, 15, 0xFF00FF);
    expected.Fill(70, 5, 70, 15, 0xFF00FF);
    expected.Fill(80, 5, 80, 15, 0xFF00FF);
    expected.Fill(70, 30, 80, 30, 0x808080);
    expected.Fill(80, 30, 80, 40, 0x404040);
    expected.Fill(30, 50, 32, 51, 0x123456);
    expected.Fill(0, 0, 0, 0, 0xABCDEF);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (picture.At(x, y) != expected.pixels[static_cast<std::size_t>(y) * kWidth + x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << picture.At(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(API2DTest, GradientsCoverTheirCornersWithTheirColoursAtTheEdges)
{
    ASSERT_TRUE(CreateAPI());
    BeginFrame();
    m_pAPI->FillRectHGradient(10, 2, 73, 5, 0xFF0000FF, 0xFFFF0000);
    m_pAPI->FillRectVGradient(80, 10, 89, 49, 0xFFFFFFFF, 0xFF000000);
    const CPicture picture = EndFrame();
    EXPECT_EQ(picture.CountNot(kBlack, 0, 0, kWidth, 10), 64 * 4);
    EXPECT_EQ(picture.CountNot(kBlack, 10, 2, 74, 6), 64 * 4);
    // Left blue, right red, red growing and blue falling across; the same in every row.
    // Pixel centres lie half a pixel inside the edges: within 1/128 of the way, plus
    // the rasterizer's rounding.
    EXPECT_TRUE(ColorNear(picture.At(10, 3), 0x0000FF, 6));
    EXPECT_TRUE(ColorNear(picture.At(73, 3), 0xFF0000, 6));
    for (int x = 11; x <= 73; ++x) {
        EXPECT_GT(picture.Channel(x, 3, 16), picture.Channel(x - 1, 3, 16)) << x;
        EXPECT_EQ(picture.At(x, 2), picture.At(x, 5)) << x;
    }
    // Top black, bottom white: 40 rows of 10.
    EXPECT_EQ(picture.CountNot(kBlack, 76, 10, kWidth, 50) + 10, 40 * 10);  // the top row is black itself
    EXPECT_TRUE(ColorNear(picture.At(80, 10), 0x000000, 7));
    EXPECT_TRUE(ColorNear(picture.At(89, 49), 0xFFFFFF, 7));
    EXPECT_EQ(picture.CountNot(kBlack, 76, 50, kWidth, kHeight), 0);
    for (int y = 11; y <= 49; ++y)
        EXPECT_GT(picture.Channel(84, y, 8), picture.Channel(84, y - 1, 8)) << y;
}

TEST_F(API2DTest, SegmentsTrianglesAndFringes)
{
    ASSERT_TRUE(CreateAPI());
    BeginFrame();
    m_pAPI->DrawSegment(5, 60, 25, 60, 0xFFFFFFFF);
    // A clockwise triangle whose top edge lies half a pixel above row 11: the fringe is the
    // band from there up to 9.5, so row 10 is half covered and row 9 not at all. The left
    // edge likewise between columns 10 and 11.
    m_pAPI->DrawTriangle(D3DXVECTOR2(10.5f, 10.5f), true, D3DXVECTOR2(40, 10.5f), true, D3DXVECTOR2(10.5f, 40.5f),
                         true, 0xFFFFFFFF);
    // The same without fringes, moved by the origin.
    m_pAPI->SetOrigin(CPoint(45, 0));
    m_pAPI->DrawTriangle(D3DXVECTOR2(0, 10.5f), false, D3DXVECTOR2(30, 10.5f), false, D3DXVECTOR2(0, 40.5f), false,
                         0xFFFFFFFF);
    // FillTriangle moves its corners to cover bottom rows and the right column it names.
    m_pAPI->FillTriangle(0, 55, 5, 45, 10, 55, 0xFF00FF00);
    m_pAPI->SetOrigin(CPoint(0, 0));
    const CPicture picture = EndFrame();

    for (int x = 7; x <= 23; ++x)
        EXPECT_EQ(picture.At(x, 60), 0xFFFFFFu) << x;
    EXPECT_EQ(picture.CountNot(kBlack, 0, 59, 40, 60), 0);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 61, 40, 62), 0);
    EXPECT_EQ(picture.At(27, 60), kBlack);

    // Fringed: inside full, the row above the top edge half, the one above that empty;
    // the left edge likewise in column 9.
    EXPECT_EQ(picture.At(20, 15), 0xFFFFFFu);
    EXPECT_NEAR(picture.Channel(20, 10, 0), 128, 10);
    EXPECT_NEAR(picture.Channel(10, 20, 0), 128, 10);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 0, 44, 10), 0);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 0, 10, 45), 0);
    // The hypotenuse's fringe lies outside it too: past the edge, not inside.
    EXPECT_GT(picture.Channel(26, 25, 0), 0);
    EXPECT_LT(picture.Channel(26, 25, 0), 255);
    EXPECT_EQ(picture.At(24, 25), 0xFFFFFFu);
    EXPECT_EQ(picture.At(29, 25), kBlack);

    // Unfringed: nothing outside the edges.
    EXPECT_EQ(picture.At(65, 15), 0xFFFFFFu);
    EXPECT_EQ(picture.At(65, 10), kBlack);
    EXPECT_EQ(picture.At(44, 20), kBlack);

    // FillTriangle(0, 55, 5, 45, 10, 55) + origin: corners (45, 56), (50, 45), (56, 56).
    EXPECT_EQ(picture.At(50, 52), 0x00FF00u);
    EXPECT_EQ(picture.At(46, 55), 0x00FF00u);
    EXPECT_EQ(picture.At(54, 55), 0x00FF00u);
    EXPECT_EQ(picture.At(50, 56), kBlack);
    EXPECT_EQ(picture.At(44, 55), kBlack);
    EXPECT_EQ(picture.At(57, 55), kBlack);
}

TEST_F(API2DTest, PolygonsFanTheirPointsUpToSixteen)
{
    ASSERT_TRUE(CreateAPI());
    BeginFrame();
    // Three points: one triangle.
    m_pAPI->FillPolygon(0xFFFFFFFF, 2, 2, 20, 2, 2, 20, C2DAPI::POLYGON_END);
    // Sixteen points on a circle, clockwise on the screen: fourteen triangles.
    const double cx = 60, cy = 32, r = 20;
    int ints[33];
    for (int i = 0; i < 16; ++i) {
        ints[2 * i] = static_cast<int>(std::lround(cx + r * std::cos(i * M_PI / 8)));
        ints[2 * i + 1] = static_cast<int>(std::lround(cy + r * std::sin(i * M_PI / 8)));
    }
    m_pAPI->FillPolygon(0xFFFF0000, ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7], ints[8],
                        ints[9], ints[10], ints[11], ints[12], ints[13], ints[14], ints[15], ints[16], ints[17],
                        ints[18], ints[19], ints[20], ints[21], ints[22], ints[23], ints[24], ints[25], ints[26],
                        ints[27], ints[28], ints[29], ints[30], ints[31], C2DAPI::POLYGON_END);
    // Two points, and a lone x: nothing to fill.
    m_pAPI->FillPolygon(0xFF00FF00, 2, 40, 20, 40, C2DAPI::POLYGON_END);
    m_pAPI->FillPolygon(0xFF00FF00, 2, 40, 20, 40, 2, C2DAPI::POLYGON_END);
    const CPicture picture = EndFrame();

    EXPECT_EQ(picture.At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(picture.At(15, 15), kBlack);
    // Every triangle of the fan: just inside each edge of the 16-gon, and the centre.
    EXPECT_EQ(picture.At(60, 32), 0xFF0000u);
    for (int i = 0; i < 16; ++i) {
        const double a = (i + 0.5) * M_PI / 8;
        const int x = static_cast<int>(std::lround(cx + 15 * std::cos(a)));
        const int y = static_cast<int>(std::lround(cy + 15 * std::sin(a)));
        EXPECT_EQ(picture.At(x, y), 0xFF0000u) << "edge " << i;
        const int ox = static_cast<int>(std::lround(cx + 23 * std::cos(a)));
        const int oy = static_cast<int>(std::lround(cy + 23 * std::sin(a)));
        if (ox >= 0 && ox < kWidth && oy >= 0 && oy < kHeight) {
            EXPECT_EQ(picture.At(ox, oy), kBlack) << "outside edge " << i;
        }
    }
    EXPECT_EQ(picture.CountNot(kBlack, 0, 36, 30, kHeight), 0);

    // Seventeen points are refused before anything is drawn.
    Device()->BeginScene();
    EXPECT_EQ(ErrorOf([&] {
                  m_pAPI->FillPolygon(0xFF00FF00, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11,
                                      0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0, C2DAPI::POLYGON_END);
              }),
              "VERIFY(count <= MAX_POLYGON_POINTS) failed.\n\nA polygon has at most 16 points.");
    Device()->EndScene();
}

TEST_F(API2DTest, ShapesFillTheirFanFringeTheirOutlineAndOutlineIt)
{
    ASSERT_TRUE(CreateAPI());
    CShape shape;
    // A clockwise square between half pixels: rows and columns 21..50 and 11..40 inside.
    const D3DXVECTOR2 square[4] = {D3DXVECTOR2(20.5f, 10.5f), D3DXVECTOR2(50.5f, 10.5f), D3DXVECTOR2(50.5f, 40.5f),
                                   D3DXVECTOR2(20.5f, 40.5f)};
    shape.SetPoints(square, 4);
    // Half transparent, so that a fringe drawn over the inside would show.
    shape.SetFill(true, 0x80FF0000);
    BeginFrame();
    m_pAPI->DrawShape(&shape);
    CPicture picture = EndFrame();
    ASSERT_TRUE(shape.m_bPrepared);
    // Spokes (0,1), (0,2) and (3,0), rims (1,2) and (2,3); the inner spoke is not outline.
    ASSERT_EQ(shape.m_edges.size(), 5u);
    EXPECT_FALSE(shape.m_edges[2].boundary);
    EXPECT_EQ(shape.m_edges[4].from, 3);
    EXPECT_EQ(shape.m_edges[4].to, 0);
    EXPECT_FLOAT_EQ(shape.m_edges[4].normal.x, -1.0f);

    const int inside = picture.Channel(35, 25, 16);
    EXPECT_NEAR(inside, 128, 2);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(picture.Channel(21 + i, 11 + i, 16), inside) << "diagonal " << i;
    // Fringes on all four sides, half strength, and nothing beyond them.
    for (const auto& [x, y] : {std::pair{35, 10}, std::pair{51, 25}, std::pair{35, 41}, std::pair{20, 25}}) {
        EXPECT_GT(picture.Channel(x, y, 16), 20) << x << "," << y;
        EXPECT_LT(picture.Channel(x, y, 16), inside) << x << "," << y;
    }
    EXPECT_EQ(picture.CountNot(kBlack, 0, 0, kWidth, 10), 0);
    EXPECT_EQ(picture.CountNot(kBlack, 0, 0, 20, kHeight), 0);
    EXPECT_EQ(picture.CountNot(kBlack, 52, 0, kWidth, kHeight), 0);

    // Outline only: a closed thin line along the points, the inside untouched.
    shape.SetFill(false, 0);
    shape.SetOutline(true, 0xFF00FF00, 1.0f);
    BeginFrame();
    m_pAPI->DrawShape(&shape);
    picture = EndFrame();
    EXPECT_EQ(picture.At(35, 25), kBlack);
    EXPECT_GT(picture.Channel(35, 10, 8) + picture.Channel(35, 11, 8), 200);  // top
    EXPECT_GT(picture.Channel(20, 25, 8) + picture.Channel(21, 25, 8), 200);  // left, the closing side

    // Points changed behind the shape's back are prepared again before drawing.
    shape.m_points.resize(3);
    shape.SetFill(true, 0xFFFFFFFF);
    BeginFrame();
    m_pAPI->DrawShape(&shape);
    EndFrame();
    EXPECT_EQ(shape.m_edges.size(), 3u);
}

TEST_F(API2DTest, ShapesAndFontsAttachToOneInterfaceAtATime)
{
    ASSERT_TRUE(CreateAPI());
    auto* other = new CDirect3D::API2D;
    other->SetDirect3D(m_pD3D);
    auto first = std::make_unique<CShape>();
    CShape second, third;
    m_pAPI->AttachShape(first.get());
    m_pAPI->AttachShape(&second);
    EXPECT_EQ(first->m_pAPI, m_pAPI);
    EXPECT_EQ(first->m_iIndex, 0);
    EXPECT_EQ(second.m_iIndex, 1);
    m_pAPI->AttachShape(&second);
    EXPECT_EQ(m_pAPI->GetShapeRecordCount(), 2u);
    // A freed slot is reused; other indexes stay.
    m_pAPI->DetachShape(first.get());
    EXPECT_EQ(first->m_pAPI, nullptr);
    EXPECT_EQ(first->m_iIndex, -1);
    m_pAPI->AttachShape(&third);
    EXPECT_EQ(third.m_iIndex, 0);
    EXPECT_EQ(second.m_iIndex, 1);
    // Detaching a shape attached elsewhere does nothing here.
    m_pAPI->DetachShape(first.get());
    EXPECT_EQ(m_pAPI->GetShapeRecordCount(), 2u);
    // Attaching to another interface takes it away from this one.
    other->AttachShape(&second);
    EXPECT_EQ(second.m_pAPI, other);
    EXPECT_EQ(second.m_iIndex, 0);
    EXPECT_EQ(m_pAPI->GetShapeRecordCount(), 1u);
    // A shape that goes detaches itself.
    m_pAPI->AttachShape(first.get());
    first.reset();
    EXPECT_EQ(m_pAPI->GetShapeRecordCount(), 1u);

    CFont a, b;
    OpenFont(a, 12);
    OpenFont(b, 12);
    m_pAPI->AttachFont(&a);
    m_pAPI->AttachFont(&b);
    EXPECT_EQ(a.m_iPageIndex, 0);
    EXPECT_EQ(b.m_iPageIndex, 1);
    ASSERT_NE(m_pAPI->GetGlyphPage(&a), nullptr);
    EXPECT_EQ(m_pAPI->GetGlyphPage(&a)->GetFont(), &a);
    other->AttachFont(&a);
    EXPECT_EQ(m_pAPI->GetGlyphPage(&a), nullptr);
    EXPECT_EQ(a.m_pAPI, other);
    EXPECT_EQ(a.m_iPageIndex, 0);
    EXPECT_EQ(b.m_iPageIndex, 1);
    m_pAPI->AttachFont(&a);
    EXPECT_EQ(a.m_iPageIndex, 0);

    // The interface that goes first leaves its shapes and fonts unattached.
    EXPECT_EQ(other->Release(), 0);
    EXPECT_EQ(second.m_pAPI, nullptr);
    EXPECT_EQ(m_pAPI->Release(), 0);
    m_pAPI = nullptr;
    EXPECT_EQ(a.m_pAPI, nullptr);
    EXPECT_EQ(a.m_iPageIndex, -1);
    EXPECT_EQ(third.m_pAPI, nullptr);
}

TEST_F(API2DTest, TheClipRectangleBecomesTheScissorRectangle)
{
    ASSERT_TRUE(CreateAPI());
    m_pAPI->SetClipRect(CRect(10, 20, 30, 40));
    EXPECT_TRUE(m_pAPI->GetClipRect() == CRect(10, 20, 30, 40));
    RECT scissor{};
    Device()->GetScissorRect(&scissor);
    EXPECT_TRUE(CRect(scissor) == CRect(10, 20, 30, 40));
    // The interface never turns the test on; with the caller's, drawing stays inside.
    BeginFrame();
    m_pD3D->m_renderStates.Push();
    m_pD3D->m_renderStates.Set(D3DRS_SCISSORTESTENABLE, TRUE);
    m_pD3D->m_renderStates.Flush();
    m_pAPI->FillRect(0, 0, kWidth - 1, kHeight - 1, 0xFFFFFFFF);
    m_pD3D->m_renderStates.Pop();
    const CPicture picture = EndFrame();
    EXPECT_EQ(picture.CountNot(kBlack), 20 * 20);
    EXPECT_EQ(picture.CountNot(kBlack, 10, 20, 30, 40), 20 * 20);
    EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), static_cast<DWORD>(FALSE));
}

} // namespace
} // namespace rendertest
