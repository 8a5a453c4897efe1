/*
 * Checks how a noise profile is learned from a stereo signal and turned into the amounts to
 * subtract. Most tests build two channels in memory, hand them to a profiler through its read
 * callback, run the extraction and then compare the per-channel results with values worked out
 * from the signal. Settings and callbacks go in before the extraction, because the results are
 * read back straight after it. The tests of the noise limit and of the bin edges need no signal:
 * they call setters and read the derived values.
 */
#include "filterengines/fftnoise/FFTNoiseProfiler.h"

#include "support/Signals.h"
#include "support/TaskResultPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

// Signal lengths are written as multiples of this, so 3 * FFTNoiseProfilerRate is three seconds.
constexpr int FFTNoiseProfilerRate = 44100;

// A profiler reading a stereo signal held in memory; frames past its end read as silence.
struct TProfilerOnSignal {
    // aRight must be at least as long as aLeft, because the range and the bounds check below look
    // at the left length alone.
    TProfilerOnSignal(std::vector<float> aLeft, std::vector<float> aRight)
        : left(std::move(aLeft)), right(std::move(aRight))
    {
        p.SetFrequency(FFTNoiseProfilerRate);
        p.SetSeed(7);
        p.RangeStart = 0;
        // The range end is inclusive: 44100 frames give 0 to 44099.
        p.RangeEnd = int64_t(left.size()) - 1;
        // The callback holds this object's address, so the object must stay where it was built; a
        // copy or a move would still read from the old one.
        p.OnRead = [this](int64_t aPosition, std::span<TStereoSample> aBuffer) {
            for (size_t i = 0; i < aBuffer.size(); ++i) {
                const int64_t at = aPosition + int64_t(i);
                const bool inside = at >= 0 && at < int64_t(left.size());
                aBuffer[i] = inside ? TStereoSample{left[size_t(at)], right[size_t(at)]} : TStereoSample{0, 0};
            }
        };
    }
    TFFTNoiseProfiler p;
    std::vector<float> left, right;
};

// Noise alone for the first Quiet frames, then a loud tone over the same noise.
std::vector<float> FFTNoiseProfilerNoiseThenTone(int64_t aQuiet, int64_t aTotal, double aToneHz, uint32_t aSeed)
{
    // The noise covers the whole length, so the quiet stretch and the tone stretch differ by the
    // tone alone.
    std::vector<float> x = SeededNoise(aTotal, aSeed, 0.01f);
    const std::vector<float> tone = Sine(aTotal, aToneHz, FFTNoiseProfilerRate, 0.5);
    for (int64_t i = aQuiet; i < aTotal; ++i)
        x[size_t(i)] += tone[size_t(i)];
    return x;
}

// NaN and both infinities fail; an empty span passes.
bool AllFinite(std::span<const double> x)
{
    return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

}   // namespace

TEST(FFTNoiseProfiler, LearnsTheNoiseFromTheQuietStretchOnly)
{
    // The tone sits on bin 743 (8 kHz at N = 2048); a block with the tone in it would raise
    // the profile there a thousandfold. Blocks that only touch the start of the tone may be
    // taken, which is why a little rise is allowed.
    const int64_t total = 10 * FFTNoiseProfilerRate;
    // Each channel has its own seed, so the two profiles come from different noise.
    TProfilerOnSignal s(FFTNoiseProfilerNoiseThenTone(3 * FFTNoiseProfilerRate, total, 8000, 1),
                        FFTNoiseProfilerNoiseThenTone(3 * FFTNoiseProfilerRate, total, 8000, 2));
    s.p.Interpolate = false;
    ASSERT_EQ(s.p.ExtractProfile(), TTaskOutcome::Done);
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(s.p.CandidateCount(c), 0);
        const int toneBin = int(8000.0 / (FFTNoiseProfilerRate / 2.0) * 2048);
        double around = 0;
        // Averages the 30 bins 703 to 732. Bins 733 to 742 are left out so that leakage next to
        // the tone cannot raise the reference.
        for (int i = toneBin - 40; i < toneBin - 10; ++i)
            around += s.p.Profile(c)[size_t(i)];
        around /= 30;
        EXPECT_LT(s.p.Profile(c)[size_t(toneBin)], 3 * around) << "channel " << c;
        // Uniform noise of amplitude a has sigma a / sqrt(3); an MDCT bin's mean magnitude is
        // sigma * 2 / sqrt(pi N).
        const double expected = 0.01 / std::sqrt(3.0) * 2 / std::sqrt(std::numbers::pi * 2048);
        // The expected mean is about 1.44e-4, so roughly 1.22e-4 to 1.66e-4 passes.
        EXPECT_NEAR(s.p.ProfileMean(c), expected, 0.15 * expected) << "channel " << c;
    }
}

TEST(FFTNoiseProfiler, DigitalSilenceEndsWithTheProfileOfSilence)
{
    TProfilerOnSignal s(std::vector<float>(FFTNoiseProfilerRate, 0.0f), std::vector<float>(FFTNoiseProfilerRate, 0.0f));
    ASSERT_EQ(s.p.ExtractProfile(), TTaskOutcome::Done);
    EXPECT_EQ(s.p.Threshold(), 0.0);   // every relaxation used
    for (int c = 0; c < 2; ++c) {
        // Silent blocks still count as candidates, so the zeros below are a learned result and not
        // the lack of one.
        EXPECT_GT(s.p.CandidateCount(c), 0);
        EXPECT_EQ(s.p.ProfileMean(c), 0.0);
        EXPECT_TRUE(std::ranges::all_of(s.p.SubtractProfile(c), [](double v) { return v == 0.0; }));
    }
}

TEST(FFTNoiseProfiler, RangeShorterThanAMeasuringBlockKeepsFiniteStatistics)
{
    // Two MDCT blocks, the shortest range the filter runs on: the measuring walk, which stops
    // a block before the range end, finds no block at all.
    const int64_t frames = 2 * 2048;
    TProfilerOnSignal s(SeededNoise(frames, 3, 0.1f), SeededNoise(frames, 4, 0.1f));
    ASSERT_EQ(s.p.ExtractProfile(), TTaskOutcome::Done);
    for (int c = 0; c < 2; ++c) {
        // Noise of amplitude 0.1 gives means far below 1, so an extreme starting value left by a
        // search that met no block would show here. The finite check is needed as well, since
        // minus infinity is also below 1.
        EXPECT_TRUE(std::isfinite(s.p.MinMean(c)) && s.p.MinMean(c) < 1);
        EXPECT_TRUE(std::isfinite(s.p.MaxMean(c)) && s.p.MaxMean(c) < 1);
        EXPECT_TRUE(std::isfinite(s.p.MeanMin(c)));
        EXPECT_TRUE(AllFinite(s.p.Profile(c)));
        EXPECT_TRUE(AllFinite(s.p.SubtractProfile(c)));
        // A profile is still learned from the two blocks, although the measuring walk finds none.
        EXPECT_GT(s.p.ProfileMean(c), 0.0);
    }
}

TEST(FFTNoiseProfiler, CancelLeavesZeroProfiles)
{
    TProfilerOnSignal s(SeededNoise(5 * FFTNoiseProfilerRate, 5, 0.1f), SeededNoise(5 * FFTNoiseProfilerRate, 6, 0.1f));
    int reports = 0;
    // Cancels from inside the third report, while the extraction is running. The equality makes
    // later reports leave the profiler alone.
    s.p.OnProgress = [&](TFFTNoiseProgressKind, int, int, int, int, int) {
        if (++reports == 3)
            s.p.Cancel();
    };
    EXPECT_EQ(s.p.ExtractProfile(), TTaskOutcome::Cancelled);
    for (int c = 0; c < 2; ++c) {
        // A cancelled run must not leave a half-learned profile that a caller could go on to
        // subtract.
        EXPECT_TRUE(std::ranges::all_of(s.p.Profile(c), [](double v) { return v == 0.0; }));
        EXPECT_TRUE(std::ranges::all_of(s.p.SubtractProfile(c), [](double v) { return v == 0.0; }));
    }
}

TEST(FFTNoiseProfiler, WithoutAReaderFailsInsteadOfCancelling)
{
    TFFTNoiseProfiler p;
    const TTaskResult r = p.ExtractProfile();
    EXPECT_EQ(r, TTaskOutcome::Failed);
    EXPECT_FALSE(r.Reason().empty());
}

TEST(FFTNoiseProfiler, ProgressCoversThePhasesOfEachChannel)
{
    TProfilerOnSignal s(SeededNoise(3 * FFTNoiseProfilerRate, 8, 0.1f), SeededNoise(3 * FFTNoiseProfilerRate, 9, 0.1f));
    // A set, because the same phase and channel are reported many times over.
    std::set<std::pair<int, int>> seen;   // (phase index, channel)
    s.p.OnProgress = [&](TFFTNoiseProgressKind aKind, int aPercent, int, int aPhases, int aPhase, int aChannel) {
        EXPECT_EQ(aPhases, 4);
        EXPECT_GE(aPercent, 0);
        EXPECT_LE(aPercent, 100);
        seen.insert({aPhase, aChannel});
        // Refining runs once per channel: phase 2 for the left, phase 3 for the right.
        if (aKind == TFFTNoiseProgressKind::Refining) {
            EXPECT_EQ(aPhase, 2 + aChannel);
        }
    };
    ASSERT_EQ(s.p.ExtractProfile(), TTaskOutcome::Done);
    // The first two phases belong to no single channel and report 255 in its place.
    EXPECT_TRUE(seen.contains({0, 255}));
    EXPECT_TRUE(seen.contains({1, 255}));
    EXPECT_TRUE(seen.contains({2, 0}));
    EXPECT_TRUE(seen.contains({3, 1}));
}

TEST(FFTNoiseProfiler, NoiseLimitZeroSwitchesTheCapOff)
{
    TFFTNoiseProfiler p;
    // -20 dB is the factor 10^(-20 / 20) = 0.1.
    p.SetNoiseLimit(-20);
    EXPECT_DOUBLE_EQ(p.NoiseLimit(), 0.1);
    EXPECT_EQ(p.GetNoiseLimitDB(), -20);
    // As a level, 0 dB would be the factor 1; here it means no cap, so the factor becomes 100
    // while the dB getter still returns 0.
    p.SetNoiseLimit(0);
    EXPECT_EQ(p.NoiseLimit(), 100.0);
    EXPECT_EQ(p.GetNoiseLimitDB(), 0);
}

// Inputs first, then the four bins expected from them; frequencies are in Hz and N is the number
// of bins up to half the rate.
struct TBinCase {
    const char* Name;
    int N, Interp, Lo, Hi;
    int InterpLo, InterpHi, ProfileLo, ProfileHi;
};
class FFTNoiseProfilerBins : public testing::TestWithParam<TBinCase> {};
TEST_P(FFTNoiseProfilerBins, FollowTheFrequencies)
{
    const TBinCase& c = GetParam();
    TFFTNoiseProfiler p;
    p.SetFrequency(FFTNoiseProfilerRate);
    p.SetSize(c.N);
    p.SetInterpolationFrequency(c.Interp);
    p.SetProfileLoFrequency(c.Lo);
    p.SetProfileHiFrequency(c.Hi);
    EXPECT_EQ(p.InterpLoBin(), c.InterpLo);
    EXPECT_EQ(p.InterpHiBin(), c.InterpHi);
    EXPECT_EQ(p.ProfileLoBin(), c.ProfileLo);
    EXPECT_EQ(p.ProfileHiBin(), c.ProfileHi);
}
// A frequency f falls on bin f / 22050 * N, rounded: 5000 Hz at 2048 gives 464.4, so 464. At 1 Hz
// both interpolation edges round to 0, and the lower one moves to -1 to keep them apart. With N =
// 512, 30000 Hz would give 696.6 and is held at 511, the last bin.
INSTANTIATE_TEST_SUITE_P(Table, FFTNoiseProfilerBins,
                         testing::Values(
                             // 5000 * 0.8 / 22050 * 2048 = 371.5; * 1.2 = 557.3; 12000 -> 1114.6
                             TBinCase{"Defaults", 2048, 5000, 5000, 12000, 372, 557, 464, 1115},
                             TBinCase{"InterpolationNearZeroStaysOneBinApart", 2048, 1, 5000, 12000, -1, 0, 464, 1115},
                             TBinCase{"LowerProfileEdgeAboveTheUpper", 2048, 5000, 12000, 6000, 372, 557, 529, 557},
                             TBinCase{"UpperEdgesCappedAtTheTopBin", 512, 20000, 5000, 30000, 372, 511, 116, 511}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TSubtractCase {
    const char* Name;
    double Reduction;
    double MinNoiseDB;
    double Factor;   // subtraction over profile where no cap applies
};
class FFTNoiseProfilerSubtraction : public testing::TestWithParam<TSubtractCase> {};
TEST_P(FFTNoiseProfilerSubtraction, ScalesTheProfile)
{
    const TSubtractCase& c = GetParam();
    TProfilerOnSignal s(SeededNoise(2 * FFTNoiseProfilerRate, 11, 0.01f),
                        SeededNoise(2 * FFTNoiseProfilerRate, 12, 0.01f));
    s.p.Interpolate = false;
    s.p.Reduction = c.Reduction;
    // With the cap on, a loud bin could be clipped and its ratio would no longer equal Factor.
    s.p.SetNoiseLimit(0);
    s.p.SetMinNoise(c.MinNoiseDB);
    ASSERT_EQ(s.p.ExtractProfile(), TTaskOutcome::Done);
    const std::span<const double> profile = s.p.Profile(0), subtract = s.p.SubtractProfile(0);
    for (int i = 100; i < 1000; i += 50) {
        // The profile is the divisor in the next check, so a zero has to end the test here.
        ASSERT_GT(profile[size_t(i)], 0.0);
        EXPECT_NEAR(subtract[size_t(i)] / profile[size_t(i)], c.Factor, 1e-9) << "bin " << i;
    }
}
// In the last two cases 10 V / H is 0.5 and 2: the first leaves 1 - 0.5 = 0.5 of the profile, the
// second gives -1, which is raised to 0.
INSTANTIATE_TEST_SUITE_P(Table, FFTNoiseProfilerSubtraction,
                         testing::Values(
                             // At 50 % (and below, taken as 50 %) the subtraction is the noise profile itself.
                             TSubtractCase{"FiftyPercentSubtractsTheProfile", 50, -120, 1.0},
                             TSubtractCase{"FortyPercentWorksLikeFifty", 40, -120, 1.0},
                             // The noise (-40 dB or so) below a minimum of -10 dB: F = 0, so P * (1 - 10 V / H).
                             TSubtractCase{"FarBelowTheMinimumAtHundredPercent", 100, -10, 0.5},
                             // 1 - 10 / 5 = -1 would add the noise back: nothing is subtracted instead.
                             TSubtractCase{"NeverBelowZeroAtStrongReduction", 150, -10, 0.0}),
                         [](const auto& info) { return std::string(info.param.Name); });
