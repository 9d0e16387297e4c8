// Direct3D 9 stand-in: the presentation hook and the test faults.
#include "d3d9/Hooks.h"

#include <mutex>

namespace {

std::mutex g_hookLock;
D3D9PresentHook g_presentHook = nullptr;
void* g_presentContext = nullptr;
D3D9TestFaults g_faults{};

}  // namespace

void D3D9SetPresentHook(D3D9PresentHook hook, void* context)
{
    std::lock_guard lock(g_hookLock);
    g_presentHook = hook;
    g_presentContext = context;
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
