#include "audiofiles/ArvRandom.h"

#include <chrono>
#include <functional>
#include <thread>

void TArvRandom::Randomize() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    seed = uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

TArvRandom& ProgramRandom() noexcept
{
    // Savers dither on the batch's worker threads: each thread draws from a generator of its
    // own, so none races another's seed, and the thread's identity goes into the seed so that
    // threads started in the same microsecond still draw different sequences.
    thread_local TArvRandom random = [] {
        TArvRandom r;
        r.Randomize();
        r.SetSeed(r.Seed() ^ uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id())));
        return r;
    }();
    return random;
}
