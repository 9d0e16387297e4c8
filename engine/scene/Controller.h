// Keyframe tracks: CController and the float, vector, quaternion and scale tracks that
// evaluate to a current value at any tick.
//
// Keys are kept in the order they were added (files list them by ascending tick; nothing
// sorts them). A track without keys keeps whatever current value it was given.
#pragma once

#include "d3dx9/D3DX9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CController {
public:
    virtual ~CController() = default;
    // Slot 0: true when the track holds at least one key.
    virtual bool IsAnimated() const = 0;
};

struct CFloatKey {
    float fValue;
    std::uint32_t dwTick;
};
struct CVectorKey {
    D3DXVECTOR3 vValue;
    std::uint32_t dwTick;
};
struct CQuaternionKey {
    D3DXQUATERNION qValue;
    std::uint32_t dwTick;
};
static_assert(sizeof(CFloatKey) == 8 && sizeof(CVectorKey) == 16 && sizeof(CQuaternionKey) == 20);

// The shared part of the simple tracks. Evaluate(t): no keys leaves the value alone; a
// tick before the first key gives the first key; otherwise the first key i >= 1 whose
// tick is not below t is blended with key i - 1 (TTrack::Blend); past the last key (or
// with one key) the last key holds. Ticks compare unsigned; the search is linear.
template <class TTrack, class TKey, class TValue>
class CKeyTrack : public CController {
public:
    bool IsAnimated() const override { return !m_keys.empty(); }

    // Appends a key at the end, whatever its tick.
    void AddKey(const TKey& key) { m_keys.push_back(key); }
    void ClearKeys() { m_keys.clear(); }
    std::size_t GetKeyCount() const { return m_keys.size(); }
    const std::vector<TKey>& GetKeys() const { return m_keys; }

    const TValue& GetValue() const { return m_value; }
    void SetValue(const TValue& value) { m_value = value; }

    // Updates the current value for the tick and returns it.
    const TValue& Evaluate(std::uint32_t tick)
    {
        if (m_keys.empty())
            return m_value;
        if (tick < m_keys.front().dwTick) {
            m_value = TTrack::ValueOf(m_keys.front());
            return m_value;
        }
        for (std::size_t i = 1; i < m_keys.size(); ++i) {
            const TKey& next = m_keys[i];
            if (next.dwTick < tick)
                continue;
            const TKey& prev = m_keys[i - 1];
            // prev.dwTick <= tick <= next.dwTick here; equal ticks leave no span to
            // interpolate over (0 / 0), so the later key holds.
            if (next.dwTick == prev.dwTick)
                m_value = TTrack::ValueOf(next);
            else
                m_value = TTrack::Blend(prev, next, tick);
            return m_value;
        }
        m_value = TTrack::ValueOf(m_keys.back());
        return m_value;
    }

protected:
    std::vector<TKey> m_keys;
    TValue m_value{};
};

// A scalar track (a light's intensity); linear interpolation.
class CFloatCtrl : public CKeyTrack<CFloatCtrl, CFloatKey, float> {
public:
    static float ValueOf(const CFloatKey& key) { return key.fValue; }
    static float Blend(const CFloatKey& prev, const CFloatKey& next, std::uint32_t tick);
};

// A three-component track (position, scale factors, a light's colour); linear
// interpolation per component.
class CVectorCtrl : public CKeyTrack<CVectorCtrl, CVectorKey, D3DXVECTOR3> {
public:
    CVectorCtrl() { m_value = D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
    static D3DXVECTOR3 ValueOf(const CVectorKey& key) { return key.vValue; }
    static D3DXVECTOR3 Blend(const CVectorKey& prev, const CVectorKey& next, std::uint32_t tick);
};

// A rotation track; spherical interpolation.
class CQuaternionCtrl : public CKeyTrack<CQuaternionCtrl, CQuaternionKey, D3DXQUATERNION> {
public:
    CQuaternionCtrl() { m_value = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f); }
    static D3DXQUATERNION ValueOf(const CQuaternionKey& key) { return key.qValue; }
    static D3DXQUATERNION Blend(const CQuaternionKey& prev, const CQuaternionKey& next, std::uint32_t tick);
};

// The scale part of a transform: the axis the scaling happens along, and the factors.
struct CScaleValue {
    D3DXQUATERNION qAxis{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 vFactors{1.0f, 1.0f, 1.0f};
};

// A scale track: an axis track and a factor track, each evaluated only when it has keys.
class CScaleCtrl : public CController {
public:
    bool IsAnimated() const override { return m_axis.IsAnimated() || m_factors.IsAnimated(); }

    const CScaleValue& Evaluate(std::uint32_t tick);
    const CScaleValue& GetValue() const { return m_value; }
    void SetValue(const CScaleValue& value) { m_value = value; }

    CQuaternionCtrl m_axis;
    CVectorCtrl m_factors;

private:
    CScaleValue m_value;
};
