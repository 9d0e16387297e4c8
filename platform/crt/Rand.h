// C runtime stand-in: rand() and srand() with the runtime library's documented sequence.
//
// The system's random draws (the blink, the butterflies' placement, the camera shake)
// assume the generator of the C runtime it was written against, not the C library's own:
// values 0 to 32767 from the linear congruential sequence
//   state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF,
// starting from seed 1 until srand is called. There is one sequence per process, shared
// by every thread (each draw is one atomic step, so a draw is never lost or repeated),
// so a run is reproducible as long as the draws happen in the same order.
//
// The names live in the namespace crt, beside the C library's ::rand, which other
// libraries of the process keep using without disturbing this sequence.
#pragma once

namespace crt {

// The largest value rand() returns.
constexpr int MAX_RAND = 0x7FFF;

// The next value of the process's sequence, 0 to MAX_RAND.
int rand();
// Starts the process's sequence again from `seed` (1 gives the sequence of a new process).
void srand(unsigned int seed);

} // namespace crt
