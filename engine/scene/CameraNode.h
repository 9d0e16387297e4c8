// CCameraNode: the scene node that sets the view and projection: eye (its position track's
// current value), target position, up vector and a right-handed perspective.
#pragma once

#include "engine/scene/SceneNode.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"

class CCameraNode : public CSceneNode {
public:
    CCameraNode();

    // The node load; nothing else is read (the camera draws through its scene's device).
    void Load(CScene* pScene, tkml::CTag* pTag) override;
    // The base Update, then the target node's Update when there is one.
    void Update(std::int32_t tick) override;

    // view = look-at (right-handed) from the eye to the target position with the up
    // vector; projection = right-handed perspective of the field of view, aspect, near
    // and far planes. Both are kept and set on the device when there is one.
    void UpdateView();
    // The unit vector from the eye to the target position (zero when they coincide).
    D3DXVECTOR3 Direction() const;

    // The eye: the position track's current value.
    D3DXVECTOR3 GetEye() const { return m_positionCtrl.GetValue(); }
    void SetEye(const D3DXVECTOR3& eye) { m_positionCtrl.SetValue(eye); }

    D3DXVECTOR3 m_vTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vUp{0.0f, 0.0f, 1.0f};
    // Vertical field of view, radians (60 degrees).
    float m_fFov = 1.0471976f;
    float m_fFar = 2000.0f;
    float m_fNear = 1.0f;
    float m_fAspect = 1.333f;
    D3DXMATRIX m_mView;
    D3DXMATRIX m_mProjection;
};
