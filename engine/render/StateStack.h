// CSmartStack and its render, sampler and texture-stage kinds: nested Direct3D state changes
// that skip redundant device writes and restore the level below on Pop.
//
// Clients: Push; one Set per state; Flush; draw; Pop. Pop only queues the restoring
// writes; they reach the device at the next Flush of the stack. Set and Push write the
// trace lines "Set: id=value" and "Push" to standard output.
#pragma once

#include "engine/render/StateMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDirect3D;

class CSmartStack {
public:
    CSmartStack() = default;
    CSmartStack(const CSmartStack&) = delete;
    CSmartStack& operator=(const CSmartStack&) = delete;
    // Not virtual: owners destroy each kind by its own type. Pops every level above the
    // base without writing to the device.
    ~CSmartStack();

    // Slot 0: records the value as being on the device; the kinds also write the device.
    virtual void Apply(std::uint32_t id, std::uint32_t value);

    // Requests a value in the top level.
    void Set(std::uint32_t id, std::uint32_t value);
    // Writes every pending value to the device, each once.
    void Flush();
    // Opens a new, empty level.
    void Push();
    // Closes the top level and queues the restoration of what it set; the base level is
    // never popped.
    void Pop();
    // The value of the topmost level that holds the id.
    bool Find(std::uint32_t id, std::uint32_t& value) const;

    // Whether Set and Push write their trace lines; on unless a tool turns them off.
    static inline bool s_bTrace = true;

    std::size_t GetLevelCount() const { return m_levels.size(); }
    const CStateMap& GetOnDevice() const { return m_onDevice; }
    const CStateMap& GetPending() const { return m_pending; }
    CDirect3D* GetOwner() const { return m_pOwner; }

    // Level 0 is the base level filled by Capture; the last one is the top.
    std::vector<std::unique_ptr<CStateMap>> m_levels;
    // Values known to be on the device.
    CStateMap m_onDevice;
    // Values still to be written at the next Flush.
    CStateMap m_pending;
    // Owner whose device is driven (not counted); null until Capture.
    CDirect3D* m_pOwner = nullptr;

protected:
    // Reads the device's current value of a state; false when the device refuses.
    using ReadFn = bool (*)(CSmartStack* stack, std::uint32_t id, std::uint32_t* value);

    // Starts over bound to the owner: one empty base level, nothing pending, nothing
    // known about the device.
    void Bind(CDirect3D* owner);
    // Fills the base level with the device's values of ids first..last; ids whose read
    // fails are left out.
    void CaptureRange(std::uint32_t first, std::uint32_t last);

    // Set by the kinds. Also used when a state outside the captured range is first set,
    // so that its device value becomes the base value a Pop restores.
    ReadFn m_pfnRead = nullptr;

private:
    bool ReadDevice(std::uint32_t id, std::uint32_t& value);
};

class D3DRenderStateStack : public CSmartStack {
public:
    D3DRenderStateStack();
    void Apply(std::uint32_t id, std::uint32_t value) override;
    // Binds to the owner's device and captures render states 7 to 173.
    void Capture(CDirect3D* owner);

    static constexpr std::uint32_t FIRST_CAPTURED = 7;
    static constexpr std::uint32_t LAST_CAPTURED = 173;
};

class D3DSamplerStateStack : public CSmartStack {
public:
    D3DSamplerStateStack();
    void Apply(std::uint32_t id, std::uint32_t value) override;
    // Binds to sampler `stage` of the owner's device and captures sampler states 1 to 13.
    void Capture(std::uint32_t stage, CDirect3D* owner);

    static constexpr std::uint32_t FIRST_CAPTURED = 1;
    static constexpr std::uint32_t LAST_CAPTURED = 13;

    std::uint32_t m_dwStage = 0;
};

class D3DTextureStageStateStack : public CSmartStack {
public:
    D3DTextureStageStateStack();
    void Apply(std::uint32_t id, std::uint32_t value) override;
    // Binds to texture stage `stage` of the owner's device and captures stage states 1 to 28.
    void Capture(std::uint32_t stage, CDirect3D* owner);

    static constexpr std::uint32_t FIRST_CAPTURED = 1;
    static constexpr std::uint32_t LAST_CAPTURED = 28;

    std::uint32_t m_dwStage = 0;
};
