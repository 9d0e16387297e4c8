// ButterflyFlight: the flock's set-up and its flight.
#include "disk/view/ButterflyFlight.h"

#include "disk/view/LoopTimeController.h"

#include "crt/Rand.h"

#include <cmath>

namespace {

// Replaces one model node with a flock of clones and then moves each clone a step per call.
// ReleaseButterflies scales and places the model first, since LaunchClone scatters every clone
// from the position it finds on it. Each flight keeps its clone, spin and bob state between calls
// to FlyButterfly, which counts calls and not milliseconds, so flying speed follows the frame
// rate.
constexpr float TWO_PI = 6.2831855f;

// About -0.5 to 0.5.
float Centred()
{
    return static_cast<float>(crt::rand() - 16383) / 32767.0f;
}

// 0 to 1.
float Unit()
{
    return static_cast<float>(crt::rand()) / 32767.0f;
}

D3DXQUATERNION Roll(float angle)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.0f, 0.0f, angle);
    return q;
}

ButterflyFlight LaunchClone(CSceneNode& model, CSceneNode& clone)
{
    D3DXVECTOR3 position = NodePosition(clone);
    // The axes draw in the order z, y, x; reordering these lines would hand the same random
    // numbers to other axes and change the flock. The scatter is about 25 either way in height and
    // 125 across.
    position.z += Centred() * 50.0f;
    position.y += Centred() * 250.0f;
    position.x += Centred() * 250.0f;
    SetNodePosition(clone, position);

    // A draw of 0 gives minus TWO_PI and 32767 gives plus TWO_PI.
    const float roll = (static_cast<float>(crt::rand()) * 2.0f / 32767.0f - 1.0f) * TWO_PI;
    const D3DXQUATERNION turn = Roll(roll);
    D3DXQuaternionMultiply(&clone.m_currentTransform.m_qRotation, &clone.m_currentTransform.m_qRotation, &turn);
    clone.m_rotationCtrl.SetValue(clone.m_currentTransform.m_qRotation);

    // A wing-beat clock of its own, a little faster or slower than the file's, starting
    // within a second, so the eight do not beat in step.
    auto* clock = new CLoopTimeController;
    if (const CTimeController* loaded = model.GetTimeController())
        clock->CopyTimeSettings(*loaded);
    // Added after the settings are copied, so the variation of 0 to 0.25 ticks per millisecond
    // sits on top of the loaded rate.
    clock->m_fTicksPerMs += Unit() * 0.25f;
    clock->AddSegment(60, 78);
    clock->SelectSegment(0, static_cast<std::uint32_t>(crt::rand() % 1000));
    clone.SetSubtreeTimeController(clock);
    clock->Release();

    ButterflyFlight flight;
    const float direction = crt::rand() % 2 == 0 ? 1.0f : -1.0f;
    // Between 0.01 and 0.025 radians a call, so a full circle takes about 628 down to 251 calls.
    flight.qSpin = Roll((Unit() * 0.015f + 0.01f) * direction);
    flight.fBobSpeed = Unit() * 0.044f + 0.012f;
    flight.fBobPhase = 0.0f;
    flight.fBaseHeight = position.z;
    return flight;
}

} // namespace

D3DXVECTOR3 NodePosition(const CSceneNode& node)
{
    return node.m_currentTransform.m_vTranslation;
}

void SetNodePosition(CSceneNode& node, const D3DXVECTOR3& position)
{
    node.m_currentTransform.m_vTranslation = position;
    node.m_positionCtrl.SetValue(position);
}

std::vector<ButterflyFlight> ReleaseButterflies(CSceneNode* pRoot)
{
    std::vector<ButterflyFlight> flights;
    CSceneNode* model = pRoot ? pRoot->FindByName("Butterfly", nullptr) : nullptr;
    if (!model || !model->GetParent())
        return flights;
    // The parent holds the model until it is taken out below.
    qex::CRefPtr<CSceneNode> keep(model);
    CSceneNode* parent = model->GetParent();

    model->m_currentTransform.m_vScale *= 0.05f;
    SetNodePosition(*model, D3DXVECTOR3(53.0f, 47.0f, 43.0f));

    for (int i = 0; i < BUTTERFLY_COUNT; ++i) {
        qex::CRefPtr<CSceneNode> clone = qex::CRefPtr<CSceneNode>::Adopt(model->Clone());
        ButterflyFlight flight = LaunchClone(*model, *clone);
        flight.spNode = clone;
        flights.push_back(flight);
        parent->AddChild(clone.Get());
    }
    // Only now, because every pass of the loop clones the model.
    parent->RemoveChild(model);
    return flights;
}

void FlyButterfly(ButterflyFlight& flight)
{
    CSceneNode& node = *flight.spNode;
    D3DXQUATERNION& rotation = node.m_currentTransform.m_qRotation;
    D3DXQuaternionMultiply(&rotation, &rotation, &flight.qSpin);
    node.m_rotationCtrl.SetValue(rotation);

    // For a rotation about z alone, multiplying twice by it turns the y axis by the full angle:
    // angle a gives (-sin a, cos a, 0), a step of length one.
    D3DXQUATERNION d(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXQuaternionMultiply(&d, &d, &rotation);
    D3DXQuaternionMultiply(&d, &d, &rotation);
    // Wrapping at a full turn keeps the phase small, so the float does not lose precision over a
    // long run.
    flight.fBobPhase = std::fmod(flight.fBobPhase + flight.fBobSpeed, TWO_PI);

    D3DXVECTOR3 position = NodePosition(node);
    position.x += d.x;
    position.y += d.y;
    position.z += d.z;
    // Height comes from the phase alone and stays within 12 of the base, so it cannot drift.
    position.z = std::sin(flight.fBobPhase) * 12.0f + flight.fBaseHeight;
    SetNodePosition(node, position);
}
