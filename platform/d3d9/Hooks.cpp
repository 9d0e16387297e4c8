// Direct3D 9 stand-in: the presentation hook, the test faults, the profiler's event marks
// and the draw hook.
#include "d3d9/Hooks.h"

#include "win32/Present.h"

#include <atomic>
#include <mutex>

namespace {

// Frames go to the window stand-in, which composites them into the device window, until
// a test or tool installs a hook of its own; removing that hook puts the window back.
constexpr D3D9PresentHook kWindowHook = Win32PresentHook;

std::mutex g_hookLock;
D3D9PresentHook g_presentHook = kWindowHook;
void* g_presentContext = nullptr;
D3D9TestFaults g_faults{};

// Event marks and draws happen many times a frame: without a hook they cost one atomic
// load, and only a listening hook takes the lock.
std::atomic<bool> g_eventHooked{false};
D3D9EventHook g_eventHook = nullptr;
void* g_eventContext = nullptr;
std::atomic<int> g_eventDepth{0};
std::atomic<bool> g_drawHooked{false};
D3D9DrawHook g_drawHook = nullptr;
void* g_drawContext = nullptr;

void CallEventHook(LPCWSTR name, int level)
{
    if (!g_eventHooked.load(std::memory_order_acquire))
        return;
    D3D9EventHook hook;
    void* context;
    {
        std::lock_guard lock(g_hookLock);
        hook = g_eventHook;
        context = g_eventContext;
    }
    if (hook)
        hook(name, level, context);
}

}  // namespace

int D3DPERF_BeginEvent(D3DCOLOR, LPCWSTR name)
{
    const int level = g_eventDepth.fetch_add(1, std::memory_order_relaxed);
    CallEventHook(name ? name : u"", level);
    return level;
}

int D3DPERF_EndEvent()
{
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
    return g_eventHooked.load(std::memory_order_acquire) ? 1 : 0;
}

void D3D9SetEventHook(D3D9EventHook hook, void* context)
{
    std::lock_guard lock(g_hookLock);
    g_eventHook = hook;
    g_eventContext = hook ? context : nullptr;
    g_eventHooked.store(hook != nullptr, std::memory_order_release);
}

void D3D9SetDrawHook(D3D9DrawHook hook, void* context)
{
    std::lock_guard lock(g_hookLock);
    g_drawHook = hook;
    g_drawContext = hook ? context : nullptr;
    g_drawHooked.store(hook != nullptr, std::memory_order_release);
}

void D3D9SetPresentHook(D3D9PresentHook hook, void* context)
{
    std::lock_guard lock(g_hookLock);
    g_presentHook = hook ? hook : kWindowHook;
    g_presentContext = hook ? context : nullptr;
}

void D3D9SetTestFaults(const D3D9TestFaults* pFaults)
{
    std::lock_guard lock(g_hookLock);
    g_faults = pFaults ? *pFaults : D3D9TestFaults{};
}

namespace d3d9 {

D3D9TestFaults CurrentFaults()
{
    std::lock_guard lock(g_hookLock);
    return g_faults;
}

bool HasPresentHook()
{
    std::lock_guard lock(g_hookLock);
    return g_presentHook != nullptr;
}

void CallPresentHook(HWND window, const void* bgra, int width, int height, int pitch)
{
    D3D9PresentHook hook;
    void* context;
    {
        std::lock_guard lock(g_hookLock);
        hook = g_presentHook;
        context = g_presentContext;
    }
    if (hook)
        hook(window, bgra, width, height, pitch, context);
}

bool HasDrawHook()
{
    return g_drawHooked.load(std::memory_order_acquire);
}

void CallDrawHook(const D3D9DrawCall& call)
{
    D3D9DrawHook hook;
    void* context;
    {
        std::lock_guard lock(g_hookLock);
        hook = g_drawHook;
        context = g_drawContext;
    }
    if (hook)
        hook(call, context);
}

}  // namespace d3d9
