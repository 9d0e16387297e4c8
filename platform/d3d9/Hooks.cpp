// Direct3D 9 stand-in: the presentation hook and the test faults.
#include "d3d9/Hooks.h"

#include "win32/Present.h"

#include <mutex>

namespace {

// Frames go to the window stand-in, which composites them into the device window, until
// a test or tool installs a hook of its own; removing that hook puts the window back.
constexpr D3D9PresentHook kWindowHook = Win32PresentHook;

std::mutex g_hookLock;
D3D9PresentHook g_presentHook = kWindowHook;
void* g_presentContext = nullptr;
D3D9TestFaults g_faults{};

}  // namespace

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

}  // namespace d3d9
