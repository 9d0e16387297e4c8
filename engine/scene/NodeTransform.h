// CNodeTransform: one transform record of a scene node (translation, rotation, scale axis,
// scale factors and a matrix), and the matrix made from its parts.
#pragma once

#include "d3dx9/D3DX9.h"

class CNodeTransform {
public:
    // Translation 0, identity rotation and scale axis, factors 1, identity matrix.
    CNodeTransform();

    // M = Qaxis⁻¹ · S · Qaxis · R · T (row vectors, as D3DX): the rotation matrices of
    // the inverse scale axis and the scale axis around the scaling by the factors, then
    // the rotation, then the translation. Stored in m_matrix and returned.
    const D3DXMATRIX& ComputeMatrix();

    D3DXVECTOR3 m_vTranslation;
    D3DXQUATERNION m_qRotation;
    D3DXQUATERNION m_qScaleAxis;
    D3DXVECTOR3 m_vScale;
    D3DXMATRIX m_matrix;
};
static_assert(sizeof(CNodeTransform) == 30 * sizeof(float));
