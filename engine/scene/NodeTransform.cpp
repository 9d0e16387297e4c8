// CNodeTransform: defaults and the matrix of a transform record.
#include "engine/scene/NodeTransform.h"

// Starts a transform record at identity and combines its parts into one matrix on request. The
// parts are plain public fields, so a change to one shows in m_matrix only after the next
// ComputeMatrix.
CNodeTransform::CNodeTransform()
    : m_vTranslation(0.0f, 0.0f, 0.0f), m_qRotation(0.0f, 0.0f, 0.0f, 1.0f), m_qScaleAxis(0.0f, 0.0f, 0.0f, 1.0f),
      m_vScale(1.0f, 1.0f, 1.0f)
{
    D3DXMatrixIdentity(&m_matrix);
}

const D3DXMATRIX& CNodeTransform::ComputeMatrix()
{
    D3DXQUATERNION qInverseAxis;
    D3DXQuaternionInverse(&qInverseAxis, &m_qScaleAxis);
    D3DXMATRIX inverseAxis, scaling, axis, rotation, translation;
    D3DXMatrixRotationQuaternion(&inverseAxis, &qInverseAxis);
    D3DXMatrixScaling(&scaling, m_vScale.x, m_vScale.y, m_vScale.z);
    D3DXMatrixRotationQuaternion(&axis, &m_qScaleAxis);
    D3DXMatrixRotationQuaternion(&rotation, &m_qRotation);
    D3DXMatrixTranslation(&translation, m_vTranslation.x, m_vTranslation.y, m_vTranslation.z);

    // A scale axis of a quarter turn about z with factors (2, 1, 1) stretches along y: the inverse
    // turns y onto the x axis, x is doubled, and the axis turns it back.
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &inverseAxis, &scaling);
    D3DXMatrixMultiply(&m, &m, &axis);
    D3DXMatrixMultiply(&m, &m, &rotation);
    D3DXMatrixMultiply(&m, &m, &translation);
    m_matrix = m;
    return m_matrix;
}
