#include "audiofiles/zod/ZodSubBand.h"
#include "audiofiles/zod/ZodTransform.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int ZodTransformStep = TZodTransform::StepSize;
constexpr int Block = TZodTransform::BlockSize;
constexpr int ZodTransformDelay = TZodTransform::Delay;

// A round trip through forward and inverse transforms, step after step, mono; Coder, when given,
// changes the coefficients between the two.
template <typename TCoder>
std::vector<float> ZodTransformRoundTrip(const std::vector<float>& aInput, TCoder&& aCoder)
{
    TZodTransform t(0);
    std::vector<float> out(aInput.size());
    for (size_t s = 0; s + ZodTransformStep <= aInput.size(); s += ZodTransformStep) {
        EXPECT_TRUE(t.ForwardTransform(std::span(aInput).subspan(s)));
        aCoder(t.Coefficients());
        EXPECT_TRUE(t.InverseTransform(std::span(out).subspan(s)));
    }
    return out;
}

std::vector<float> ZodTransformRoundTrip(const std::vector<float>& aInput)
{
    return ZodTransformRoundTrip(aInput, [](std::span<float, Block>) {});
}

// Largest difference between Output[n] and Input[n - Delay] (silence before the input starts).
double DelayedError(const std::vector<float>& aInput, const std::vector<float>& aOutput)
{
    double worst = 0;
    for (size_t n = 0; n < aOutput.size(); ++n) {
        const double expected = n < size_t(ZodTransformDelay) ? 0.0 : aInput[n - ZodTransformDelay];
        worst = std::max(worst, std::fabs(aOutput[n] - expected));
    }
    return worst;
}

// Float rounding through two 2,048-point transforms: below 1e-6 of full scale (4.8e-7 measured
// on full-scale noise).
constexpr double RoundTripBound = 1e-6;

TEST(ZodTransform, RoundTripGivesTheInputBack64SamplesLate)
{
    const std::vector<float> x = SeededNoise(20 * ZodTransformStep, 7);
    const std::vector<float> y = ZodTransformRoundTrip(x);
    // The first 64 samples are silence up to the same rounding (about 1e-10 here).
    std::printf("[ rounding ] full-scale noise: largest round-trip error %.3g\n", DelayedError(x, y));
    EXPECT_LT(DelayedError(x, y), RoundTripBound);
}

// Signals at the edges of a step and in the crossfade: each comes back exactly, 64 samples late.
struct TEdgeCase {
    const char* Name;
    int Position;   // impulse position, or -1 for a constant signal
    float Value;
};

class ZodTransformEdges : public testing::TestWithParam<TEdgeCase> {};

TEST_P(ZodTransformEdges, ComeBackExactlyAndDelayed)
{
    const TEdgeCase& c = GetParam();
    std::vector<float> x(size_t(6 * ZodTransformStep), c.Position < 0 ? c.Value : 0.0f);
    if (c.Position >= 0)
        x[size_t(c.Position)] = c.Value;
    const std::vector<float> y = ZodTransformRoundTrip(x);
    EXPECT_LT(DelayedError(x, y), RoundTripBound);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZodTransformEdges,
    testing::Values(TEdgeCase{"Silence", -1, 0.0f}, TEdgeCase{"FullScaleDC", -1, 1.0f},
                    TEdgeCase{"NegativeDC", -1, -0.5f}, TEdgeCase{"ImpulseAtFirstSample", 0, 1.0f},
                    TEdgeCase{"ImpulseAtStepStart", 2 * ZodTransformStep, 1.0f},
                    TEdgeCase{"ImpulseAtStepEnd", 2 * ZodTransformStep - 1, -1.0f},
                    // Decoded samples 0..31 of a step fade between two blocks: input 64 before them.
                    TEdgeCase{"ImpulseAtCrossfadeStart", 3 * ZodTransformStep - ZodTransformDelay, 1.0f},
                    TEdgeCase{"ImpulseInCrossfade", 3 * ZodTransformStep - ZodTransformDelay + 16, 1.0f},
                    TEdgeCase{"ImpulseAtCrossfadeEnd", 3 * ZodTransformStep - ZodTransformDelay + 31, 1.0f},
                    TEdgeCase{"ImpulseBehindCrossfade", 3 * ZodTransformStep - ZodTransformDelay + 32, 1.0f},
                    // Within the last 96 samples of a step: the next block's history.
                    TEdgeCase{"ImpulseInNextHistory", 3 * ZodTransformStep - 96, 1.0f}),
    [](const auto& info) { return std::string(info.param.Name); });

// A step whose block is lost fades the previous block out over its first 32 samples: what the
// crossfade takes from each block shows when the two differ.
TEST(ZodTransform, CrossfadeRampsFromThePreviousBlock)
{
    const std::vector<float> x(4 * ZodTransformStep, 0.5f);
    int step = 0;
    const std::vector<float> y = ZodTransformRoundTrip(x, [&](std::span<float, Block> aSpectrum) {
        if (step++ == 2)
            std::fill(aSpectrum.begin(), aSpectrum.end(), 0.0f);
    });
    for (int i = 0; i < ZodTransformStep; ++i) {
        const double w = i < 32 ? (1 - std::cos(std::numbers::pi * i / 32)) / 2 : 1.0;
        ASSERT_NEAR(y[size_t(2 * ZodTransformStep + i)], 0.5 * (1 - w), RoundTripBound) << i;
    }
    // The next block takes over again where the lost one would have faded in.
    for (int i = 0; i < 32; ++i) {
        const double w = (1 - std::cos(std::numbers::pi * i / 32)) / 2;
        ASSERT_NEAR(y[size_t(3 * ZodTransformStep + i)], 0.5 * w, RoundTripBound) << i;
    }
}

TEST(ZodTransform, CoefficientsAreTheScaledWindowedCosineTransform)
{
    // Two steps of noise, so that the block holds 96 samples of history.
    const std::vector<float> x = SeededNoise(2 * ZodTransformStep, 3);
    TZodTransform t(0);
    ASSERT_TRUE(t.ForwardTransform(x));
    ASSERT_TRUE(t.ForwardTransform(std::span(x).subspan(ZodTransformStep)));
    std::vector<double> block(Block);
    for (int j = 0; j < Block; ++j) {
        const int n = ZodTransformStep + j - 96;   // element j of the second step's block
        const int edge = std::min(j, Block - 1 - j);
        const double w = edge < 32 ? (1 - std::cos(std::numbers::pi * edge / 32)) / 2 : 1.0;
        block[size_t(j)] = x[size_t(n)] * 5.0 / 1024.0 * w;
    }
    double worst = 0;
    for (int k = 0; k < Block; ++k) {
        double sum = 0;
        for (int n = 0; n < Block; ++n)
            sum += block[size_t(n)] * std::cos(std::numbers::pi * k * (n + 0.5) / Block);
        worst = std::max(worst, std::fabs(sum - t.Coefficients()[size_t(k)]));
    }
    EXPECT_LT(worst, 1e-5);
}

TEST(ZodTransform, StereoChannelsKeepToTheirOwnSamples)
{
    const std::vector<float> left = SeededNoise(8 * ZodTransformStep, 11),
                             right = Sine(8 * ZodTransformStep, 440, 44100, 0.7);
    std::vector<float> frames(2 * left.size()), out(frames.size(), 0.0f);
    for (size_t i = 0; i < left.size(); ++i) {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    TZodTransform l(0), r(1);
    l.SetInterleaved(true);
    r.SetInterleaved(true);
    for (size_t s = 0; s < left.size(); s += ZodTransformStep) {
        const size_t at = 2 * s;
        ASSERT_TRUE(l.ForwardTransform(std::span(frames).subspan(at)));
        ASSERT_TRUE(l.InverseTransform(std::span(out).subspan(at)));
        ASSERT_TRUE(r.ForwardTransform(std::span(frames).subspan(at)));
        ASSERT_TRUE(r.InverseTransform(std::span(out).subspan(at)));
    }
    std::vector<float> outLeft(left.size()), outRight(right.size());
    for (size_t i = 0; i < left.size(); ++i) {
        outLeft[i] = out[2 * i];
        outRight[i] = out[2 * i + 1];
    }
    EXPECT_LT(DelayedError(left, outLeft), RoundTripBound);
    EXPECT_LT(DelayedError(right, outRight), RoundTripBound);
}

TEST(ZodTransform, ShortSpansAreRefusedUntouched)
{
    TZodTransform t(1);
    t.SetInterleaved(true);
    std::vector<float> shortInput(2 * ZodTransformStep - 1, 1.0f);
    EXPECT_FALSE(t.ForwardTransform(shortInput));
    EXPECT_TRUE(std::all_of(t.Coefficients().begin(), t.Coefficients().end(), [](float v) { return v == 0; }));
    std::vector<float> shortOutput(2 * ZodTransformStep - 1, 3.0f);
    EXPECT_FALSE(t.InverseTransform(shortOutput));
    EXPECT_TRUE(std::all_of(shortOutput.begin(), shortOutput.end(), [](float v) { return v == 3.0f; }));
    t.SetInterleaved(false);
    EXPECT_TRUE(t.ForwardTransform(std::span(shortInput).first(ZodTransformStep)));
}

TEST(ZodTransform, ResetForgetsEarlierAudio)
{
    TZodTransform t(0);
    const std::vector<float> loud(3 * ZodTransformStep, 0.9f);
    std::vector<float> out(3 * ZodTransformStep);
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(t.ForwardTransform(std::span(loud).subspan(size_t(s * ZodTransformStep))));
        ASSERT_TRUE(t.InverseTransform(std::span(out).subspan(size_t(s * ZodTransformStep))));
    }
    t.Reset();
    const std::vector<float> x = SeededNoise(2 * ZodTransformStep, 5);
    std::vector<float> y(x.size());
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(t.ForwardTransform(std::span(x).subspan(size_t(s * ZodTransformStep))));
        ASSERT_TRUE(t.InverseTransform(std::span(y).subspan(size_t(s * ZodTransformStep))));
    }
    EXPECT_LT(DelayedError(x, y), RoundTripBound);
}

// The format's scale puts a full-scale sine at up to 5 on the coefficient scale (4.6 for 1 kHz
// at 44.1 kHz), where the band coder limits magnitudes to 1.0: louder tones than about -13 dBFS
// are clipped in the spectrum, and the clipping, not the quantiser, then sets the SNR.
struct TCeilingCase {
    const char* Name;
    double Dbfs;
    bool BelowCeiling;   // the largest coefficient stays within 1.0
    double MinSnrDb;     // through the transform and the sub-bands at resolution 6
    double MaxSnrDb;
};

class ZodTransformCeiling : public testing::TestWithParam<TCeilingCase> {};

TEST_P(ZodTransformCeiling, OfA1kHzTone)
{
    const TCeilingCase& c = GetParam();
    const std::vector<float> x = Sine(12 * ZodTransformStep, 1000, 44100, std::pow(10.0, c.Dbfs / 20));
    float peak = 0;
    std::array<TZodSubBand, TZodSubBand::Bands> bands;
    const std::vector<float> y = ZodTransformRoundTrip(x, [&](std::span<float, Block> aSpectrum) {
        for (const float v : aSpectrum)
            peak = std::max(peak, std::fabs(v));
        for (int b = 0; b < TZodSubBand::Bands; ++b) {
            bands[size_t(b)].SetCoefficients(
                aSpectrum.subspan(size_t(b * TZodSubBand::Size)).first<TZodSubBand::Size>());
            bands[size_t(b)].Analyse();
            bands[size_t(b)].Reconstruct();
        }
    });
    // From the third step on, past the start-up.
    const std::span<const float> ref =
        std::span(x).subspan(2 * ZodTransformStep - ZodTransformDelay, 9 * ZodTransformStep);
    const std::span<const float> got = std::span(y).subspan(2 * ZodTransformStep, 9 * ZodTransformStep);
    const double snr = SnrDb(ref, got);
    std::printf("[ ceiling  ] %5.1f dBFS: largest coefficient %.3f (ceiling 1.0, %+.1f dB), SNR %.1f dB\n", c.Dbfs,
                double(peak), 20 * std::log10(double(peak)), snr);
    EXPECT_EQ(peak <= 1.0f, c.BelowCeiling);
    EXPECT_GE(snr, c.MinSnrDb);
    EXPECT_LE(snr, c.MaxSnrDb);
}

INSTANTIATE_TEST_SUITE_P(Table, ZodTransformCeiling,
                         // Measured: peaks 0.46, 1.46, 2.31, 4.61 and SNR 31.5, 17.0, 9.0, 4.0 dB.
                         testing::Values(TCeilingCase{"Minus20dBFS", -20, true, 29, 40},
                                         TCeilingCase{"Minus10dBFS", -10, false, 14, 20},
                                         TCeilingCase{"Minus6dBFS", -6, false, 6, 12},
                                         TCeilingCase{"ZeroDBFS", 0, false, 1, 7}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
