// CLightNode: a scene node that lights the scene: an ambient colour, a point light or a
// directional light, with intensity and colour tracks.
#pragma once

#include "engine/scene/SceneNode.h"

#include "d3d9/D3D9.h"

#include <cstdint>

class CLightNode : public CSceneNode {
public:
    enum Kind : std::int32_t {
        // A "type" the import does not know: the light lights nothing.
        KIND_NONE = -1,
        KIND_AMBIENT = 0,
        KIND_POINT = 1,
        KIND_DIRECTIONAL = 2,
    };

    CLightNode() = default;

    // The node load; then the light's type, colour, intensity and decay,
    // and the "intensity" and "color" keys of its "animation" tag.
    void Load(CScene* pScene, tkml::CTag* pTag) override;
    // The base Prepare; then the ambient kind sets D3DRS_AMBIENT, the point and
    // directional kinds set and enable their light.
    void Prepare() override;
    // The base Update; then, when animated, the light follows its tracks (evaluated at
    // the tick where they have keys) and is set on the device again.
    void Update(std::int32_t tick) override;
    // The base test, or the intensity or colour track has keys.
    bool IsAnimated() const override;

    // The light record; all zero in a new light.
    D3DLIGHT9 m_light{};
    // The index used with SetLight and LightEnable: the light's place in the scene's
    // light list when it was loaded.
    std::uint32_t m_dwIndex = 0;
    // The scene-wide ambient colour of the ambient kind.
    D3DCOLOR m_dwAmbient = 0;
    CFloatCtrl m_intensityCtrl;
    // r, g, b.
    CVectorCtrl m_colorCtrl;
    std::int32_t m_iKind = KIND_NONE;

    // c × intensity × 255 truncated, limited to 0..255 (NaN counts as 0).
    static std::uint32_t ColorByte(float c, float intensity);
    // 0xFF000000 | red, green, blue from ColorByte.
    static D3DCOLOR AmbientColor(const D3DXVECTOR3& rgb, float intensity);
};
