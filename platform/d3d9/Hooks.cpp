// Direct3D 9 stand-in: the profiler's event marks, and the slots of the presentation,
// event and draw hooks and of the test faults as the device reads them.
#include "d3d9/Hooks.h"

namespace {

// Counts the nesting depth of event marks and passes marks, frames and draws to the hooks held in
// g_hooks. Each call copies a hook and its context together under the lock and runs the hook after
// releasing it, so a hook that reaches the slots itself does not deadlock.
void CallEventHook(LPCWSTR name, int level)
{
    d3d9::HookSlots& slots = d3d9::g_hooks;
    if (!slots.eventHooked.load(std::memory_order_acquire))
        return;
    D3D9EventHook hook;
    void* context;
    {
        std::lock_guard lock(slots.lock);
        hook = slots.event;
        context = slots.eventContext;
    }
    if (hook)
        hook(name, level, context);
}

std::atomic<int> g_eventDepth{0};

}  // namespace

int D3DPERF_BeginEvent(D3DCOLOR, LPCWSTR name)
{
    // fetch_add returns the old depth: an outermost event starts at level 0, and its end reports 0
    // as well.
    const int level = g_eventDepth.fetch_add(1, std::memory_order_relaxed);
    CallEventHook(name ? name : u"", level);
    return level;
}

int D3DPERF_EndEvent()
{
    // An end without a begin returns -1 and calls no hook. A failed exchange reloads depth, so the
    // zero test runs again before the next try and the count cannot go negative.
    int depth = g_eventDepth.load(std::memory_order_relaxed);
    do {
        if (depth <= 0)
            return -1;
    } while (!g_eventDepth.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed));
    CallEventHook(nullptr, depth - 1);
    return depth - 1;
}

DWORD D3DPERF_GetStatus()
{
    return d3d9::g_hooks.eventHooked.load(std::memory_order_acquire) ? 1 : 0;
}

namespace d3d9 {

constinit HookSlots g_hooks;

D3D9TestFaults CurrentFaults()
{
    HookSlots& slots = g_hooks;
    std::lock_guard lock(slots.lock);
    return slots.faults;
}

bool HasPresentHook()
{
    HookSlots& slots = g_hooks;
    std::lock_guard lock(slots.lock);
    return slots.present != nullptr;
}

void CallPresentHook(HWND window, const void* bgra, int width, int height, int pitch)
{
    HookSlots& slots = g_hooks;
    D3D9PresentHook hook;
    void* context;
    {
        std::lock_guard lock(slots.lock);
        hook = slots.present;
        context = slots.presentContext;
    }
    if (hook)
        hook(window, bgra, width, height, pitch, context);
}

bool HasDrawHook()
{
    return g_hooks.drawHooked.load(std::memory_order_acquire);
}

void CallDrawHook(const D3D9DrawCall& call)
{
    HookSlots& slots = g_hooks;
    D3D9DrawHook hook;
    void* context;
    {
        std::lock_guard lock(slots.lock);
        hook = slots.draw;
        context = slots.drawContext;
    }
    // The slot may have been emptied since HasDrawHook answered, so the copy is tested again.
    if (hook)
        hook(call, context);
}

}  // namespace d3d9
