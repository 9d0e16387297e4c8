// The viewport matrix.
#include "disk/view/ViewportMatrix.h"

#include <cstring>

// Builds a scale and offset for row vectors, with y negated because screen rows grow downwards:
// for 800 x 600 at the origin, (-1, 1) lands on (0, 0) and (1, -1) on (800, 600).
D3DXMATRIX ViewportMatrix(const D3DVIEWPORT9& viewport)
{
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    const float halfWidth = static_cast<float>(viewport.Width) / 2.0f;
    const float halfHeight = static_cast<float>(viewport.Height) / 2.0f;
    m._11 = halfWidth;
    m._22 = -halfHeight;
    m._33 = viewport.MaxZ - viewport.MinZ;
    m._41 = static_cast<float>(viewport.X) + halfWidth;
    m._42 = static_cast<float>(viewport.Y) + halfHeight;
    m._43 = viewport.MinZ;
    m._44 = 1.0f;
    return m;
}
