#pragma once
// Fixed second-order Butterworth low-pass on single-precision samples; the high-pass is the input
// minus the low-pass. The track scanner's level filter, a click detector and the loudness analysis.
#include <algorithm>
#include <cmath>

class TButterworthFilter {
public:
    // The ratio CutOff / SampleRate is used at most up to 0.499999.
    TButterworthFilter(bool aHighPass, double aSampleRate, double aCutOff) noexcept;
    // Inline: its callers run it on every sample, several filters side by side, whose chains the
    // processor can then overlap.
    float Process(float x) noexcept
    {
        const double v = g * x;
        y = v + s2;
        s2 = 2 * v + s1 - a1 * y;
        s1 = v - a2 * y;
        const float low = float(y);
        const float clamped = std::isnan(low) ? -1.0f : std::clamp(low, -1.0f, 1.0f);
        return highPass ? x - clamped : clamped;
    }
    void Reset() noexcept;   // forgets the past, keeps the design

private:
    double g = 0, a1 = 0, a2 = 0;   // coefficients
    double s1 = 0, s2 = 0, y = 0;   // state, in double on purpose
    bool highPass = false;
};
