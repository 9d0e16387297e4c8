// CSmartStack and its render, sampler and texture-stage kinds.
#include "engine/render/StateStack.h"

#include "engine/error/Error.h"
#include "engine/render/Direct3D.h"

#include <cstdio>

namespace {

IDirect3DDevice9* DeviceOf(const CSmartStack* stack)
{
    return stack->m_pOwner ? stack->m_pOwner->GetDevice() : nullptr;
}

} // namespace

CSmartStack::~CSmartStack()
{
    if (m_pOwner) {
        // Nothing is flushed afterwards, so these pops never reach the device.
        while (m_levels.size() > 1)
            Pop();
        m_pOwner = nullptr;
    }
}

void CSmartStack::Apply(std::uint32_t id, std::uint32_t value)
{
    m_onDevice.Store(id, value);
}

bool CSmartStack::ReadDevice(std::uint32_t id, std::uint32_t& value)
{
    return m_pfnRead && DeviceOf(this) && m_pfnRead(this, id, &value);
}

void CSmartStack::Set(std::uint32_t id, std::uint32_t value)
{
    if (s_bTrace)
        std::printf("Set: %u=%u\n", id, value);
    QEX_VERIFY(!m_levels.empty());
    std::uint32_t current = 0;
    if (!Find(id, current)) {
        // A state no level knows yet (outside the captured range, or set before any
        // capture): what the device holds becomes its base value, so that popping the
        // level that changes it has something to restore.
        std::uint32_t deviceValue = 0;
        if (m_onDevice.Find(id, deviceValue) || ReadDevice(id, deviceValue)) {
            m_levels.front()->Store(id, deviceValue);
            m_onDevice.Store(id, deviceValue);
        }
    }
    if (Find(id, current) && current == value)
        return;
    m_levels.back()->Store(id, value);
    if (m_onDevice.HasValue(id, value)) {
        // Back to what the device already has: a queued write is no longer wanted.
        m_pending.Remove(id);
        return;
    }
    m_pending.Store(id, value);
}

void CSmartStack::Flush()
{
    // By index: an Apply that changed the pending list would still be read in bounds.
    for (std::size_t i = 0; i < m_pending.GetIds().size(); ++i) {
        const std::uint32_t id = m_pending.GetIds()[i];
        std::uint32_t value = 0;
        if (m_pending.Find(id, value))
            Apply(id, value);
    }
    m_pending.Clear();
}

void CSmartStack::Push()
{
    if (s_bTrace)
        std::printf("Push\n");
    m_levels.push_back(std::make_unique<CStateMap>());
}

void CSmartStack::Pop()
{
    QEX_VERIFY(m_levels.size() >= 2);
    std::unique_ptr<CStateMap> top = std::move(m_levels.back());
    m_levels.pop_back();
    for (std::uint32_t id : top->GetIds()) {
        std::uint32_t restore = 0;
        if (!Find(id, restore)) {
            // No level below knows a value (the device refused to report one): the
            // popped request is withdrawn and the device keeps what it has.
            m_pending.Remove(id);
            continue;
        }
        if (m_onDevice.HasValue(id, restore)) {
            m_pending.Remove(id);
            continue;
        }
        m_pending.Store(id, restore);
    }
}

bool CSmartStack::Find(std::uint32_t id, std::uint32_t& value) const
{
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it) {
        if ((*it)->Find(id, value))
            return true;
    }
    return false;
}

void CSmartStack::Bind(CDirect3D* owner)
{
    m_levels.clear();
    m_onDevice.Clear();
    m_pending.Clear();
    m_pOwner = owner;
    Push();
}

void CSmartStack::CaptureRange(std::uint32_t first, std::uint32_t last)
{
    for (std::uint32_t id = first; id <= last; ++id) {
        std::uint32_t value = 0;
        if (!ReadDevice(id, value))
            continue;
        CSmartStack::Apply(id, value);
        Set(id, value);
    }
}

// ---- Render states ---------------------------------------------------------------------

D3DRenderStateStack::D3DRenderStateStack()
{
    m_pfnRead = [](CSmartStack* stack, std::uint32_t id, std::uint32_t* value) {
        DWORD v = 0;
        if (FAILED(DeviceOf(stack)->GetRenderState(static_cast<D3DRENDERSTATETYPE>(id), &v)))
            return false;
        *value = v;
        return true;
    };
}

void D3DRenderStateStack::Apply(std::uint32_t id, std::uint32_t value)
{
    CSmartStack::Apply(id, value);
    if (IDirect3DDevice9* device = DeviceOf(this))
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(id), value);
}

void D3DRenderStateStack::Capture(CDirect3D* owner)
{
    Bind(owner);
    CaptureRange(FIRST_CAPTURED, LAST_CAPTURED);
}

// ---- Sampler states --------------------------------------------------------------------

D3DSamplerStateStack::D3DSamplerStateStack()
{
    m_pfnRead = [](CSmartStack* stack, std::uint32_t id, std::uint32_t* value) {
        DWORD v = 0;
        auto* self = static_cast<D3DSamplerStateStack*>(stack);
        if (FAILED(DeviceOf(stack)->GetSamplerState(self->m_dwStage, static_cast<D3DSAMPLERSTATETYPE>(id), &v)))
            return false;
        *value = v;
        return true;
    };
}

void D3DSamplerStateStack::Apply(std::uint32_t id, std::uint32_t value)
{
    CSmartStack::Apply(id, value);
    if (IDirect3DDevice9* device = DeviceOf(this))
        device->SetSamplerState(m_dwStage, static_cast<D3DSAMPLERSTATETYPE>(id), value);
}

void D3DSamplerStateStack::Capture(std::uint32_t stage, CDirect3D* owner)
{
    m_dwStage = stage;
    Bind(owner);
    CaptureRange(FIRST_CAPTURED, LAST_CAPTURED);
}

// ---- Texture-stage states --------------------------------------------------------------

D3DTextureStageStateStack::D3DTextureStageStateStack()
{
    m_pfnRead = [](CSmartStack* stack, std::uint32_t id, std::uint32_t* value) {
        DWORD v = 0;
        auto* self = static_cast<D3DTextureStageStateStack*>(stack);
        if (FAILED(DeviceOf(stack)->GetTextureStageState(self->m_dwStage, static_cast<D3DTEXTURESTAGESTATETYPE>(id),
                                                         &v)))
            return false;
        *value = v;
        return true;
    };
}

void D3DTextureStageStateStack::Apply(std::uint32_t id, std::uint32_t value)
{
    CSmartStack::Apply(id, value);
    if (IDirect3DDevice9* device = DeviceOf(this))
        device->SetTextureStageState(m_dwStage, static_cast<D3DTEXTURESTAGESTATETYPE>(id), value);
}

void D3DTextureStageStateStack::Capture(std::uint32_t stage, CDirect3D* owner)
{
    m_dwStage = stage;
    Bind(owner);
    CaptureRange(FIRST_CAPTURED, LAST_CAPTURED);
}
