// Win32 stand-in for the program's compiled-in resources, found by numeric id.
#include "win32/Resources.h"

#include <map>
#include <mutex>

namespace {

// Keeps resource descriptors in a table keyed by id, made on first use so that registration works
// during static initialisation.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::map<int, Win32Resource>& Table()
{
    static std::map<int, Win32Resource> table;
    return table;
}

} // namespace

void Win32RegisterResources(const Win32Resource* resources, std::size_t count)
{
    std::lock_guard<std::mutex> lock(Lock());
    for (std::size_t i = 0; i < count; ++i)
        Table()[resources[i].id] = resources[i];
}

const Win32Resource* Win32FindResource(int id)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Table().find(id);
    // Adding other ids does not move an entry, so the pointer outlives the lock; registering the
    // same id again overwrites what it points to.
    return it == Table().end() ? nullptr : &it->second;
}
