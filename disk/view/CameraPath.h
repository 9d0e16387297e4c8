// The camera's path around the tree: where the eye and its target are at a frame, and the
// shake that accented notes give them.
#pragma once

#include "d3dx9/D3DX9.h"

struct CameraPose {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 target;
};

// At frame counter n and spin angle A: S = 753.98224 + 240 cos(n / 120); the eye circles
// at height 40, (sin(S/480) cos(A/320) 250, sin(A/320) sin(S/480) 220, 40); the target
// wanders (cos(S/520) 60, sin(S/360) 60, cos(0.002 S) 150 + 130).
CameraPose CameraOnPath(unsigned nFrame, float fSpinAngle);
