#include "effects/reverb/ReverbFifo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>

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

    // The 16 taps make a smooth response: a fine grid finds its peak to far better than the
    // margin the rooms keep below a loop gain of one.
    constexpr int Grid = 2048;
    const std::span<const float> taps = filter->Coefficients();
    peakGain = 0.0;
    for (int i = 0; i <= Grid; ++i) {
        const double w = std::numbers::pi * i / Grid;
        std::complex<double> h = 0.0;
        for (size_t n = 0; n < taps.size(); ++n)
            h += double(taps[n]) * std::polar(1.0, -w * double(n));
        peakGain = std::max(peakGain, std::abs(h));
    }
}
