#include "filterengines/fftnoise/FFTNoiseReductionPass.h"

#include "filterengines/fftnoise/FFTNoiseProfiler.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "dsp/mdctpro2.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FFTNoiseReductionPassRate = 44100;

struct TMaskCase {
    const char* Name;
    TFFTNoiseMaskOptions Options;
    int SampleRate, N;
    int FirstZero, LastZero;   // the cleared bins; FirstZero > LastZero: none
};

TFFTNoiseMaskOptions LowPass(double aKHz)
{
    TFFTNoiseMaskOptions o;
    o.LowPass = true;
    o.LowPassKHz = aKHz;
    return o;
}
TFFTNoiseMaskOptions Rumble(double aHz)
{
    TFFTNoiseMaskOptions o;
    o.Rumble = true;
    o.RumbleHz = aHz;
    return o;
}
TFFTNoiseMaskOptions Notch(double aLo, double aHi)
{
    TFFTNoiseMaskOptions o;
    o.Notch = true;
    o.NotchLoHz = aLo;
    o.NotchHiHz = aHi;
    return o;
}
TFFTNoiseMaskOptions Extracting(TFFTNoiseMaskOptions o)
{
    o.Extract = true;
    return o;
}

class FFTNoiseMask : public testing::TestWithParam<TMaskCase> {};

}   // namespace

TEST_P(FFTNoiseMask, ClearsExactlyItsBins)
{
    const TMaskCase& c = GetParam();
    TFFTNoiseReductionPass pass;
    pass.BuildFrequencyMask(c.Options, c.SampleRate, c.N);
    const std::span<const double> mask = pass.FrequencyMask();
    ASSERT_EQ(mask.size(), size_t(TFFTNoiseReductionPass::MaxBins));
    for (int i = 0; i < TFFTNoiseReductionPass::MaxBins; ++i) {
        // Bins past the spectrum (i >= N) are never written.
        const bool cleared = i >= c.FirstZero && i <= c.LastZero;
        EXPECT_EQ(mask[size_t(i)], cleared ? 0.0 : 1.0) << "bin " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, FFTNoiseMask,
    testing::Values(
        // 47 Hz -> 4.37, 53 Hz -> 4.92: bins 4 and 5, centre 5; the upper bin moves above it.
        TMaskCase{"Notch47To53", Notch(47, 53), FFTNoiseReductionPassRate, 2048, 4, 6},
        TMaskCase{"Rumble30Hz", Rumble(30), FFTNoiseReductionPassRate, 2048, 0, 3},
        // 24 kHz: the fade would start at bin 2089, past N - 3.
        TMaskCase{"LowPassNearNyquistLeavesAll", LowPass(24), FFTNoiseReductionPassRate, 2048, 1, 0},
        TMaskCase{"LowPassOfZeroIsNone", LowPass(0), FFTNoiseReductionPassRate, 2048, 1, 0},
        TMaskCase{"ExtractionSkipsRumbleAndNotch", Extracting(Rumble(150)), FFTNoiseReductionPassRate, 2048, 1, 0},
        // At 200 Hz a 150 Hz rumble reaches past the spectrum: every bin of it is cleared, no more.
        TMaskCase{"RumblePastNyquistStopsAtTheTopBin", Rumble(150), 200, 512, 0, 511},
        // At 100 Hz a notch at 60..66 Hz lies above half the rate: it is skipped.
        TMaskCase{"NotchAboveNyquistIsSkipped", Notch(60, 66), 100, 512, 1, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FFTNoiseMask, LowPassFadesToZeroAtItsCorner)
{
    TFFTNoiseReductionPass pass;
    pass.BuildFrequencyMask(LowPass(8), FFTNoiseReductionPassRate, 2048);
    const std::span<const double> mask = pass.FrequencyMask();
    const int k15 = int(std::lrint(2048 * 8000.0 * 15 / 16 / 22050)), kc = int(std::lrint(2048 * 8000.0 / 22050));
    EXPECT_EQ(mask[size_t(k15 - 1)], 1.0);
    EXPECT_EQ(mask[size_t(k15)], 1.0);
    EXPECT_GT(mask[size_t(k15 + 1)], mask[size_t(kc - 1)]);
    EXPECT_EQ(mask[size_t(kc)], 0.0);
    EXPECT_EQ(mask[2047], 0.0);
}

namespace {

// A pass over a document with a zero subtraction profile: magnitudes go through unchanged
// unless the mask or the noise minimum touch them.
class FFTNoisePassRun : public testing::Test {
protected:
    FFTNoisePassRun()
        : doc(Sine(Length, 1000, FFTNoiseReductionPassRate, 0.5), Sine(Length, 3000, FFTNoiseReductionPassRate, 0.25))
    {
        mdct.SetSize(N);
        profiler.SetSize(N);
        profiler.SetFrequency(FFTNoiseReductionPassRate);
        profiler.SetMinNoise(-200);
        pass.BuildFrequencyMask({}, FFTNoiseReductionPassRate, N);
        original = {doc.Channel(0), doc.Channel(1)};
    }
    TTaskResult Run(TFrameRange aRange, TStopAtSink& aSink, TChannelChoice aChannels = {})
    {
        TFilterRun run(doc.Store(), aRange, aChannels, aSink);
        return pass.Run(run, mdct, profiler, options);
    }

    static constexpr int N = 1024;
    static constexpr int64_t Length = 20 * N;
    TFFTNoiseTestDocument doc;
    std::array<std::vector<float>, 2> original;
    TMDCTpro2Stereo mdct;
    TFFTNoiseProfiler profiler;
    TFFTNoiseReductionPass pass;
    TFFTNoisePassOptions options;
};

}   // namespace

TEST_F(FFTNoisePassRun, WritesOnlyTheRangeAndKeepsItsSignal)
{
    TStopAtSink sink;
    const TFrameRange range{3 * N + 100, 15 * N + 17};
    ASSERT_EQ(Run(range, sink), TTaskOutcome::Done);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> now = doc.Channel(c);
        for (int64_t i = 0; i < Length; ++i) {
            if (range.Contains(i))
                continue;
            ASSERT_EQ(now[size_t(i)], original[size_t(c)][size_t(i)]) << "frame " << i;
        }
        // Away from the range edges (where the pass starts from silence) the signal is kept.
        const int64_t from = range.Start + 2 * N, count = 6 * N;
        const std::vector<float> inside(now.begin() + from, now.begin() + from + count);
        const std::vector<float> before(original[size_t(c)].begin() + from, original[size_t(c)].begin() + from + count);
        EXPECT_GT(SnrDb(before, inside), 45.0) << "channel " << c;
    }
    EXPECT_EQ(sink.Furthest, range.End + 1);
}

TEST_F(FFTNoisePassRun, CancelledMidwayIsReportedAsCancelled)
{
    TStopAtSink sink(8 * N);
    const TFrameRange range{0, Length - 1};
    EXPECT_EQ(Run(range, sink), TTaskOutcome::Cancelled);
    // Blocks up to the cancel are written; the rest of the range is untouched.
    const std::vector<float> now = doc.Channel(0);
    EXPECT_NE(now[size_t(4 * N)], original[0][size_t(4 * N)]);
    for (int64_t i = 8 * N; i < Length; ++i)
        ASSERT_EQ(now[size_t(i)], original[0][size_t(i)]) << "frame " << i;
}

TEST_F(FFTNoisePassRun, DisabledChannelKeepsItsSamples)
{
    TStopAtSink sink;
    TChannelChoice right;
    right.Enabled = {false, true};
    ASSERT_EQ(Run({0, Length - 1}, sink, right), TTaskOutcome::Done);
    EXPECT_EQ(doc.Channel(0), original[0]);
    EXPECT_NE(doc.Channel(1), original[1]);
}

TEST_F(FFTNoisePassRun, ExtractionWritesWhatThePassRemoves)
{
    // A 2 kHz low-pass (which extraction keeps) clears the 3 kHz tone of the right channel.
    pass.BuildFrequencyMask(LowPass(2), FFTNoiseReductionPassRate, N);
    TFFTNoiseTestDocument copy(original[0], original[1]);
    TStopAtSink sink;
    ASSERT_EQ(Run({0, Length - 1}, sink), TTaskOutcome::Done);
    options.Extract = true;
    TFilterRun run(copy.Store(), {0, Length - 1}, {}, sink);
    ASSERT_EQ(pass.Run(run, mdct, profiler, options), TTaskOutcome::Done);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> kept = doc.Channel(c), removed = copy.Channel(c);
        std::vector<float> sum(kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            sum[i] = kept[i] + removed[i];
        EXPECT_LT(MaxAbsDiff(sum, original[size_t(c)]), 1e-6) << "channel " << c;
    }
    // The 3 kHz tone lies above the 2 kHz low-pass: it is what the right channel lost.
    const std::vector<float> removedRight = copy.Channel(1, 4 * N, 8 * N);
    EXPECT_NEAR(FitSine(removedRight, 3000, FFTNoiseReductionPassRate).Amplitude, 0.25, 0.01);
}
