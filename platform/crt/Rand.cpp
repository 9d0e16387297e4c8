// C runtime stand-in: the process's one rand() sequence.
#include "crt/Rand.h"

#include <atomic>
#include <cstdint>

namespace crt {

namespace {

// Every draw and every seed goes through one atomic 32-bit state, advanced by compare-and-swap.
std::atomic<std::uint32_t> g_state{1};

std::uint32_t Next(std::uint32_t state)
{
    return state * 214013u + 2531011u;
}

} // namespace

int rand()
{
    std::uint32_t state = g_state.load(std::memory_order_relaxed);
    while (!g_state.compare_exchange_weak(state, Next(state), std::memory_order_relaxed)) {
    }
    // From seed 1 the new state is 2745024, and its upper bits give 41.
    return static_cast<int>((Next(state) >> 16) & 0x7FFFu);
}

void srand(unsigned int seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

} // namespace crt
