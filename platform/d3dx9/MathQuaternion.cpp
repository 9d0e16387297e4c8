// D3DX 9 stand-in: quaternions as rotations (x, y, z vector part, w scalar part).
#include <cmath>

#include "d3dx9/D3DX9Math.h"

// Creates, combines and interpolates rotations held as quaternions, and converts them from axis
// and angle, Euler angles or a matrix. Products follow the matrix convention, with the left
// operand applied first, so code can switch between the two forms without reordering factors.
// Length, normalising, inversion and interpolation all build on the dot product. Most rotation
// uses expect unit length, which the product keeps up to rounding, so long chains of products need
// normalising now and then.
D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const
{
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut)
{
    *pOut = D3DXQUATERNION(0, 0, 0, 1);
    return pOut;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* pQ) { return std::sqrt(D3DXQuaternionDot(pQ, pQ)); }

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    *pOut = D3DXQUATERNION(-pQ->x, -pQ->y, -pQ->z, pQ->w);
    return pOut;
}

// A zero quaternion stays zero instead of becoming NaN. The result is then not a rotation, and not
// the identity either.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const float len = D3DXQuaternionLength(pQ);
    *pOut = len > 0.0f ? D3DXQUATERNION(pQ->x / len, pQ->y / len, pQ->z / len, pQ->w / len) : D3DXQUATERNION(0, 0, 0, 0);
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    // This is the squared length, which is what the inverse needs: (0, 0, 0, 2) has 4 here and
    // yields w = 2 / 4 = 0.5. For unit input the result equals the conjugate.
    const float norm = D3DXQuaternionDot(pQ, pQ);
    if (norm == 0.0f) {
        *pOut = D3DXQUATERNION(0, 0, 0, 0);
        return pOut;
    }
    *pOut = D3DXQUATERNION(-pQ->x / norm, -pQ->y / norm, -pQ->z / norm, pQ->w / norm);
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    // Hamilton product a × b with a = q2, b = q1: applying q1 first, then q2.
    const D3DXQUATERNION a = *pQ2;
    const D3DXQUATERNION b = *pQ1;
    *pOut = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                           a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return pOut;
}

// Half the angle is used because a quaternion acts twice when it rotates a vector: a half turn
// about z gives (0, 0, 1, 0).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, float angle)
{
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, pV);
    const float s = std::sin(angle * 0.5f);
    *pOut = D3DXQUATERNION(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float yaw, float pitch, float roll)
{
    // Roll about z, then pitch about x, then yaw about y, as the matrix version.
    const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    *pOut = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                           cy * cp * cr + sy * sp * sr);
    return pOut;
}

// Expects a pure rotation in the upper 3 × 3 part; scale would distort the result. Each branch
// first finds the component that is sure to be large and divides by s, four times that component,
// so the divisor stays well away from zero.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    const auto& m = pM->m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s);
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // A half turn about x has the diagonal 1, -1, -1 and so a trace of -1. Here s = sqrt(4) *
        // 2 = 4 and x = 1, whereas the first branch would have divided by zero.
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m[0][1] + m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s);
    } else if (m[1][1] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = D3DXQUATERNION((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = D3DXQUATERNION((m[2][0] + m[0][2]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s);
    }
    *pOut = q;
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, float t)
{
    float dot = D3DXQuaternionDot(pQ1, pQ2);
    float sign = 1.0f;
    // q and -q are the same rotation. A negative dot means the path between them would go the long
    // way round, so the second input is negated through its weight.
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float s1, s2;
    if (dot > 0.9999f) {
        // Nearly the same rotation: the straight line is exact enough and avoids 0 / 0.
        s1 = 1.0f - t;
        s2 = t;
    } else {
        // Both weights come from the angle between the inputs, which gives constant angular speed:
        // at t = 0.5 they are equal. Unit inputs are assumed, and t is not clamped.
        const float theta = std::acos(dot);
        const float sinTheta = std::sin(theta);
        s1 = std::sin((1.0f - t) * theta) / sinTheta;
        s2 = std::sin(t * theta) / sinTheta;
    }
    s2 *= sign;
    *pOut = D3DXQUATERNION(s1 * pQ1->x + s2 * pQ2->x, s1 * pQ1->y + s2 * pQ2->y, s1 * pQ1->z + s2 * pQ2->z,
                           s1 * pQ1->w + s2 * pQ2->w);
    return pOut;
}
