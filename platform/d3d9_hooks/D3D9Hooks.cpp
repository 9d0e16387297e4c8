// Direct3D 9 stand-in: the setters of its hooks and test faults, filling the slots the
// device reads (d3d9/Hooks.h).
#include "d3d9_hooks/D3D9Hooks.h"

using d3d9::g_hooks;

// Each setter takes the lock in g_hooks, so that a hook and its context are replaced as one pair;
// events and draws also have an atomic flag, which is stored last.
void D3D9SetPresentHook(D3D9PresentHook hook, void* context)
{
    std::lock_guard lock(g_hooks.lock);
    g_hooks.present = hook ? hook : d3d9::kWindowPresentHook;
    g_hooks.presentContext = hook ? context : nullptr;
}

void D3D9SetEventHook(D3D9EventHook hook, void* context)
{
    std::lock_guard lock(g_hooks.lock);
    g_hooks.event = hook;
    g_hooks.eventContext = hook ? context : nullptr;
    // Release order: a thread that sees true through an acquire load also sees the hook and
    // context written above.
    g_hooks.eventHooked.store(hook != nullptr, std::memory_order_release);
}

void D3D9SetDrawHook(D3D9DrawHook hook, void* context)
{
    std::lock_guard lock(g_hooks.lock);
    g_hooks.draw = hook;
    g_hooks.drawContext = hook ? context : nullptr;
    g_hooks.drawHooked.store(hook != nullptr, std::memory_order_release);
}

void D3D9SetTestFaults(const D3D9TestFaults* pFaults)
{
    std::lock_guard lock(g_hooks.lock);
    g_hooks.faults = pFaults ? *pFaults : D3D9TestFaults{};
}
