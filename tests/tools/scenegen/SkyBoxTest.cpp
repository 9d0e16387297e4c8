// The sky box: the faces' orientation against the contract the scene's sky box draws
// by, the written images, and their seams as seen from inside the cube.
#include "tools/scenegen/SkyBox.h"

#include "d3dx9/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace scenegen;

struct ContractFace {
    SkyFace face;
    Vec3 c00, c10, c01;
};

// Image corners (u, v) = (0, 0), (1, 0), (0, 1) of each face on the cube of half-size 1.
const ContractFace kContract[] = {
    {SKY_FRONT, {-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}},   {SKY_RIGHT, {1, 1, 1}, {1, -1, 1}, {1, 1, -1}},
    {SKY_BACK, {1, -1, 1}, {-1, -1, 1}, {1, -1, -1}},  {SKY_LEFT, {-1, -1, 1}, {-1, 1, 1}, {-1, -1, -1}},
    {SKY_TOP, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}},    {SKY_BOTTOM, {-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}},
};

void ExpectSame(Vec3 a, Vec3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

TEST(SkyBoxFaces, PixelDirectionsFollowTheContract)
{
    for (const ContractFace& c : kContract) {
        SCOPED_TRACE(SkyFaceName(c.face));
        // Pixel "-0.5" of a one-pixel face is the image's corner itself.
        ExpectSame(SkyFaceDirection(c.face, -0.5f, -0.5f, 1), c.c00);
        ExpectSame(SkyFaceDirection(c.face, 0.5f, -0.5f, 1), c.c10);
        ExpectSame(SkyFaceDirection(c.face, -0.5f, 0.5f, 1), c.c01);
        // Pixel (i, j) of an n x n face: corner00 + (i + 0.5) / n * (c10 - c00) + ...
        const Vec3 expected = c.c00 + (c.c10 - c.c00) * (3.5f / 8) + (c.c01 - c.c00) * (6.5f / 8);
        ExpectSame(SkyFaceDirection(c.face, 3, 6, 8), expected);
    }
}

class SkyBoxImages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (int f = 0; f < SKY_FACE_COUNT; ++f) {
            const std::string path =
                std::string(DISK_RUN_DIR) + "/gfx/blissish/" + SkyFaceName(static_cast<SkyFace>(f)) + ".jpg";
            std::ifstream in(path, std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            s_ok[f] = d3dx9::DecodeJpeg(bytes.data(), bytes.size(), s_faces[f]);
        }
    }

    // Channel values of a face's pixel: red, green, blue.
    static void Rgb(SkyFace face, int i, int j, int out[3])
    {
        const d3dx9::CDecodedImage& image = s_faces[face];
        const std::uint32_t p = image.pixels[static_cast<std::size_t>(j) * image.width + i];
        out[0] = (p >> 16) & 0xFF;
        out[1] = (p >> 8) & 0xFF;
        out[2] = p & 0xFF;
    }

    // The face and pixel a direction falls on.
    static void Locate(Vec3 d, int n, SkyFace& face, int& i, int& j)
    {
        const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        if (az >= ax && az >= ay)
            face = d.z > 0 ? SKY_TOP : SKY_BOTTOM;
        else if (ax >= ay)
            face = d.x > 0 ? SKY_RIGHT : SKY_LEFT;
        else
            face = d.y > 0 ? SKY_FRONT : SKY_BACK;
        const float m = std::fmax(ax, std::fmax(ay, az));
        const Vec3 p = d * (1.0f / m);
        const ContractFace& c = kContract[face == SKY_FRONT ? 0 : face == SKY_RIGHT ? 1 : face == SKY_BACK ? 2
                                           : face == SKY_LEFT  ? 3 : face == SKY_TOP  ? 4 : 5];
        const float s = Dot(p - c.c00, c.c10 - c.c00) / 4.0f;
        const float t = Dot(p - c.c00, c.c01 - c.c00) / 4.0f;
        i = std::min(n - 1, std::max(0, static_cast<int>(std::floor(s * n))));
        j = std::min(n - 1, std::max(0, static_cast<int>(std::floor(t * n))));
    }

    static d3dx9::CDecodedImage s_faces[SKY_FACE_COUNT];
    static bool s_ok[SKY_FACE_COUNT];
};

d3dx9::CDecodedImage SkyBoxImages::s_faces[SKY_FACE_COUNT];
bool SkyBoxImages::s_ok[SKY_FACE_COUNT];

TEST_F(SkyBoxImages, SixSquareFacesOfOneSizeSharpEnoughForTheView)
{
    for (int f = 0; f < SKY_FACE_COUNT; ++f) {
        ASSERT_TRUE(s_ok[f]) << SkyFaceName(static_cast<SkyFace>(f));
        EXPECT_EQ(s_faces[f].width, s_faces[f].height);
        EXPECT_EQ(s_faces[f].width, s_faces[0].width);
    }
    // A face spans 90 degrees; the view shows about 75 across 318 pixels.
    EXPECT_GE(s_faces[0].width, 380u);
}

TEST_F(SkyBoxImages, FacesAreUprightSkyAboveMeadowBelow)
{
    for (int f = 0; f < SKY_FACE_COUNT; ++f)
        ASSERT_TRUE(s_ok[f]);
    const int n = static_cast<int>(s_faces[0].width);
    int c[3];
    Rgb(SKY_TOP, n / 2, n / 2, c);
    EXPECT_GT(c[2], c[1]) << "the top is sky";
    Rgb(SKY_BOTTOM, n / 2, n / 2, c);
    EXPECT_GT(c[1], c[2]) << "the bottom is meadow";
    for (SkyFace f : {SKY_FRONT, SKY_RIGHT, SKY_BACK, SKY_LEFT}) {
        Rgb(f, n / 2, 2, c);
        EXPECT_GT(c[2], c[0]) << SkyFaceName(f) << " top row";
        Rgb(f, n / 2, n - 3, c);
        EXPECT_GT(c[1], c[2]) << SkyFaceName(f) << " bottom row";
    }
}

TEST_F(SkyBoxImages, NeighbouringFacesMeetWithoutASeam)
{
    for (int f = 0; f < SKY_FACE_COUNT; ++f)
        ASSERT_TRUE(s_ok[f]);
    const int n = static_cast<int>(s_faces[0].width);
    // For every pixel along every edge, the pixel just across the edge (on whichever
    // face the direction one pixel further lands) must be close in colour.
    for (int f = 0; f < SKY_FACE_COUNT; ++f) {
        const auto face = static_cast<SkyFace>(f);
        double sum = 0;
        int count = 0, worst = 0;
        for (int e = 0; e < 4; ++e)
            for (int k = 0; k < n; ++k) {
                const int i = e == 0 ? 0 : e == 1 ? n - 1 : k;
                const int j = e == 2 ? 0 : e == 3 ? n - 1 : k;
                const float oi = e == 0 ? -1.0f : e == 1 ? static_cast<float>(n) : static_cast<float>(k);
                const float oj = e == 2 ? -1.0f : e == 3 ? static_cast<float>(n) : static_cast<float>(k);
                SkyFace other;
                int ni, nj;
                Locate(SkyFaceDirection(face, oi, oj, n), n, other, ni, nj);
                ASSERT_NE(other, face);
                int a[3], b[3];
                Rgb(face, i, j, a);
                Rgb(other, ni, nj, b);
                for (int ch = 0; ch < 3; ++ch) {
                    const int d = std::abs(a[ch] - b[ch]);
                    sum += d;
                    worst = std::max(worst, d);
                    ++count;
                }
            }
        EXPECT_LT(sum / count, 4.0) << SkyFaceName(face);
        EXPECT_LT(worst, 40) << SkyFaceName(face);
    }
}

TEST(SkyBoxColour, HorizonSitsAtEyeLevelWithHillsJustAbove)
{
    // Looking level the meadow's hills fill the view's lower part; a little higher the
    // sky begins, so a camera looking up at the crown sees sky behind it.
    int hill = 0, skyAbove = 0;
    for (int k = 0; k < 64; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / 64;
        const Vec3 level = SkyColor({std::cos(a), std::sin(a), 0.0f});
        const Vec3 above = SkyColor({std::cos(a), std::sin(a), std::tan(0.2f)});
        hill += level.y > level.z;
        skyAbove += above.z > above.y;
    }
    EXPECT_EQ(hill, 64);
    EXPECT_EQ(skyAbove, 64);
}

} // namespace
