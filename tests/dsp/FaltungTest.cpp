#include "dsp/Faltung.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/Signals.h"

namespace {

std::vector<float> ImpulseResponse(TFaltung& f, int aCount)
{
    std::vector<float> h;
    for (int n = 0; n < aCount; ++n)
        h.push_back(f.Process(n == 0 ? 1.0f : 0.0f));
    return h;
}

TEST(TFaltung, FlatResponsePassesTheSignalSevenSamplesLate)
{
    const std::vector<float> ones(8, 1.0f);
    TFaltung f(ones, 8, false);
    EXPECT_EQ(f.Length(), 16);
    const std::vector<float> h = ImpulseResponse(f, 32);
    for (int n = 0; n < 32; ++n)
        EXPECT_NEAR(h[size_t(n)], n == 7 ? 1.0f : 0.0f, 1e-6) << n;

    // Reset forgets the past: the same impulse gives the same answer again.
    f.Process(0.5f);
    f.Reset();
    EXPECT_EQ(ImpulseResponse(f, 32), h);
}

TEST(TFaltung, ScaleMultipliesByTheLength)
{
    const std::vector<float> ones(8, 1.0f);
    TFaltung f(ones, 8, true);
    const std::vector<float> h = ImpulseResponse(f, 16);
    EXPECT_NEAR(h[7], 16.0f, 1e-5);
}

TEST(TFaltung, CoefficientsAreSymmetricAboutTheMiddle)
{
    const std::vector<float> m = SeededNoise(64, 3);
    TFaltung f(m, 64, false);
    ASSERT_EQ(f.Length(), 128);
    const auto c = f.Coefficients();
    for (int d = 1; d < 64; ++d)
        EXPECT_NEAR(c[size_t(64 + d)], c[size_t(64 - d)], 1e-6) << d;
}

// A design of Count points has taps N = 2 Count; point i stands for i * Rate / N. Mirroring the
// points as x[i] = x[N-1-i] puts the response at point k halfway between the magnitudes k-1 and k;
// the phase is linear with a delay of N/2 - 1 samples.
TEST(TFaltung, SinesComeThroughWithTheDesignedGainAndDelay)
{
    constexpr int Count = 64, N = 128;
    constexpr double Rate = N;   // one hertz per point
    std::vector<float> m(Count, 0.0f);
    for (int i = 0; i < 16; ++i)
        m[size_t(i)] = 1.0f;
    for (int i = 16; i < 24; ++i)
        m[size_t(i)] = 0.25f;
    TFaltung f(m, Count, false);

    struct Probe {
        int Point;
        double Gain;
    };
    for (const Probe p : {Probe{3, 1.0}, Probe{16, 0.625}, Probe{20, 0.25}, Probe{24, 0.125}, Probe{40, 0.0}}) {
        f.Reset();
        const std::vector<float> x = Sine(4 * N, p.Point, Rate);
        std::vector<float> y;
        for (float v : x)
            y.push_back(f.Process(v));
        const std::vector<float> steady(y.begin() + N, y.end());
        const TSineFit fit = FitSine(steady, p.Point, Rate);
        EXPECT_NEAR(fit.Amplitude, p.Gain, 1e-4) << p.Point;
        if (p.Gain > 0) {
            // Output sample t is input sample t - 63 (the fit's phase counts from sample N).
            const double expected = 2 * std::numbers::pi * p.Point * (N - (N / 2 - 1)) / Rate;
            EXPECT_NEAR(std::remainder(fit.Phase - expected, 2 * std::numbers::pi), 0.0, 1e-3) << p.Point;
        }
    }
}

}   // namespace
