/*
 * Compares the measured tone gain of the filter with a formula for its prototype, at and around
 * the cutoff, for low-pass and high-pass. Further tests cover what the gain table can't: a cutoff
 * beyond half the rate, the output limit, Reset and a NaN input.
 */
#include "dsp/ButterworthFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "support/Signals.h"

namespace {

// The bilinear transform of the second-order Butterworth prototype 1 / (s^2 + sqrt(2) s + 1); the
// high-pass is its complement, 1 minus the low-pass.
double PrototypeDb(bool aHighPass, double aRate, double aCutoff, double f)
{
    // The ratio of tangents puts the cutoff at s = j. There the low-pass is 1 / (j sqrt(2)), or
    // -3.01 dB, while the complement has magnitude sqrt(1.5), or +1.76 dB, so this high-pass is
    // not at -3 dB at its cutoff.
    const std::complex<double> s(0,
                                 std::tan(std::numbers::pi * f / aRate) / std::tan(std::numbers::pi * aCutoff / aRate));
    const std::complex<double> low = 1.0 / (s * s + std::numbers::sqrt2 * s + 1.0);
    return 20 * std::log10(std::abs(aHighPass ? 1.0 - low : low));
}

struct GainCase {
    const char* Name;
    bool HighPass;
    double Rate, Cutoff, Probe;
};
class ButterworthGain : public testing::TestWithParam<GainCase> {};

TEST_P(ButterworthGain, FollowsTheAnaloguePrototype)
{
    const GainCase& c = GetParam();
    TButterworthFilter f(c.HighPass, c.Rate, c.Cutoff);
    // The tone goes in at half size and comes out doubled: the gain is the same, but the low-pass
    // stays clear of its clamp at 1.
    const double dB = ToneGainDb([&](double x) { return f.Process(float(x * 0.5)) * 2.0; }, c.Probe, c.Rate,
                                 int64_t(c.Rate), int64_t(c.Rate));
    EXPECT_NEAR(dB, PrototypeDb(c.HighPass, c.Rate, c.Cutoff, c.Probe), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, ButterworthGain,
                         testing::Values(GainCase{"LowPassAtCutoff", false, 44100, 1000, 1000},
                                         GainCase{"LowPassOctaveAbove", false, 44100, 1000, 2000},
                                         GainCase{"LowPassDecadeAbove", false, 44100, 1000, 10000},
                                         GainCase{"LowPassInPassband", false, 48000, 3000, 200},
                                         GainCase{"HighPassAtCutoff", true, 44100, 500, 500},
                                         GainCase{"HighPassInPassband", true, 44100, 100, 5000},
                                         GainCase{"HighPassOctaveBelow", true, 22050, 3000, 1500}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TButterworthFilter, CutoffAboveHalfTheRateIsCapped)
{
    // The second cutoff is about 22049.96 Hz, just under half the rate; exact equality shows that
    // both filters work with the same coefficients.
    TButterworthFilter over(false, 44100, 40000), capped(false, 44100, 44100 * 0.499999);
    const auto x = SeededNoise(1000, 1, 0.5f);
    for (float v : x)
        ASSERT_EQ(over.Process(v), capped.Process(v));
}

TEST(TButterworthFilter, LowPassOutputIsClampedAndHighPassSettlesAtZero)
{
    TButterworthFilter low(false, 44100, 1000), high(true, 44100, 1000);
    float l = 0, h = 0;
    for (int i = 0; i < 10000; ++i) {
        // A constant passes a low-pass at gain 1, so without the clamp this would settle at 2.
        l = low.Process(2.0f);
        h = high.Process(0.7f);
    }
    EXPECT_EQ(l, 1.0f);
    EXPECT_NEAR(h, 0.0f, 1e-6);
    low.Reset();
    // The tolerance is zero: after Reset nothing of the long run at 2.0 may remain.
    EXPECT_NEAR(low.Process(0.0f), 0.0f, 0.0f);
    // A NaN input has to come out as the finite value -1.
    EXPECT_EQ(TButterworthFilter(false, 44100, 1000).Process(std::nanf("")), -1.0f);
}

}   // namespace
