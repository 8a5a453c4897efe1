#include "audiofiles/ArvRandom.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

// Savers dither on several worker threads at once: each draws from a generator of its own,
// seeded apart from the others even when the threads start together.
TEST(ProgramRandom, EveryThreadHasAGeneratorOfItsOwn)
{
    constexpr int Threads = 8;
    std::vector<const TArvRandom*> generators(Threads);
    std::vector<uint32_t> seeds(Threads);
    // All live at once, so that no thread's generator can take the place of one that ended.
    std::latch allAlive(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&, i] {
            generators[size_t(i)] = &ProgramRandom();
            seeds[size_t(i)] = ProgramRandom().Seed();
            for (int n = 0; n < 100000; ++n)
                ProgramRandom().Next();
            allAlive.arrive_and_wait();
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < Threads; ++i)
        for (int j = i + 1; j < Threads; ++j) {
            EXPECT_NE(generators[size_t(i)], generators[size_t(j)]);
            EXPECT_NE(seeds[size_t(i)], seeds[size_t(j)]);
        }
    EXPECT_EQ(&ProgramRandom(), &ProgramRandom());
}

}   // namespace
