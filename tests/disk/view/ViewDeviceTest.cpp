// The 3D view's drawing on a real device, read back: the generated gradient's texels, the
// colour grading of a known picture, and the opening iris.
#include "tests/engine/render/RenderFixture.h"

#include "disk/view/ColorGrading.h"
#include "disk/view/GradientTexture.h"
#include "disk/view/IntroIris.h"
#include "engine/render/StateStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using rendertest::ColorNear;

// Each drawing test makes a device with CreateView, draws with the view's own classes, ends the
// scene and reads the back buffer into memory, where pixels are compared with values worked out on
// the CPU. State changes go through the device's state stacks, so the tests flush them before
// relying on what the device holds. The later checks read the device's states back, to show that a
// drawing helper leaves nothing changed for whatever draws next.
class ViewDeviceTest : public rendertest::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        CSmartStack::s_bTrace = false;
    }

    // A device with a back buffer of w x h and the view's base states.
    bool CreateView(int w, int h)
    {
        m_pD3D = NewDirect3D();
        m_pD3D->m_pp.BackBufferWidth = static_cast<UINT>(w);
        m_pD3D->m_pp.BackBufferHeight = static_cast<UINT>(h);
        try {
            // Create reports failure by throwing. The exception becomes a test failure plus false,
            // so the caller's ASSERT_TRUE stops the test before it touches a device that was not
            // made.
            m_pD3D->Create(m_hView, 0);
        } catch (const qex::CErrorData& error) {
            ADD_FAILURE() << error.m_strMessage.c_str();
            return false;
        }
        m_pD3D->m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_CW);
        m_pD3D->m_renderStates.Set(D3DRS_NORMALIZENORMALS, TRUE);
        m_pD3D->m_samplers[0].Set(D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        m_pD3D->m_samplers[0].Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_pD3D->m_samplers[0].Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_pD3D->m_renderStates.Flush();
        m_pD3D->m_samplers[0].Flush();
        return true;
    }
    int Width() const { return static_cast<int>(m_pD3D->m_pp.BackBufferWidth); }
    int Height() const { return static_cast<int>(m_pD3D->m_pp.BackBufferHeight); }

    void Fill(int x0, int y0, int x1, int y1, D3DCOLOR color)
    {
        // The right and bottom edges are exclusive: x0 = 8 and x1 = 16 fill columns 8 to 15, so
        // neighbouring bars neither overlap nor leave a gap.
        const D3DRECT rect{x0, y0, x1, y1};
        Device()->Clear(1, &rect, D3DCLEAR_TARGET, color, 1.0f, 0);
    }
};

// Every texel of the gradient, drawn 1:1 with point sampling and read back: the 5- and
// 6-bit channels come back exactly.
TEST_F(ViewDeviceTest, GradientTexelsFollowTheFormulaExactly)
{
    ASSERT_TRUE(CreateView(CGradientTexture::SIZE, CGradientTexture::SIZE));
    auto* texture = new CGradientTexture;
    ASSERT_TRUE(texture->CreateDeviceObject(m_pD3D));
    ASSERT_NE(texture->GetTexture(), nullptr);
    D3DSURFACE_DESC desc{};
    texture->GetTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(texture->GetTexture()->GetLevelCount(), 1u);
    // A second creation keeps the texture it has.
    IDirect3DTexture9* first = texture->GetTexture();
    EXPECT_TRUE(texture->CreateDeviceObject(m_pD3D));
    EXPECT_EQ(texture->GetTexture(), first);

    // Magenta is no colour of the gradient, whose red and blue are full only where green is too,
    // so a pixel the quad misses counts as wrong.
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF00FF, 1.0f, 0);
    Device()->BeginScene();
    m_pD3D->m_samplers[0].Push();
    m_pD3D->m_samplers[0].Set(D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_pD3D->m_samplers[0].Set(D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_pD3D->m_samplers[0].Flush();
    m_pD3D->m_renderStates.Push();
    m_pD3D->m_renderStates.Set(D3DRS_ZENABLE, FALSE);
    m_pD3D->m_renderStates.Flush();
    Device()->SetTexture(0, texture->GetTexture());
    // Direct3D 9 has pixel centres at whole coordinates and texel centres at halves. Running the
    // quad from -0.5 to SIZE - 0.5 lines them up, so each pixel samples one texel.
    const float e = CGradientTexture::SIZE - 0.5f;
    m_pD3D->DrawTexturedQuad(D3DXVECTOR3(-0.5f, e, 0), D3DXVECTOR3(-0.5f, -0.5f, 0), D3DXVECTOR3(e, e, 0),
                             D3DXVECTOR3(e, -0.5f, 0), D3DXVECTOR2(1, 1), D3DXVECTOR2(1, 0), D3DXVECTOR2(0, 1),
                             D3DXVECTOR2(0, 0), 0xFFFFFFFF);
    // A bound texture is referenced by the device, so it is unbound before the gradient is
    // released.
    Device()->SetTexture(0, nullptr);
    m_pD3D->m_renderStates.Pop();
    m_pD3D->m_samplers[0].Pop();
    Device()->EndScene();

    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    int wrong = 0;
    for (int i = 0; i < CGradientTexture::SIZE; ++i) {
        for (int j = 0; j < CGradientTexture::SIZE; ++j) {
            const std::uint32_t c = At(pixels, j, i);
            // Scales the 8-bit reading back to the 5 or 6 bits stored. A 5-bit 16 typically reads
            // as 132, and 132 x 31 / 255 = 16.05 rounds to 16 again.
            const int r = static_cast<int>(std::lround(((c >> 16) & 0xFF) * 31 / 255.0));
            const int g = static_cast<int>(std::lround(((c >> 8) & 0xFF) * 63 / 255.0));
            const int b = static_cast<int>(std::lround((c & 0xFF) * 31 / 255.0));
            const double v = std::sin(M_PI * i / 256.0) * std::cos(M_PI * (j / 256.0 - 0.5));
            // Multiplying by 32 shifts green up 5 bits; 2049 is 2048 + 1 and puts one 5-bit value
            // into both red and blue. For v = 0.5 this is 31 x 32 + 15 x 2049 = 31727, or 0x7BEF.
            const int expected = static_cast<int>(63 * v) * 32 + static_cast<int>(31 * v) * 2049;
            EXPECT_EQ(CGradientTexture::Texel(i, j), expected);
            // The count goes up only on a mismatch, and all mismatches are counted, but only the
            // first nine are printed.
            if ((r << 11 | g << 5 | b) != expected && ++wrong < 10)
                ADD_FAILURE() << "texel (" << i << ", " << j << ") reads " << std::hex << c << ", wanted " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    // White in the centre, black at the edges.
    EXPECT_EQ(CGradientTexture::Texel(128, 128), 0xFFFF);
    EXPECT_EQ(CGradientTexture::Texel(0, 128), 0);
    EXPECT_EQ(CGradientTexture::Texel(128, 0), 0);
    EXPECT_EQ(texture->Release(), 0);
}

TEST_F(ViewDeviceTest, GradientNeedsADevice)
{
    auto* texture = new CGradientTexture;
    EXPECT_FALSE(texture->CreateDeviceObject(nullptr));
    EXPECT_EQ(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->Release(), 0);
}

// A known picture multiplied by (1 + A), then by (1 - B), channel by channel.
TEST_F(ViewDeviceTest, GradingMultipliesAKnownPicture)
{
    // Four bars of 8 pixels, one for each colour of the picture.
    ASSERT_TRUE(CreateView(32, 16));
    const std::uint32_t picture[4] = {0xC86432, 0x0A141E, 0xFFFFFF, 0x804000};
    const struct {
        std::uint32_t a, b;
    } cases[] = {
        {0xFF000000, 0xFF000000}, // unchanged
        {0xFF808080, 0xFF000000},
        {0xFF000000, 0xFF404040},
        {0xFF402010, 0xFF102040},
        {0xFFFFFFFF, 0xFFFFFFFF}, // doubled (and held at white), then black
    };
    for (const auto& c : cases) {
        Device()->BeginScene();
        for (int k = 0; k < 4; ++k)
            Fill(k * 8, 0, k * 8 + 8, 16, 0xFF000000 | picture[k]);
        // The grading must not depend on a texture or a depth test left behind.
        Device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
        // With the depth buffer cleared to 0, a quad still depth-tested by the default
        // less-or-equal rule would vanish at any depth above 0.
        DrawGrading(*m_pD3D, c.a, c.b, Width(), Height());
        m_pD3D->m_renderStates.Flush();
        Device()->EndScene();
        const std::vector<std::uint32_t> pixels = ReadBackBuffer();
        for (int k = 0; k < 4; ++k) {
            std::uint32_t expected = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const double p = (picture[k] >> shift) & 0xFF;
                const double a = ((c.a >> shift) & 0xFF) / 255.0;
                const double b = ((c.b >> shift) & 0xFF) / 255.0;
                // The back buffer holds at most 255 between the two steps, so the limit comes
                // before the darkening. White with A 0x40 and B 0x10 gives 319, held at 255, then
                // 239; without the limit it would be 299 and end up white.
                const double brighter = std::min(255.0, p * (1 + a));
                const double graded = std::max(0.0, brighter * (1 - b));
                expected |= static_cast<std::uint32_t>(std::lround(graded)) << shift;
            }
            for (int y : {0, 7, 15})
                EXPECT_TRUE(ColorNear(At(pixels, k * 8 + 3, y), expected, 2))
                    << std::hex << "A " << c.a << " B " << c.b << " picture " << picture[k];
        }
    }
    // Every state it changed is back once flushed.
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    // One level left after five gradings means that pushes and pops balance.
    EXPECT_EQ(m_pD3D->m_renderStates.GetLevelCount(), 1u);
}

// The iris over a white view, at its first frame, at frame 30 and at its last.
TEST_F(ViewDeviceTest, IrisOpensFromADotToTheWholeView)
{
    ASSERT_TRUE(CreateView(318, 214));
    auto* gradient = new CGradientTexture;
    ASSERT_TRUE(gradient->CreateDeviceObject(m_pD3D));
    CIntroIris iris;
    int frame = 0;
    int brightAt[3] = {0, 0, 0};
    std::uint32_t centreAt[3] = {0, 0, 0};
    std::uint32_t cornerAt[3] = {0, 0, 0};
    int darkestAtEnd = 255;
    while (iris.IsActive()) {
        const float s = iris.Advance();
        ++frame;
        // IsActive is asked after Advance, so slot 2 is the frame whose Advance ended the iris.
        // Frames without a slot still advance it but are not drawn.
        const int slot = frame == 1 ? 0 : frame == 30 ? 1 : !iris.IsActive() ? 2 : -1;
        if (slot < 0)
            continue;
        // Over white, whatever is dark in the picture comes from the iris, and the blue byte alone
        // serves as the brightness.
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        Device()->BeginScene();
        CIntroIris::Draw(*m_pD3D, gradient, s, 318, 214);
        m_pD3D->m_renderStates.Flush();
        m_pD3D->m_samplers[0].Flush();
        Device()->EndScene();
        const std::vector<std::uint32_t> pixels = ReadBackBuffer();
        for (std::uint32_t c : pixels) {
            brightAt[slot] += (c & 0xFF) > 128;
            if (slot == 2)
                darkestAtEnd = std::min(darkestAtEnd, static_cast<int>(c & 0xFF));
        }
        centreAt[slot] = At(pixels, 159, 107);
        cornerAt[slot] = At(pixels, 0, 0);
    }
    EXPECT_EQ(frame, 179);
    // First a dot of a pixel or so, by frame 30 a small disc, at the end all of it.
    EXPECT_LE(brightAt[0], 4);
    EXPECT_GT(brightAt[1], brightAt[0]);
    EXPECT_LT(brightAt[1], 318 * 214 / 10);
    EXPECT_EQ(brightAt[2], 318 * 214);
    // The bright count only needs values above 128; this stricter bound shows that no pixel is
    // left visibly shaded when the iris ends.
    EXPECT_GT(darkestAtEnd, 230);
    EXPECT_TRUE(ColorNear(centreAt[1], 0xFFFFFF, 12));
    EXPECT_EQ(cornerAt[0], 0u);
    EXPECT_EQ(cornerAt[1], 0u);
    // Nothing of it stays bound or set.
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference to the texture it returns. Null is expected, so there is nothing
    // to release.
    Device()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    DWORD address = 0;
    Device()->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    // Wrap is Direct3D's default and CreateView leaves it alone, so another value here would come
    // from the iris's drawing.
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(gradient->Release(), 0);
}

} // namespace
