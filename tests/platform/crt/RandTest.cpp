// The runtime library's rand(): its documented sequence from seed 1, srand, and one
// sequence shared by the threads of a process.
#include "crt/Rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

// The runtime library's first values after seed 1 (and after no srand at all).
constexpr int kFromSeedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(RandTest, FollowsTheRuntimeSequenceFromSeedOne)
{
    crt::srand(1);
    for (int expected : kFromSeedOne)
        EXPECT_EQ(crt::rand(), expected);
}

TEST(RandTest, SrandStartsTheSequenceAgain)
{
    const struct {
        unsigned seed;
        int first, second;
    } cases[] = {
        {0, 38, 7719},       // state 0: the increment alone
        {1, 41, 18467},
        {12345, 7584, 19164},
        {0xFFFFFFFFu, 35, 29739}, // the state wraps at 32 bits
    };
    for (const auto& c : cases) {
        crt::srand(c.seed);
        EXPECT_EQ(crt::rand(), c.first) << c.seed;
        EXPECT_EQ(crt::rand(), c.second) << c.seed;
    }
}

TEST(RandTest, StaysInRangeAndLeavesTheCLibraryAlone)
{
    crt::srand(1);
    std::srand(7);
    const int library = std::rand();
    std::srand(7);
    int lowest = crt::MAX_RAND, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int value = crt::rand();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, crt::MAX_RAND);
    // Draws of ours do not move the C library's sequence.
    EXPECT_EQ(std::rand(), library);
}

TEST(RandTest, ThreadsShareOneSequenceWithoutLosingADraw)
{
    constexpr int kThreads = 4;
    constexpr int kDraws = 5000;
    // The sequence's states as one thread would meet them: the draws of all threads
    // together must be exactly those values, each once.
    crt::srand(99);
    std::multiset<int> expected;
    for (int i = 0; i < kThreads * kDraws; ++i)
        expected.insert(crt::rand());

    crt::srand(99);
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i)
                drawn[t].push_back(crt::rand());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::multiset<int> all;
    for (const auto& values : drawn)
        all.insert(values.begin(), values.end());
    EXPECT_EQ(all, expected);
}

} // namespace
