/*
 * Derives the low-pass coefficients once, from the ratio of cut-off to sample rate, and clears the
 * running state.
 */
#include "dsp/ButterworthFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TButterworthFilter::TButterworthFilter(bool aHighPass, double aSampleRate, double aCutOff) noexcept
    : highPass(aHighPass)
{
    // Stays below one half, where the tangent has its pole.
    const double r = std::min(aCutOff / aSampleRate, 0.499999);
    const double t = std::tan(std::numbers::pi * r);
    const double root2 = -2 * std::cos(3 * std::numbers::pi / 4);   // the prototype's pole pair
    const double k = 1 / (1 + root2 * t + t * t);
    g = t * t * k;
    a1 = 2 * (t * t - 1) * k;
    a2 = (1 - root2 * t + t * t) * k;
}

void TButterworthFilter::Reset() noexcept { s1 = s2 = y = 0; }
