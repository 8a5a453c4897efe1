/*
 * Drives the stereo denoising engine frame by frame and checks what comes out against what went
 * in. Output lags input by GetDelaySize() frames, so the comparisons pair y[i] with x[i - d]. An
 * engine keeps state from frame to frame, which is why each test builds its own and feeds it one
 * continuous signal. The signals are synthetic and seeded, so the level, settling and
 * signal-to-noise checks see the same samples on every run.
 */
#include "filterengines/fftdnr/FFTDNRFilter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Both channels of X through the engine, one frame at a time; the right channel is X reversed
// in sign, so the channels are told apart.
std::vector<TStereoSample> Through(TFFTDNRFilter& aEngine, const std::vector<float>& aX)
{
    std::vector<TStereoSample> y;
    y.reserve(aX.size());
    for (const float x : aX)
        y.push_back(aEngine.ProcessFrame({x, -x}));
    return y;
}

// No bounds check: aFrom + aCount must not exceed aY.size().
std::vector<float> Left(const std::vector<TStereoSample>& aY, size_t aFrom, size_t aCount)
{
    std::vector<float> x(aCount);
    for (size_t i = 0; i < aCount; ++i)
        x[i] = aY[aFrom + i].Left;
    return x;
}

double RmsDb(const std::vector<float>& aX)
{
    double sum = 0;
    for (const float v : aX)
        sum += double(v) * v;
    // The sum holds squares, hence the factor 10 and not 20. The tiny addend keeps the logarithm
    // finite: all zeros give -300 dB. An empty vector would divide zero by zero.
    return 10 * std::log10(sum / double(aX.size()) + 1e-30);
}

struct RateCase {
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* Name;
    int Rate, N, BandLo, BandHi;
};
class FFTDNRByRate : public testing::TestWithParam<RateCase> {};

}   // namespace

TEST_P(FFTDNRByRate, ChoosesBlockSizeBandAndLatency)
{
    const RateCase& c = GetParam();
    TFFTDNRFilter engine;
    engine.SetFrequency(c.Rate);
    EXPECT_EQ(engine.Size(), c.N);
    EXPECT_EQ(engine.GetDelaySize(), 2 * c.N);
    EXPECT_EQ(engine.BandLo(), c.BandLo);
    EXPECT_EQ(engine.BandHi(), c.BandHi);
    // Whatever the rate, noise and a tone pass without blowing up the band-pass followers.
    engine.Reset();
    std::vector<float> x = SeededNoise(4 * engine.GetDelaySize(), 3, 0.1f);
    for (const TStereoSample& f : Through(engine, x))
        ASSERT_TRUE(std::isfinite(f.Left) && std::fabs(f.Left) < 2) << c.Name;
}

// The block size grows with the rate so that a bin, Rate / (2 * N), stays between 7.8 Hz (8,000
// Hz) and 15.6 Hz (16,000 Hz); at 44,100 Hz it is 10.77 Hz.
INSTANTIATE_TEST_SUITE_P(Table, FFTDNRByRate,
                         testing::Values(RateCase{"Rate8000", 8000, 512, 2, 5}, RateCase{"Rate16000", 16000, 512, 2, 5},
                                         RateCase{"Rate22050", 22050, 1024, 3, 11},
                                         RateCase{"Rate44100", 44100, 2048, 4, 12},
                                         RateCase{"Rate48000", 48000, 2048, 4, 12},
                                         RateCase{"Rate96000", 96000, 4096, 4, 12},
                                         RateCase{"Rate192000", 192000, 8192, 4, 12}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FFTDNRFilter, BypassDelaysTheInputByExactlyTwoBlocks)
{
    TFFTDNRFilter engine;
    engine.ByPass = true;
    engine.Reset();
    const std::vector<float> x = SeededNoise(20000, 5, 0.5f);
    const std::vector<TStereoSample> y = Through(engine, x);
    const size_t d = size_t(engine.GetDelaySize());
    for (size_t i = 0; i < d; ++i)
        ASSERT_EQ(y[i].Left, 0.0f) << i;
    // Exact equality, not a tolerance: bypassed samples must come out bit for bit, so a rounding
    // detour through the transform would fail here.
    for (size_t i = d; i < x.size(); ++i) {
        ASSERT_EQ(y[i].Left, x[i - d]) << i;
        ASSERT_EQ(y[i].Right, -x[i - d]) << i;
    }
    // The followers ran meanwhile.
    EXPECT_FALSE(engine.Settling());
}

TEST(FFTDNRFilter, ExtractionGivesTheDelayedInputMinusTheResult)
{
    std::vector<float> x = SeededNoise(6 * 44100, 6, 0.05f);
    const std::vector<float> tone = Sine(int64_t(x.size()), 440, 44100, 0.3);
    // Noise alone for three seconds, then noise and tone, so the identity is checked on both kinds
    // of material.
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        x[i] += tone[i];
    TFFTDNRFilter reduce, extract;
    extract.ExtractNoise = true;
    reduce.Reset();
    extract.Reset();
    const std::vector<TStereoSample> r = Through(reduce, x), e = Through(extract, x);
    const size_t d = size_t(reduce.GetDelaySize());
    double removed = 0;
    for (size_t i = d; i < x.size(); ++i) {
        ASSERT_NEAR(e[i].Left, x[i - d] - r[i].Left, 1e-6) << i;
        removed += std::fabs(e[i].Left);
    }
    // Without this the loop would also pass for engines that remove nothing, with r equal to the
    // delayed input and e all zeros.
    EXPECT_GT(removed, 0);
}

TEST(FFTDNRFilter, DigitalSilenceNeverEndsSettling)
{
    TFFTDNRFilter engine;
    engine.Reset();
    // Read after Reset and before the first frame, since the check below is that ten seconds of
    // zeros leave this value untouched.
    const float resetFloor = engine.GetNoiseFloorDB(0);
    const std::vector<TStereoSample> y = Through(engine, std::vector<float>(10 * 44100, 0.0f));
    EXPECT_TRUE(engine.Settling());
    EXPECT_EQ(engine.GetNoiseFloorDB(0), resetFloor);
    EXPECT_EQ(engine.GetNoiseFloorDB(2), 0.0f);
    // Nothing but the faint floor the noise minimum leaves in every bin comes out.
    for (const TStereoSample& f : y)
        ASSERT_LT(std::fabs(f.Left), 1e-4f);
}

TEST(FFTDNRFilter, LowpassCurveAndLowCut)
{
    TFFTDNRFilter engine;   // 44,100 Hz: 2,048 bins of 10.77 Hz
    // Above half the sample rate (22,050 Hz), so no bin may be attenuated.
    engine.SetLowpassFrequency(30000);
    for (int i = 0; i < engine.Size(); ++i)
        ASSERT_EQ(engine.LowpassCurve(i), 1.0f) << i;

    engine.SetLowpassFrequency(10000);
    // The cutoff as a fractional bin: 928.8. The slope runs from 2% below it to 2% above, c = 911
    // to b = 947, falling linearly in dB from 0 to -96. The middle bin 929 is 18 of 36 steps down,
    // so -48 dB is expected there.
    const double x = 10000.0 / 22050 * 2048;
    const int c = int(std::lrint(x / 1.02)), b = int(std::lrint(x * 1.02));
    EXPECT_EQ(engine.LowpassCurve(c), 1.0f);
    EXPECT_NEAR(20 * std::log10(engine.LowpassCurve((b + c) / 2)), -96.0 * ((b + c) / 2 - c) / (b - c), 0.01);
    // Bin b itself is left unchecked; its neighbours pin the edge, with b - 1 still about -93 dB
    // and b + 1 exactly zero.
    EXPECT_GT(engine.LowpassCurve(b - 1), 0.0f);
    EXPECT_EQ(engine.LowpassCurve(b + 1), 0.0f);
    EXPECT_EQ(engine.LowpassCurve(engine.Size() - 1), 0.0f);

    // The bass: nothing subtracted at bin 0, part of it up to 500 Hz, all of it above.
    EXPECT_EQ(engine.LowCut(0), 0.0f);
    // Bin 20 lies at about 215 Hz, inside the partial stretch; bin 47, at about 506 Hz, is the
    // first one past 500 Hz.
    EXPECT_GT(engine.LowCut(20), 0.0f);
    EXPECT_LT(engine.LowCut(20), 1.0f);
    EXPECT_FLOAT_EQ(engine.LowCut(47), 1.0f);
    EXPECT_FLOAT_EQ(engine.LowCut(1000), 1.0f);
}

// Hiss alone for three seconds, then a tone over the same hiss: the pause is cleaned deeply,
// the tone keeps its level.
TEST(FFTDNRFilter, LowersBroadbandNoiseAndKeepsATone)
{
    constexpr int Rate = 44100;
    const int64_t frames = 8 * Rate, toneFrom = 3 * Rate;
    std::vector<float> x = SeededNoise(frames, 7, 0.02f);
    const std::vector<float> tone = Sine(frames, 1000, Rate, 0.3);
    for (int64_t i = toneFrom; i < frames; ++i)
        x[size_t(i)] += tone[size_t(i)];
    TFFTDNRFilter engine;
    engine.Reset();
    const std::vector<TStereoSample> y = Through(engine, x);
    const size_t d = size_t(engine.GetDelaySize());

    // The third second of hiss, ended 4,096 frames before the tone sets in, so that blocks already
    // containing the tone stay out of the measurement.
    const std::vector<float> pauseIn(x.begin() + Rate * 2, x.begin() + Rate * 3 - 4096);
    const std::vector<float> pauseOut = Left(y, Rate * 2 + d, pauseIn.size());
    EXPECT_LT(RmsDb(pauseOut), RmsDb(pauseIn) - 10);

    // Starts two seconds after the onset, leaving the engine time to adapt. Its end, 7 s plus the
    // delay, still lies within the eight seconds of output.
    const std::vector<float> toneOut = Left(y, size_t(5 * Rate) + d, size_t(2 * Rate));
    const TSineFit fit = FitSine(toneOut, 1000, Rate);
    // Within 1 dB means a fitted amplitude between about 0.267 and 0.337.
    EXPECT_NEAR(20 * std::log10(fit.Amplitude / 0.3), 0.0, 1.0);
    // And the noise under the tone is lowered too.
    const std::vector<float> toneIn(x.begin() + 5 * Rate, x.begin() + 7 * Rate);
    EXPECT_GT(SineSnrDb(toneOut, 1000, Rate), SineSnrDb(toneIn, 1000, Rate) + 3);
}
