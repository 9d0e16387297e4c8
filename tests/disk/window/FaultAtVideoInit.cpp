// A library preloaded into the disk by the crash tests: SDL's video start-up faults, as
// it does under a compositor that SDL 2.26 cannot start on, before the first window.
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::uint32_t kInitVideo = 0x00000020; // SDL_INIT_VIDEO

using InitSubSystem = int (*)(std::uint32_t);

} // namespace

extern "C" int SDL_InitSubSystem(std::uint32_t flags)
{
    if (flags & kInitVideo) {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    }
    static const auto next = reinterpret_cast<InitSubSystem>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    return next ? next(flags) : -1;
}
