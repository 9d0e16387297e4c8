// Keyframe tracks: the blends between two keys and the scale track's evaluation.
#include "engine/scene/Controller.h"

namespace {

// ((t1 - t)·a + (t - t0)·b) / (t1 - t0) in single precision, with t0 < t1 and t0 <= t <= t1.
float Lerp(float a, float b, std::uint32_t t0, std::uint32_t t1, std::uint32_t tick)
{
    const float before = static_cast<float>(t1 - tick);
    const float after = static_cast<float>(tick - t0);
    return (before * a + after * b) / static_cast<float>(t1 - t0);
}

} // namespace

float CFloatCtrl::Blend(const CFloatKey& prev, const CFloatKey& next, std::uint32_t tick)
{
    return Lerp(prev.fValue, next.fValue, prev.dwTick, next.dwTick, tick);
}

D3DXVECTOR3 CVectorCtrl::Blend(const CVectorKey& prev, const CVectorKey& next, std::uint32_t tick)
{
    return D3DXVECTOR3(Lerp(prev.vValue.x, next.vValue.x, prev.dwTick, next.dwTick, tick),
                       Lerp(prev.vValue.y, next.vValue.y, prev.dwTick, next.dwTick, tick),
                       Lerp(prev.vValue.z, next.vValue.z, prev.dwTick, next.dwTick, tick));
}

D3DXQUATERNION CQuaternionCtrl::Blend(const CQuaternionKey& prev, const CQuaternionKey& next, std::uint32_t tick)
{
    const float u = static_cast<float>(tick - prev.dwTick) / static_cast<float>(next.dwTick - prev.dwTick);
    D3DXQUATERNION result;
    D3DXQuaternionSlerp(&result, &prev.qValue, &next.qValue, u);
    return result;
}

const CScaleValue& CScaleCtrl::Evaluate(std::uint32_t tick)
{
    if (m_axis.IsAnimated())
        m_value.qAxis = m_axis.Evaluate(tick);
    if (m_factors.IsAnimated())
        m_value.vFactors = m_factors.Evaluate(tick);
    return m_value;
}
