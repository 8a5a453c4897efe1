#pragma once
// The program's pseudo-random generator for dither and codec feeding: a linear congruential
// generator (seed * 134775813 + 1 modulo 2^32), so that a given seed always gives the same
// sequence. Tests make their own with a fixed seed; the program's is one per thread.
#include <cstdint>

class TArvRandom {
public:
    explicit TArvRandom(uint32_t aSeed = 0) noexcept : seed(aSeed) {}

    uint32_t Seed() const noexcept { return seed; }
    void SetSeed(uint32_t aValue) noexcept { seed = aValue; }
    void Randomize() noexcept;   // seeds from the clock

    // Uniform on [0, 1): the next seed divided by 2^32.
    double Next() noexcept
    {
        seed = seed * 134775813u + 1u;
        return seed * (1.0 / 4294967296.0);
    }
    // Uniform integer 0 .. Range - 1 (0 when Range is below 1).
    int32_t Next(int32_t aRange) noexcept
    {
        seed = seed * 134775813u + 1u;
        return aRange < 1 ? 0 : int32_t((uint64_t(seed) * uint64_t(aRange)) >> 32);
    }

private:
    uint32_t seed;
};

// The calling thread's generator; seeded from the clock and the thread when first used there.
TArvRandom& ProgramRandom() noexcept;
