// D3DX maths against hand-computed values: row-vector matrices, quaternion order, views.
#include <gtest/gtest.h>

#include <cmath>

#include "d3dx9/D3DX9.h"

namespace {

// Compares D3DX maths calls with results small enough to work out by hand, and needs no device for
// it. The two Expect helpers compare component by component within a tolerance, and Rotate turns a
// quaternion into something the vector checks can judge, by way of its matrix. Vectors are rows
// multiplied from the left, so the left factor of a product acts first; the quaternion, matrix and
// stack tests each pin that order down. Each test builds its own inputs and shares no state with
// the others. The last test covers the lookup of result code names and descriptions.
constexpr float kEps = 1e-5f;
// Sine and cosine of 45°: where +x lands, in x and y alike, after half of a quarter turn about z.
constexpr float kHalfSqrt2 = 0.70710678f;

// Takes a reference so that callers can dereference the out pointer the D3DX functions return. The
// checks are non-fatal, so one call can report several components.
void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// The tolerance is absolute. A failure names the row first, then the column, so "element 32" is
// _43.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a(i, j), b(i, j), eps) << "element " << i << j;
    }
}

// Goes through the matrix, so a wrong result may come from the quaternion or from its conversion.
// TransformCoord divides by w, which a pure rotation leaves at 1.
D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXQUATERNION& q)
{
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(D3DXMathTest, QuaternionMultiplyAppliesTheFirstRotationThenTheSecond)
{
    D3DXQUATERNION aboutZ, aboutX, product;
    const D3DXVECTOR3 z(0, 0, 1), x(1, 0, 0);
    D3DXQuaternionRotationAxis(&aboutZ, &z, D3DX_PI / 2);
    D3DXQuaternionRotationAxis(&aboutX, &x, D3DX_PI / 2);
    D3DXQuaternionMultiply(&product, &aboutZ, &aboutX);
    // By hand: (0, 0, s, c) then (s, 0, 0, c) with s = c = √½ gives (½, −½, ½, ½).
    EXPECT_NEAR(product.x, 0.5f, kEps);
    // Only the sign of y tells the two orders apart. It comes from the cross product of the axis
    // parts, which flips when the factors swap; x, z and w are ½ either way.
    EXPECT_NEAR(product.y, -0.5f, kEps);
    EXPECT_NEAR(product.z, 0.5f, kEps);
    EXPECT_NEAR(product.w, 0.5f, kEps);
    // +x turns to +y about z, then +y turns to +z about x.
    ExpectVec(Rotate(D3DXVECTOR3(1, 0, 0), product), 0, 0, 1);
    // The other order sends +x to +y (x stays under the x turn, then z turns it).
    D3DXQuaternionMultiply(&product, &aboutX, &aboutZ);
    ExpectVec(Rotate(D3DXVECTOR3(1, 0, 0), product), 0, 1, 0);
    // The member operator follows the function.
    const D3DXQUATERNION viaOperator = aboutZ * aboutX;
    // An operator that multiplied in the opposite order would give (0, 1, 0) here, as the swapped
    // call above does.
    ExpectVec(Rotate(D3DXVECTOR3(1, 0, 0), viaOperator), 0, 0, 1);
}

TEST(D3DXMathTest, RotationMatricesTurnRowVectorsCounterClockwiseSeenFromThePositiveAxis)
{
    D3DXMATRIX m;
    D3DXVECTOR3 out;
    // Each axis is turned onto the next one, x to y, y to z and z to x, so a transposed matrix
    // would show up as a negative component.
    const D3DXVECTOR3 ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1);
    D3DXMatrixRotationZ(&m, D3DX_PI / 2);
    ExpectVec(*D3DXVec3TransformNormal(&out, &ex, &m), 0, 1, 0);
    D3DXMatrixRotationX(&m, D3DX_PI / 2);
    ExpectVec(*D3DXVec3TransformNormal(&out, &ey, &m), 0, 0, 1);
    D3DXMatrixRotationY(&m, D3DX_PI / 2);
    ExpectVec(*D3DXVec3TransformNormal(&out, &ez, &m), 1, 0, 0);
    D3DXMatrixRotationAxis(&m, &ez, D3DX_PI / 2);
    ExpectVec(*D3DXVec3TransformNormal(&out, &ex, &m), 0, 1, 0);
}

TEST(D3DXMathTest, YawPitchRollQuaternionMatchesTheMatrixAndItsParts)
{
    // Each row is yaw, pitch, roll. The first mixes three different angles and so catches a wrong
    // order; the others turn about one axis and show which part is at fault.
    const float cases[][3] = {{0.3f, -0.7f, 1.1f}, {0, 0, 0.5f}, {1.5f, 0, 0}, {0, 2.0f, 0}};
    for (const auto& c : cases) {
        D3DXQUATERNION q;
        D3DXMATRIX fromQ, direct;
        D3DXQuaternionRotationYawPitchRoll(&q, c[0], c[1], c[2]);
        D3DXMatrixRotationQuaternion(&fromQ, &q);
        D3DXMatrixRotationYawPitchRoll(&direct, c[0], c[1], c[2]);
        ExpectMatrixNear(fromQ, direct);
    }
    // Roll alone is a turn about z (what the disk uses for butterflies and particles).
    D3DXQUATERNION roll;
    D3DXQuaternionRotationYawPitchRoll(&roll, 0, 0, 0.5f);
    EXPECT_NEAR(roll.x, 0, kEps);
    EXPECT_NEAR(roll.y, 0, kEps);
    // A quaternion stores half the angle: a roll of 0.5 gives z = sin 0.25, about 0.247, and w =
    // cos 0.25, about 0.969.
    EXPECT_NEAR(roll.z, std::sin(0.25f), kEps);
    EXPECT_NEAR(roll.w, std::cos(0.25f), kEps);
}

TEST(D3DXMathTest, QuaternionInverseUndoesAndSlerpTakesTheShortArc)
{
    D3DXQUATERNION q, inv, product;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.4f, 0.2f, -0.9f);
    q = D3DXQUATERNION(q.x * 2, q.y * 2, q.z * 2, q.w * 2);  // not unit: inverse divides by the norm
    D3DXQuaternionInverse(&inv, &q);
    D3DXQuaternionMultiply(&product, &q, &inv);
    EXPECT_NEAR(product.x, 0, kEps);
    // The doubled q has a squared length of 4, so its inverse is the conjugate divided by 4. The
    // bare conjugate would give w = 4 here.
    EXPECT_NEAR(product.w, 1, kEps);

    D3DXQUATERNION identity, quarter, half;
    D3DXQuaternionIdentity(&identity);
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&quarter, &z, D3DX_PI / 2);
    D3DXQuaternionSlerp(&half, &identity, &quarter, 0.5f);
    ExpectVec(Rotate(D3DXVECTOR3(1, 0, 0), half), kHalfSqrt2, kHalfSqrt2, 0);
    // The same rotation written with the opposite sign still interpolates the short way.
    const D3DXQUATERNION negated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    // The dot product with the identity is now negative, so one end must change sign first.
    // Without that the halfway point would be a turn of −135°, sending +x to about (−0.707,
    // −0.707, 0).
    D3DXQuaternionSlerp(&half, &identity, &negated, 0.5f);
    ExpectVec(Rotate(D3DXVECTOR3(1, 0, 0), half), kHalfSqrt2, kHalfSqrt2, 0);
    D3DXQuaternionSlerp(&half, &quarter, &quarter, 0.3f);  // equal ends: no division by zero
    // A division by zero would leave NaN in half.z, and EXPECT_NEAR fails on NaN.
    EXPECT_NEAR(half.z, quarter.z, kEps);
}

TEST(D3DXMathTest, LookAtRHPutsTheTargetDownMinusZWithUpOnScreenUp)
{
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(5, 0, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // By hand: z axis (1, 0, 0), x axis up × z = (0, 1, 0), y axis z × x = (0, 0, 1).
    const D3DXMATRIX expected(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -5, 1);
    // The camera axes stand in the columns, and the last row holds minus the eye's dot product
    // with each axis: 5 · 1 along z gives the −5.
    ExpectMatrixNear(view, expected);
    D3DXVECTOR3 out;
    ExpectVec(*D3DXVec3TransformCoord(&out, &at, &view), 0, 0, -5);
    const D3DXVECTOR3 above(0, 0, 1);
    ExpectVec(*D3DXVec3TransformCoord(&out, &above, &view), 0, 1, -5);

    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The left-handed view points its z axis from the eye to the target, so the same distance
    // comes out positive.
    ExpectVec(*D3DXVec3TransformCoord(&out, &at, &view), 0, 0, 5);
}

TEST(D3DXMathTest, ProjectionsMapTheirPlanesOntoDirect3DsDepthRange)
{
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovRH(&proj, 1.0471976f, 1.333f, 1.0f, 2000.0f);
    // The angle is 60° from top to bottom, so _22 is the cotangent of 30°, about 1.732, and _11 is
    // that over the aspect ratio, about 1.299.
    EXPECT_NEAR(proj._22, 1.0f / std::tan(0.5235988f), 1e-4f);
    EXPECT_NEAR(proj._11, proj._22 / 1.333f, 1e-4f);
    // This makes w equal to −z, positive for points in front of a right-handed camera.
    EXPECT_EQ(proj._34, -1.0f);
    D3DXVECTOR3 out;
    const D3DXVECTOR3 nearPoint(0, 0, -1), farPoint(0, 0, -2000);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &nearPoint, &proj)->z, 0.0f, 1e-5f);
    // At z = −2000 both z and w come out as 2000, and the division in TransformCoord makes that 1.
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &farPoint, &proj)->z, 1.0f, 1e-5f);
    D3DXMatrixPerspectiveFovLH(&proj, 1.0f, 1.0f, 2.0f, 10.0f);
    const D3DXVECTOR3 lhNear(0, 0, 2), lhFar(0, 0, 10);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &lhNear, &proj)->z, 0.0f, 1e-5f);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &lhFar, &proj)->z, 1.0f, 1e-5f);
    // Bottom is 200 and top is 0, so y grows downwards as on screen and the corner (320, 200) maps
    // to the lower right, (1, −1).
    D3DXMatrixOrthoOffCenterLH(&proj, 0, 320, 200, 0, 0, 1);
    const D3DXVECTOR3 corner(320, 200, 0.5f);
    ExpectVec(*D3DXVec3TransformCoord(&out, &corner, &proj), 1, -1, 0.5f);
}

TEST(D3DXMathTest, MatricesMultiplyInvertAndTransformRowVectors)
{
    D3DXMATRIX t, s, ts;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixMultiply(&ts, &t, &s);  // translate, then scale
    D3DXVECTOR4 p;
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVec3Transform(&p, &origin, &ts);
    // The origin moves to (1, 2, 3) and is then doubled. Scaling first would leave (1, 2, 3).
    EXPECT_EQ(p, D3DXVECTOR4(2, 4, 6, 1));
    D3DXVECTOR3 n;
    const D3DXVECTOR3 ex(1, 0, 0);
    ExpectVec(*D3DXVec3TransformNormal(&n, &ex, &ts), 2, 0, 0);  // no translation for normals

    D3DXMATRIX inv, product, id;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &ts), nullptr);
    EXPECT_NEAR(det, 8.0f, kEps);
    D3DXMatrixMultiply(&product, &ts, &inv);
    ExpectMatrixNear(product, *D3DXMatrixIdentity(&id));
    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    // inv still holds the earlier inverse and det is 8, so the checks below show that a refused
    // inversion leaves the matrix alone but does store the zero determinant.
    const D3DXMATRIX before = inv;
    EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &singular), nullptr);
    EXPECT_EQ(inv, before);
    EXPECT_EQ(det, 0.0f);
}

TEST(D3DXMathTest, VectorHelpers)
{
    D3DXVECTOR3 out;
    const D3DXVECTOR3 a(3, 0, 4), b(0, 1, 0), zero(0, 0, 0);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 5.0f);
    ExpectVec(*D3DXVec3Normalize(&out, &a), 0.6f, 0, 0.8f);
    ExpectVec(*D3DXVec3Normalize(&out, &zero), 0, 0, 0);
    ExpectVec(*D3DXVec3Cross(&out, &a, &b), -4, 0, 3);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &a), 25.0f);
    // This is a + 0.25 · (b − a): 3 − 0.75, 0 + 0.25 and 4 − 1.
    ExpectVec(*D3DXVec3Lerp(&out, &a, &b, 0.25f), 2.25f, 0.25f, 3.0f);
    const D3DXCOLOR c(0xFF804020);
    EXPECT_NEAR(c.r, 128 / 255.0f, kEps);
    EXPECT_EQ(static_cast<D3DCOLOR>(c), 0xFF804020u);
    // Channels are clamped before packing: 2.0 becomes FF and −1.0 becomes 00, while 0.5 rounds up
    // to 80.
    EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), 0xFFFF0080u);
}

TEST(D3DXMatrixStackTest, PushCopiesTheTopAndTheTwoMultipliesDifferInOrder)
{
    ID3DXMatrixStack* stack = nullptr;
    ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), D3D_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(stack->GetTop()));
    EXPECT_EQ(stack->Pop(), D3DERR_INVALIDCALL);  // the last matrix stays
    D3DXMATRIX t, r;
    D3DXMatrixTranslation(&t, 10, 0, 0);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    stack->LoadMatrix(&t);
    ASSERT_EQ(stack->Push(), D3D_OK);
    stack->MultMatrix(&r);  // top = t × r: translate, then rotate about the world origin
    D3DXVECTOR3 out;
    const D3DXVECTOR3 origin(0, 0, 0);
    // The origin goes to (10, 0, 0) and the quarter turn then carries it to (0, 10, 0).
    ExpectVec(*D3DXVec3TransformCoord(&out, &origin, stack->GetTop()), 0, 10, 0);
    stack->LoadMatrix(&t);
    stack->MultMatrixLocal(&r);  // top = r × t: rotate about the object's origin, then translate
    ExpectVec(*D3DXVec3TransformCoord(&out, &origin, stack->GetTop()), 10, 0, 0);
    ASSERT_EQ(stack->Pop(), D3D_OK);
    // Push made a copy, so the loads and multiplies above changed only the upper matrix and the t
    // below it is intact.
    EXPECT_EQ(*stack->GetTop(), t);
    EXPECT_EQ(stack->Release(), 0u);
}

TEST(DXErrTest, NamesAndDescribesTheStandInsResultCodes)
{
    EXPECT_STREQ(DXGetErrorString9(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(DXGetErrorString9(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE");
    EXPECT_STREQ(DXGetErrorString9(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(DXGetErrorString9(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
    EXPECT_STREQ(DXGetErrorString9(D3D_OK), "D3D_OK");
    EXPECT_STREQ(DXGetErrorString9(static_cast<HRESULT>(0x80001234u)), "Unknown");
    // Compared only with the fallback text, so the wording of the description is free to change.
    EXPECT_STRNE(DXGetErrorDescription9(D3DERR_DEVICELOST), "n/a");
    EXPECT_STREQ(DXGetErrorDescription9(static_cast<HRESULT>(0x80001234u)), "n/a");
    EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
    EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_NOTAVAILABLE), 0x8876086Au);
    EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
}

}  // namespace
