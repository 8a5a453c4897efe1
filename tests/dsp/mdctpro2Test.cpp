/*
 * Runs signals through the TMDCTpro2 engine a block at a time and checks what comes out. A block
 * is written to Input, Analyze fills the coefficients with their magnitudes and signs, the
 * magnitudes may be changed, and Synthesize puts the result in Output. Successive blocks overlap,
 * so the engine carries state from call to call and its output trails the input by one block.
 */
#include "dsp/mdctpro2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/Signals.h"

namespace {

// Runs x through the engine block by block, leaving magnitudes alone or clearing them.
std::vector<float> RunThrough(TMDCTpro2& e, const std::vector<float>& x, bool aClear = false)
{
    // Only whole blocks are run; a remainder shorter than n is dropped.
    const size_t n = size_t(e.Size());
    std::vector<float> y;
    for (size_t at = 0; at + n <= x.size(); at += n) {
        std::copy_n(x.begin() + std::ptrdiff_t(at), n, e.Input().begin());
        e.Analyze();
        if (aClear)
            std::ranges::fill(e.Magnitudes(), 0.0f);
        e.Synthesize();
        y.insert(y.end(), e.Output().begin(), e.Output().end());
    }
    return y;
}

class Reconstruction : public testing::TestWithParam<int> {};

TEST_P(Reconstruction, OutputIsTheInputOneBlockLaterWithinTheWindowRipple)
{
    const int n = GetParam();
    TMDCTpro2 e;
    e.SetSize(n);
    EXPECT_EQ(e.DelaySize(), n);
    EXPECT_EQ(e.StepSize(), n);
    const std::vector<float> x = SeededNoise(8 * n, 11);
    const std::vector<float> y = RunThrough(e, x);
    // The first block stands for the one before the first input: silence.
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(y[size_t(i)], 0.0f, 1e-6);
    double worst = 0;
    // Eight blocks go in, so output blocks 1 to 7 are compared with input blocks 0 to 6.
    for (size_t i = size_t(n); i < y.size(); ++i)
        worst = std::max(worst, double(std::fabs(y[i] - x[i - size_t(n)])));
    // The window's power sum w[j]^2 + w[j+N]^2 departs from 1 by up to 1.5 / (2N) (0.16 % at 512).
    EXPECT_LT(worst, 1.6 / n + 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Reconstruction, testing::Values(2, 16, 256, 512, 4096),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(TMDCTpro2, SilenceInSilenceOutAndClearedMagnitudesGiveSilence)
{
    TMDCTpro2 e;
    e.SetSize(64);
    const std::vector<float> zeros(64 * 4, 0.0f);
    EXPECT_EQ(RunThrough(e, zeros), zeros);
    EXPECT_TRUE(std::ranges::all_of(e.Coefficients(), [](float c) { return c == 0.0f; }));
    // Drops the overlap kept from the previous run, so the next one starts from silence.
    e.Reset();
    EXPECT_EQ(RunThrough(e, SeededNoise(64 * 4, 5), true), zeros);
}

TEST(TMDCTpro2, SplitsCoefficientsIntoMagnitudesAndSigns)
{
    TMDCTpro2 e;
    e.SetSize(32);
    // Two blocks are run, and the views read below describe the second.
    RunThrough(e, SeededNoise(64, 6));
    for (size_t k = 0; k < 32; ++k) {
        EXPECT_EQ(e.Magnitudes()[k], std::fabs(e.Coefficients()[k]));
        // A coefficient of zero counts as positive.
        EXPECT_EQ(e.Signs()[k], e.Coefficients()[k] >= 0 ? 1.0f : -1.0f);
    }
}

TEST(TMDCTpro2, ASineAtACoefficientsCentreFrequencyPeaksThere)
{
    constexpr int N = 512;
    constexpr double Rate = 44100;
    for (int k : {3, 100, 400}) {
        TMDCTpro2 e;
        e.SetSize(N);
        // Coefficient k is centred on (k + 0.5) * Rate / (2N). At N = 512 the spacing is about
        // 43.07 Hz, so k = 3 lies near 150.7 Hz.
        RunThrough(e, Sine(4 * N, (k + 0.5) * Rate / (2 * N), Rate));
        const auto m = e.Magnitudes();
        EXPECT_EQ(std::ranges::max_element(m) - m.begin(), k);
    }
}

}   // namespace
