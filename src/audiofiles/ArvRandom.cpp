#include "audiofiles/ArvRandom.h"

#include <chrono>

void TArvRandom::Randomize() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    seed = uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

TArvRandom& ProgramRandom() noexcept
{
    static TArvRandom random = [] {
        TArvRandom r;
        r.Randomize();
        return r;
    }();
    return random;
}
