// The sky box on the real device: faces loaded from markup, each image seen from the centre
// in the direction the face convention gives it, and no gap at any seam or corner.
#include "SceneDeviceFixture.h"

#include "engine/render/Texture.h"
#include "engine/scene/SkyBoxNode.h"

#include <cmath>
#include <cstdlib>

namespace scenetest {
namespace {

constexpr int kImageSize = 8;

// The colour of quadrant (qu, qv) of a face's image: every face and quadrant differ by at
// least 40 in some channel.
std::uint32_t QuadrantColor(int face, int qu, int qv)
{
    const std::uint32_t r = 20 + 40 * static_cast<std::uint32_t>(face);
    const std::uint32_t g = 30 + 150 * static_cast<std::uint32_t>(qu);
    const std::uint32_t b = 40 + 150 * static_cast<std::uint32_t>(qv);
    return (r << 16) | (g << 8) | b;
}

// The convention's corners (0, 0), (1, 0), (0, 1) of each face of the unit cube.
struct Corners {
    D3DXVECTOR3 c00, c10, c01;
};
const Corners FACES[CSkyBoxNode::FACE_COUNT] = {
    {{-1, +1, +1}, {+1, +1, +1}, {-1, +1, -1}},  // front  y = +1
    {{+1, -1, +1}, {-1, -1, +1}, {+1, -1, -1}},  // back   y = -1
    {{+1, +1, +1}, {+1, -1, +1}, {+1, +1, -1}},  // right  x = +1
    {{-1, -1, +1}, {-1, +1, +1}, {-1, -1, -1}},  // left   x = -1
    {{-1, -1, +1}, {+1, -1, +1}, {-1, +1, +1}},  // top    z = +1
    {{-1, +1, -1}, {+1, +1, -1}, {-1, -1, -1}},  // bottom z = -1
};

// The face a direction from the centre meets, and where on its image (u, v).
int FaceOf(const D3DXVECTOR3& d, float& u, float& v)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int face;
    float m;
    if (ay >= ax && ay >= az) {
        face = d.y > 0 ? CSkyBoxNode::FACE_FRONT : CSkyBoxNode::FACE_BACK;
        m = ay;
    } else if (ax >= az) {
        face = d.x > 0 ? CSkyBoxNode::FACE_RIGHT : CSkyBoxNode::FACE_LEFT;
        m = ax;
    } else {
        face = d.z > 0 ? CSkyBoxNode::FACE_TOP : CSkyBoxNode::FACE_BOTTOM;
        m = az;
    }
    const D3DXVECTOR3 p = d / m;
    const Corners& c = FACES[face];
    const D3DXVECTOR3 du = c.c10 - c.c00, dv = c.c01 - c.c00, rel = p - c.c00;
    u = D3DXVec3Dot(&rel, &du) / 4.0f;
    v = D3DXVec3Dot(&rel, &dv) / 4.0f;
    return face;
}

// Far enough from a quadrant's middle line that filtering cannot blend two quadrants.
bool Pure(float t)
{
    return (t > 0.01f && t < 0.4f) || (t > 0.6f && t < 0.99f);
}

const char* const FILES[CSkyBoxNode::FACE_COUNT] = {"front", "back", "right", "left", "top", "bottom"};

class SkyBoxTest : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        for (int face = 0; face < CSkyBoxNode::FACE_COUNT; ++face) {
            d3dx9test::Picture picture{kImageSize, kImageSize, {}};
            for (int y = 0; y < kImageSize; ++y)
                for (int x = 0; x < kImageSize; ++x)
                    picture.pixels.push_back(0xFF000000 |
                                             QuadrantColor(face, x * 2 / kImageSize, y * 2 / kImageSize));
            Write(std::string("gfx/sky/") + FILES[face] + ".png", d3dx9test::WritePng(picture, false));
        }
        WriteSolidPng("gfx/sky/wrong.png", 0xFFFFFF);
        // "up" then "top", "bottom" then "down": the later tag of a face wins.
        m_markup = ParseMarkup(
            "<skybox id=Sky>"
            "<front filename=\"/gfx/sky/front.png\"/><back filename=\"/gfx/sky/back.png\"/>"
            "<left filename=\"/gfx/sky/left.png\"/><right filename=\"/gfx/sky/right.png\"/>"
            "<up filename=\"/gfx/sky/wrong.png\"/><top filename=\"/gfx/sky/top.png\"/>"
            "<bottom filename=\"/gfx/sky/wrong.png\"/><down filename=\"/gfx/sky/bottom.png\"/>"
            "<Front filename=\"/gfx/sky/wrong.png\"/></skybox>");
        m_sky = qex::CRefPtr<CSkyBoxNode>::Adopt(new CSkyBoxNode);
        m_sky->Load(m_scene.get(), m_markup->GetRoot());
        m_scene->GetRootNode()->AddChild(m_sky.Get());
    }
    void TearDown() override
    {
        m_sky.Reset();
        SceneDeviceTest::TearDown();
    }

    // Draws the sky with the camera looking along `direction` (its eye anywhere: the sky
    // pass moves it to the centre) and checks every pixel against the face convention.
    void CheckView(const D3DXVECTOR3& direction, const D3DXVECTOR3& up)
    {
        SCOPED_TRACE(testing::Message() << "looking along (" << direction.x << ", " << direction.y << ", "
                                        << direction.z << ")");
        const D3DXVECTOR3 eye(30, -40, 5);
        LookFrom(eye, eye + direction * 7.0f, up);
        const auto pixels = DrawFrame();

        // The view the sky pass draws with: eye at the origin, looking along the direction.
        D3DXMATRIX view, inverse;
        const D3DXVECTOR3 origin(0, 0, 0);
        D3DXVECTOR3 unit;
        D3DXVec3Normalize(&unit, &direction);
        D3DXMatrixLookAtRH(&view, &origin, &unit, &up);
        D3DXMatrixInverse(&inverse, nullptr, &view);
        const float c = 1.0f / std::tan(m_camera->m_fFov / 2);
        int checked = 0;
        for (int y = 0; y < kViewHeight; ++y) {
            for (int x = 0; x < kViewWidth; ++x) {
                const std::uint32_t actual = At(pixels, x, y);
                ASSERT_NE(actual, kClearColor) << "gap at pixel " << x << ", " << y;
                const float ndcX = 2.0f * x / kViewWidth - 1.0f, ndcY = 1.0f - 2.0f * y / kViewHeight;
                const D3DXVECTOR3 inView(ndcX * m_camera->m_fAspect / c, ndcY / c, -1.0f);
                D3DXVECTOR3 world;
                D3DXVec3TransformNormal(&world, &inView, &inverse);
                float u, v;
                const int face = FaceOf(world, u, v);
                if (!Pure(u) || !Pure(v))
                    continue;
                const std::uint32_t expected = QuadrantColor(face, u < 0.5f ? 0 : 1, v < 0.5f ? 0 : 1);
                ASSERT_TRUE(rendertest::ColorNear(actual, expected, 4))
                    << "pixel " << x << ", " << y << ": face " << FILES[face] << " at (" << u << ", " << v << ")";
                ++checked;
            }
        }
        EXPECT_GT(checked, kViewWidth * kViewHeight / 3);
    }

    std::unique_ptr<tkml::CTKMLDocument> m_markup;
    qex::CRefPtr<CSkyBoxNode> m_sky;
};

TEST_F(SkyBoxTest, LoadKeepsTheLaterTagOfAFace)
{
    for (int face = 0; face < CSkyBoxNode::FACE_COUNT; ++face) {
        ASSERT_NE(m_sky->GetFace(face), nullptr) << FILES[face];
        EXPECT_EQ(std::string(m_sky->GetFace(face)->GetPath().c_str()), std::string("/gfx/sky/") + FILES[face] + ".png");
    }
    EXPECT_STREQ(m_sky->m_strName.c_str(), "Sky");
    ASSERT_EQ(m_scene->GetSkyBoxes().size(), 1u);
}

TEST_F(SkyBoxTest, EachFaceShowsItsImageUprightFromTheCentre)
{
    const D3DXVECTOR3 z(0, 0, 1);
    CheckView({0, 1, 0}, z);    // front
    CheckView({1, 0, 0}, z);    // right
    CheckView({0, -1, 0}, z);   // back
    CheckView({-1, 0, 0}, z);   // left
    CheckView({0, 0.001f, 1}, z);   // top, front below
    CheckView({0, 0.001f, -1}, z);  // bottom, front above
}

TEST_F(SkyBoxTest, SeamsAndCornersMeetWithoutGaps)
{
    const D3DXVECTOR3 z(0, 0, 1);
    CheckView({1, 1, 0}, z);       // front | right
    CheckView({-1, -1, 0}, z);     // back | left
    CheckView({0, 1, 1}, z);       // top over front
    CheckView({-1, 0, -1}, z);     // left over bottom
    CheckView({1, 1, 1}, z);       // the corner of front, right and top
    CheckView({-1, 1, -0.8f}, z);  // the corner of left, front and bottom
}

TEST_F(SkyBoxTest, PassRestoresTheCameraAndStates)
{
    const D3DXVECTOR3 eye(3, -4, 5), target(1, 1, 1);
    LookFrom(eye, target);
    DrawFrame();
    EXPECT_EQ(m_camera->GetEye(), eye);
    EXPECT_EQ(m_camera->m_vTarget, target);
    D3DMATRIX view{};
    Device()->GetTransform(D3DTS_VIEW, &view);
    D3DXMATRIX expected;
    D3DXMatrixLookAtRH(&expected, &eye, &target, &m_camera->m_vUp);
    EXPECT_TRUE(MatrixNear(D3DXMATRIX(view), expected, 1e-5f));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 1u);
    DWORD address = 0;
    Device()->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(m_pD3D->m_samplers[0].GetLevelCount(), 1u);
    // No camera, no sky: the pass draws nothing and changes nothing.
    m_scene->SetCamera(nullptr);
    const auto pixels = DrawFrame();
    EXPECT_EQ(At(pixels, kViewWidth / 2, kViewHeight / 2), kClearColor);
}

} // namespace
} // namespace scenetest
