// D3DX 9 stand-in: 4 × 4 matrices for row vectors (translation in the fourth row).
#include <cmath>

#include "d3dx9/D3DX9Math.h"

// Builds, combines and inverts the matrices that take points from model space to the screen. The
// builders write a complete matrix through pOut and return that same pointer, so calls can be
// nested as arguments. Products and comparisons by operator rest on the free functions, rotation
// about an axis goes through a quaternion, and both view builders share one helper that places the
// axes. Multiplication, transposition and inversion collect their result in a local matrix first,
// so the output may be one of the inputs.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    _11 = m11; _12 = m12; _13 = m13; _14 = m14;
    _21 = m21; _22 = m22; _23 = m23; _24 = m24;
    _31 = m31; _32 = m32; _33 = m33; _34 = m34;
    _41 = m41; _42 = m42; _43 = m43; _44 = m44;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const
{
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &other);
    return r;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other)
{
    // Passing this as both output and left operand works only because the multiply finishes its
    // local result before it writes to pOut.
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

// Exact comparison without a tolerance: a matrix that went through rounding seldom equals its
// ideal form, and one holding a NaN is not even equal to itself. Zero and negative zero do compare
// equal.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (m[i][j] != other.m[i][j])
                return false;
        }
    }
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

bool D3DXMatrixIsIdentity(const D3DXMATRIX* pM)
{
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    return *pM == id;
}

// With row vectors the left matrix acts first: v * (M1 * M2) equals (v * M1) * M2. Swapping the
// operands therefore changes the meaning, for instance from scaling and then moving to moving and
// then scaling.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = pM1->m[i][0] * pM2->m[0][j] + pM1->m[i][1] * pM2->m[1][j] + pM1->m[i][2] * pM2->m[2][j] +
                        pM1->m[i][3] * pM2->m[3][j];
        }
    }
    *pOut = r;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    // Writing straight to pOut would overwrite entries that are still to be read when pOut and pM
    // are the same matrix.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = pM->m[j][i];
    }
    *pOut = r;
    return pOut;
}

namespace {

// Cofactor expansion in double precision: the adjugate's entries and the determinant.
double Cofactors(const D3DXMATRIX& a, double inv[16])
{
    double m[16];
    // Flattens by rows, so index 6 is m[1][2], and widens to double so that the products below
    // lose less to cancellation.
    for (int i = 0; i < 16; ++i)
        m[i] = a.m[i / 4][i % 4];
    // The entries are stored already transposed: inv[4], which lies in row 1, column 0, is the
    // cofactor of m[1], which lies in row 0, column 1. The caller therefore only has to divide by
    // the determinant.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, reusing the cofactors found above; the stride of 4 in inv comes
    // from that transposed layout.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* pM)
{
    double inv[16];
    return static_cast<float>(Cofactors(*pM, inv));
}

// Returns null and leaves pOut untouched when the matrix cannot be inverted, so callers must test
// the result before using the output. The determinant is written before that test and is thus
// available in both cases.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    double inv[16];
    const double det = Cofactors(*pM, inv);
    if (pDeterminant)
        *pDeterminant = static_cast<float>(det);
    // Only an exact zero or a non-finite value is rejected. A nearly singular matrix still gets an
    // inverse, with very large entries.
    if (det == 0.0 || !std::isfinite(det))
        return nullptr;
    D3DXMATRIX r;
    for (int i = 0; i < 16; ++i)
        r.m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
    *pOut = r;
    return pOut;
}

// The offsets reach a vector through its w: the point (1, 2, 3) with w = 1 becomes (1 + x, 2 + y,
// 3 + z), while a direction with w = 0 stays as it is.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz)
{
    *pOut = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}

// Angles are in radians. A quarter turn has c = 0 and s = 1, so +y, which picks out the second
// row, goes to +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}

// The minus sign sits in the first row here, unlike in the other two axis rotations: a quarter
// turn takes +z to +x and +x to -z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

// A quarter turn takes +x to +y and +y to -x.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// The axis need not have unit length, since the quaternion builder normalises it. A zero axis
// gives the identity, because x, y and z become 0 and each rotation term contains at least one of
// them.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float angle)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, pV, angle);
    return D3DXMatrixRotationQuaternion(pOut, &q);
}

// Expects a unit quaternion, as nothing here divides by its length; another length would bring in
// scale or skew. For a quarter turn about z, z and w are both about 0.707, so 1 - 2zz is 0 and 2zw
// is 1, which matches the z rotation matrix.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    const float x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    *pOut = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                       2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                       2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                       0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll)
{
    D3DXMATRIX rz, rx, ry;
    // The product below runs from left to right on a row vector: roll, then pitch, then yaw. The
    // parameters are listed in the opposite order.
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    *pOut = rz * rx * ry;
    return pOut;
}

namespace {

// The view matrix from the camera's three axes (in world space) and its position.
D3DXMATRIX* ViewFromAxes(D3DXMATRIX* pOut, const D3DXVECTOR3& xa, const D3DXVECTOR3& ya, const D3DXVECTOR3& za,
                         const D3DXVECTOR3& eye)
{
    *pOut = D3DXMATRIX(xa.x, ya.x, za.x, 0, xa.y, ya.y, za.y, 0, xa.z, ya.z, za.z, 0, -D3DXVec3Dot(&xa, &eye),
                       -D3DXVec3Dot(&ya, &eye), -D3DXVec3Dot(&za, &eye), 1);
    return pOut;
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp)
{
    // The camera looks down its -z axis.
    D3DXVECTOR3 za = *pEye - *pAt, xa, ya;
    // If eye and target coincide, this axis becomes zero, and the two cross products derived from
    // it are zero as well.
    D3DXVec3Normalize(&za, &za);
    D3DXVec3Cross(&xa, pUp, &za);
    D3DXVec3Normalize(&xa, &xa);
    // Needs no normalising: the two inputs are already unit length and perpendicular. pUp
    // therefore only has to lie roughly upwards, but not parallel to the viewing direction.
    D3DXVec3Cross(&ya, &za, &xa);
    return ViewFromAxes(pOut, xa, ya, za, *pEye);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp)
{
    // The subtraction is reversed from the right-handed version, so the camera looks along its +z
    // axis.
    D3DXVECTOR3 za = *pAt - *pEye, xa, ya;
    D3DXVec3Normalize(&za, &za);
    D3DXVec3Cross(&xa, pUp, &za);
    D3DXVec3Normalize(&xa, &xa);
    D3DXVec3Cross(&ya, &za, &xa);
    return ViewFromAxes(pOut, xa, ya, za, *pEye);
}

// Depth maps to 0 at the near plane and 1 at the far one. With zn = 1 and zf = 100, a point at z =
// -100 gets z' = 9900 / 99 = 100 and w = 100, hence depth 1. The -1 entry makes w the positive
// distance in front of the camera.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf)
{
    // fovy is the full vertical angle in radians: 90 degrees gives ys = 1, and an aspect of 2 then
    // gives xs = 0.5.
    const float ys = 1.0f / std::tan(fovy * 0.5f);
    const float xs = ys / aspect;
    *pOut = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}

// Here w is +z, so visible points have positive z; the depth range is the same 0 to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fovy * 0.5f);
    const float xs = ys / aspect;
    *pOut = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return pOut;
}

// Maps the box to -1..1 in x and y and 0..1 in z. With l = 0 and r = 800, x = 0 gives -1 and x =
// 800 gives 2 - 1 = 1. Passing b greater than t turns y over, which suits coordinates that grow
// downwards. Opposite edges must differ, or a divisor is zero.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    *pOut = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                       (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}

// Only the z scale changes sign from the left-handed form: z = -zn gives depth 0 and z = -zf gives
// 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    *pOut = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, (l + r) / (l - r),
                       (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}
