// CCameraNode: defaults, the view and the right-handed perspective.
#include "engine/scene/CameraNode.h"

#include <cmath>

// Turns the eye, target, up vector and lens fields into view and projection matrices and sets them
// on the device. UpdateView reads the eye track's current value, so call it after Update or a
// field change.
CCameraNode::CCameraNode()
{
    D3DXMatrixIdentity(&m_mView);
    D3DXMatrixIdentity(&m_mProjection);
}

void CCameraNode::Load(CScene* pScene, tkml::CTag* pTag)
{
    CSceneNode::Load(pScene, pTag);
}

void CCameraNode::Update(std::int32_t tick)
{
    CSceneNode::Update(tick);
    if (CSceneNode* target = GetTarget())
        target->Update(tick);
}

void CCameraNode::UpdateView()
{
    const D3DXVECTOR3 eye = GetEye();
    D3DXMatrixLookAtRH(&m_mView, &eye, &m_vTarget, &m_vUp);

    // Cotangent of half the field of view: 60 degrees gives about 1.732, and _11 becomes about
    // 1.299 at aspect 1.333.
    const float c = std::cos(m_fFov * 0.5f) / std::sin(m_fFov * 0.5f);
    D3DXMATRIX& p = m_mProjection;
    p = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p._11 = c / m_fAspect;
    p._22 = c;
    // With _34 and _43 this maps view z = -near to depth 0 and z = -far to 1; the planes must
    // differ.
    p._33 = m_fFar / (m_fNear - m_fFar);
    p._34 = -1.0f;
    p._43 = m_fNear * m_fFar / (m_fNear - m_fFar);

    if (IDirect3DDevice9* device = GetDevice()) {
        device->SetTransform(D3DTS_VIEW, &m_mView);
        device->SetTransform(D3DTS_PROJECTION, &m_mProjection);
    }
}

D3DXVECTOR3 CCameraNode::Direction() const
{
    const D3DXVECTOR3 toTarget = m_vTarget - GetEye();
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &toTarget);
    return direction;
}
