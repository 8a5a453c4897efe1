#include "effects/reverb/ReverbFifo.h"

#include <algorithm>
#include <array>
#include <cmath>

void TReverbFifo::SetSize(int aSize)
{
    aSize = std::max(aSize, 1);
    if (aSize == Size())
        return;
    items.assign(size_t(aSize), 0.0);
    position = 0;
}

void TReverbFifo::Clear() noexcept
{
    std::ranges::fill(items, 0.0);
    position = 0;
}

TReverbLoPass::TReverbLoPass() { SetCutoff(0.25); }

void TReverbLoPass::SetCutoff(double aCutoff)
{
    constexpr int Points = 8;
    passPoints = std::clamp(int(std::lrint(Points * aCutoff)), 1, Points);
    std::array<float, Points> response{};
    for (int i = 0; i < Points; ++i)
        response[size_t(i)] = i < passPoints ? 1.0f : i == passPoints ? 0.1f : 0.0f;
    filter = std::make_unique<TFaltung>(response, Points, false);
}
