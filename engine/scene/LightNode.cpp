// CLightNode: light import, and the light's part in Prepare and Update.
#include "engine/scene/LightNode.h"

#include "engine/markup/Tag.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/KeyImport.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace sceneimport;

namespace {

// The square root of the largest float: Direct3D's largest light range.
const float MAX_RANGE = std::sqrt(std::numeric_limits<float>::max());

// (0, 0, -1) turned by a rotation quaternion.
D3DVECTOR DirectionOf(const D3DXQUATERNION& rotation)
{
    D3DXMATRIX matrix;
    D3DXMatrixRotationQuaternion(&matrix, &rotation);
    const D3DXVECTOR3 down(0.0f, 0.0f, -1.0f);
    D3DXVECTOR3 direction;
    // This transform ignores translation, so a unit quaternion gives a direction of length 1; the
    // identity rotation leaves (0, 0, -1).
    D3DXVec3TransformNormal(&direction, &down, &matrix);
    return direction;
}

// The products are not limited as in ColorByte: red 0.5 at intensity 3 gives 1.5. Alpha stays 1 at
// any intensity.
D3DCOLORVALUE Scaled(const D3DXVECTOR3& rgb, float intensity)
{
    return D3DCOLORVALUE{rgb.x * intensity, rgb.y * intensity, rgb.z * intensity, 1.0f};
}

} // namespace

std::uint32_t CLightNode::ColorByte(float c, float intensity)
{
    // A component of 0.5 at intensity 1 gives 127.5 and returns 127.
    const float value = c * intensity * 255.0f;
    // Truncation toward zero, limited to the byte; below zero (and NaN) is dark rather
    // than a value spilling into the neighbouring channel.
    if (!(value > 0.0f))
        return 0;
    // Tested before the cast, because converting a float too large for the integer type is
    // undefined; infinity ends here as 255.
    if (value >= 255.0f)
        return 255;
    return static_cast<std::uint32_t>(value);
}

D3DCOLOR CLightNode::AmbientColor(const D3DXVECTOR3& rgb, float intensity)
{
    // rgb (1, 0.5, 0) at intensity 1 gives 0xFFFF7F00.
    return 0xFF000000u | (ColorByte(rgb.x, intensity) << 16) | (ColorByte(rgb.y, intensity) << 8) |
           ColorByte(rgb.z, intensity);
}

void CLightNode::Load(CScene* pScene, tkml::CTag* pTag)
{
    // Runs before the kinds below take position and direction from m_currentTransform, which this
    // method does not fill itself.
    CSceneNode::Load(pScene, pTag);
    if (pScene) {
        // The light finds its own place by address, so it must be in the scene's list before it is
        // loaded. If it is not found, m_dwIndex keeps its value.
        const auto& lights = pScene->GetLights();
        for (std::size_t i = 0; i < lights.size(); ++i) {
            if (lights[i] == this)
                m_dwIndex = static_cast<std::uint32_t>(i);
        }
    }
    if (!pTag)
        return;

    const CString type = ReadString(*pTag, "type");
    const CString decay = ReadString(*pTag, "decay");
    const float intensity = ReadFloat(*pTag, "intensity");
    const D3DXVECTOR3 rgb(ReadFloat(*pTag, "r"), ReadFloat(*pTag, "g"), ReadFloat(*pTag, "b"));
    const float decayStart = ReadFloat(*pTag, "decay-start");

    // The controllers get the plain values too, because Update falls back on GetValue for a track
    // without keys: a light with only colour keys keeps this intensity.
    m_intensityCtrl.SetValue(intensity);
    m_colorCtrl.SetValue(rgb);

    // An unknown type matches no branch and leaves m_iKind as it was; Prepare and Update pass over
    // KIND_NONE.
    if (std::strcmp(type.c_str(), "ambient") == 0) {
        m_iKind = KIND_AMBIENT;
        m_dwAmbient = AmbientColor(rgb, intensity);
    } else if (std::strcmp(type.c_str(), "omni") == 0) {
        m_iKind = KIND_POINT;
        m_light.Type = D3DLIGHT_POINT;
        m_light.Diffuse = Scaled(rgb, intensity);
        m_light.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
        m_light.Position = m_currentTransform.m_vTranslation;
        m_light.Range = MAX_RANGE;
        // The constant term of the attenuation divisor: with the other two terms at zero, distance
        // does not dim the light.
        m_light.Attenuation0 = 1.0f;
    } else if (std::strcmp(type.c_str(), "direct") == 0) {
        m_iKind = KIND_DIRECTIONAL;
        m_light.Type = D3DLIGHT_DIRECTIONAL;
        m_light.Diffuse = Scaled(m_colorCtrl.GetValue(), m_intensityCtrl.GetValue());
        m_light.Direction = DirectionOf(m_currentTransform.m_qRotation);
        m_light.Attenuation0 = 0.0f;
        m_light.Range = MAX_RANGE;
    }
    // Direct3D divides a point light by A0 + A1·d + A2·d². With A0 = 1 and a decay-start of 50,
    // linear gives A1 = 0.02 and squared gives A2 = 0.0004; both make the divisor 2, half
    // brightness, at distance 50.
    if (std::strcmp(decay.c_str(), "linear") == 0)
        m_light.Attenuation1 = 1.0f / decayStart;
    else if (std::strcmp(decay.c_str(), "squared") == 0)
        m_light.Attenuation2 = 1.0f / (decayStart * decayStart);

    if (tkml::CTag* animation = pTag->FindChild("animation")) {
        for (tkml::CTag* tag : animation->GetChildren()) {
            if (IsTag(*tag, "intensity"))
                ImportFloatKey(*tag, m_intensityCtrl, "intensity");
            else if (IsTag(*tag, "color"))
                ImportVectorKey(*tag, m_colorCtrl, "r", "g", "b");
        }
    }
}

void CLightNode::Prepare()
{
    CSceneNode::Prepare();
    IDirect3DDevice9* device = GetDevice();
    if (!device)
        return;
    if (m_iKind == KIND_AMBIENT) {
        device->SetRenderState(D3DRS_AMBIENT, m_dwAmbient);
    } else if (m_iKind == KIND_POINT || m_iKind == KIND_DIRECTIONAL) {
        // The device keeps its own copy of the light, so a later change to m_light shows only
        // after another SetLight. Enabling lasts, so Update does not repeat it.
        device->SetLight(m_dwIndex, &m_light);
        device->LightEnable(m_dwIndex, TRUE);
    }
}

void CLightNode::Update(std::int32_t tick)
{
    CSceneNode::Update(tick);
    // Nothing can have changed, so the state set by Prepare stands.
    if (!IsAnimated())
        return;
    const auto at = static_cast<std::uint32_t>(tick);
    // One keyed track is enough to get here, so each track is tested by itself and one without
    // keys gives its plain value.
    const float intensity = m_intensityCtrl.IsAnimated() ? m_intensityCtrl.Evaluate(at) : m_intensityCtrl.GetValue();
    const D3DXVECTOR3 rgb = m_colorCtrl.IsAnimated() ? m_colorCtrl.Evaluate(at) : m_colorCtrl.GetValue();
    IDirect3DDevice9* device = GetDevice();
    if (m_iKind == KIND_POINT) {
        // Read after the base Update. The record is changed even without a device, so a later
        // Prepare sends the current values.
        m_light.Position = m_positionCtrl.GetValue();
        m_light.Diffuse = Scaled(rgb, intensity);
        if (device)
            device->SetLight(m_dwIndex, &m_light);
    } else if (m_iKind == KIND_DIRECTIONAL) {
        m_light.Direction = DirectionOf(m_rotationCtrl.GetValue());
        m_light.Diffuse = Scaled(rgb, intensity);
        if (device)
            device->SetLight(m_dwIndex, &m_light);
    } else if (m_iKind == KIND_AMBIENT) {
        m_dwAmbient = AmbientColor(rgb, intensity);
        if (device)
            device->SetRenderState(D3DRS_AMBIENT, m_dwAmbient);
    }
}

bool CLightNode::IsAnimated() const
{
    // Update calls this override, so a light that stands still but has colour or intensity keys is
    // still updated.
    return CSceneNode::IsAnimated() || m_intensityCtrl.IsAnimated() || m_colorCtrl.IsAnimated();
}
