/*
 * Measures pitch transposers by feeding them whole generated signals and looking at the frequency
 * and level of what comes out. A test sets rate and ratio, calls Reset, runs the samples through,
 * skips the reported delay and hands a settled stretch to the peak finder, whose result is judged
 * in cents. Where the command line tools are installed, the same tone also goes through sox or
 * rubberband as a WAV file, and the two peaks are compared. The remaining tests cover the limits
 * on ratio and rate, the exact delay at ratio one, and the choice of transposer from settings.
 */
#include "effects/transposer/WavTranspose.h"
#include "effects/transposer/WavTransposeDiracLE.h"

#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int TransposeRate = 44100;

// Every sample through the transposer; the output is as long as the input.
std::vector<float> Transposed(TWavTransposerBase& aTransposer, const std::vector<float>& aIn)
{
    std::vector<float> out;
    out.reserve(aIn.size());
    for (const float x : aIn)
        out.push_back(aTransposer.ProcessSample(x));
    return out;
}

// In through the kit's transposer at this quality and ratio; empty when it cannot start.
std::vector<float> KitTransposed(TWavTransposerQuality aQuality, double aRatio, const std::vector<float>& aIn)
{
    // Quality, rate and ratio go in before Reset, because a ratio or rate set later stays out of
    // force until the next one. The failure check is an EXPECT since an ASSERT cannot return from
    // a function with a result; callers catch the empty vector by comparing sizes.
    TWavTransposerDiracLE t;
    t.SetQuality(aQuality);
    t.SetFrequency(TransposeRate);
    t.SetRatio(aRatio);
    t.Reset();
    EXPECT_EQ(t.Failure(), "");
    return t.Failure().empty() ? Transposed(t, aIn) : std::vector<float>{};
}

// The strongest frequency of X within half a percent (nine cents) of Expected: a scan in quarter bins, then a parabola
// through the best three.
double PeakFrequency(std::span<const float> aX, double aExpected)
{
    // A bin is the rate over the length, so two seconds give steps of 0.125 Hz and half a second
    // gives 0.5 Hz.
    const double step = TransposeRate / double(aX.size()) / 4;
    // Magnitudes are not negative, so the first probe replaces -1.
    double best = aExpected, bestMag = -1;
    for (double f = aExpected * 0.995; f <= aExpected * 1.005; f += step)
        if (const double m = HannMagnitude(aX, f, TransposeRate); m > bestMag)
            best = f, bestMag = m;
    // The neighbours are measured afresh, since at an edge of the scan one of them lies outside
    // it.
    const double a = HannMagnitude(aX, best - step, TransposeRate), c = HannMagnitude(aX, best + step, TransposeRate);
    // Negative when the middle value stands above the mean of its neighbours, so that the parabola
    // has a top. With a = 8, best 10 and c = 9 it is -3, and the peak moves by 0.5 * (8 - 9) / -3,
    // a sixth of a step towards c. Otherwise the best probe is returned as it is.
    const double denom = a - 2 * bestMag + c;
    return denom < 0 ? best + step * 0.5 * (a - c) / denom : best;
}

// Positive when the frequency lies above the expected one; 1200 make an octave, and a ratio of
// 1.005 is about 8.6.
double Cents(double aFrequency, double aExpected) { return 1200 * std::log2(aFrequency / aExpected); }

// Ten times the logarithm of the mean square equals twenty times that of the RMS. A sine of
// amplitude 0.5 has a mean square of 0.125, about -9 dB. Silence gives minus infinity, and an
// empty span divides zero by zero.
double RmsDb(std::span<const float> aX)
{
    double sum = 0;
    for (const float v : aX)
        sum += double(v) * v;
    return 10 * std::log10(sum / double(aX.size()));
}

// The pitch of a transposed sine measured on a settled stretch of two seconds.
struct TShiftMeasure {
    // Signed distance of the measured peak from the expected pitch.
    double Cents = 0;
    // Output level less input level, so 0 means unchanged loudness.
    double LevelDb = 0;
};
TShiftMeasure MeasureShift(std::span<const float> aOut, int64_t aFrom, double aExpected, double aInputDb)
{
    // The caller must leave at least 88200 samples after aFrom, as subspan does not check its
    // bounds.
    const auto part = aOut.subspan(size_t(aFrom), 2 * TransposeRate);
    return {Cents(PeakFrequency(part, aExpected), aExpected), RmsDb(part) - aInputDb};
}

// Our peak within 5 cents of the peer's.
void ExpectPeerPeak(double aOurs, double aTheirs)
{
    EXPECT_LT(std::abs(Cents(aOurs, aTheirs)), 5.0) << aOurs << " " << aTheirs;
}

// Mono float samples of a sound file, through sox.
std::vector<float> SoxMonoSamples(const TTempDir& aDir, const std::string& aFile)
{
    // The name is fixed, so another call with the same directory overwrites the samples of the one
    // before.
    const std::string raw = aDir.File("samples.f32");
    const auto r = RunTool("sox", {aFile, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", raw});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const std::string bytes = ReadFileBytes(raw);
    // Whole floats only: a remainder of fewer than four bytes would be dropped.
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    return x;
}

std::string WriteSineWav(const TTempDir& aDir, const std::vector<float>& aX)
{
    // Both channels carry the same value, so mixing the tool's output down to mono later does not
    // mix different signals.
    std::vector<TStereoSample> frames;
    for (const float v : aX)
        frames.push_back({v, v});
    const std::string file = aDir.File("in.wav");
    EXPECT_TRUE(WriteStereoFloatWav(file, TransposeRate, frames));
    return file;
}

TEST(WavTransposer, RatioIsLimitedAndSetsTheSegment)
{
    struct TCase {
        double Set, Ratio;
        int Segment;
    };
    // Ratios are held to 0.5 to 2: 3.0 becomes 2.0 and 0.25 becomes 0.5. Ratio 1 has a longer
    // segment of its own.
    const TCase cases[] = {{3.0, 2.0, 8820}, {0.25, 0.5, 8820}, {2.0, 2.0, 8820}, {0.5, 0.5, 8820}, {1.0, 1.0, 50164}};
    for (const auto& c : cases) {
        TWavTransposer t;
        t.SetFrequency(TransposeRate);
        // Starting from 1.5 makes the next call a real change in each row, also in the one that
        // sets 1.0.
        t.SetRatio(1.5);
        t.SetRatio(c.Set);
        EXPECT_EQ(t.Ratio(), c.Ratio) << c.Set;
        EXPECT_EQ(t.SegmentLength(), c.Segment) << c.Set;
        // Two segments and three samples: 17643 for a segment of 8820, which is 0.4 s at this
        // rate.
        EXPECT_EQ(t.GetSampleDelay(), 2 * c.Segment + 3) << c.Set;
    }
    TWavTransposer refused;
    refused.SetFrequency(0);
    EXPECT_EQ(refused.Frequency(), 1);
    // Infinity belongs with the refused values; it is not cut down to 2.0 as the finite 3.0 is.
    for (const double bad :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        refused.SetRatio(bad);
        EXPECT_EQ(refused.Ratio(), 1.0) << bad;
    }
}

TEST(WavTransposer, RatioOneIsThePlainDelay)
{
    TWavTransposerStereo t;
    t.SetFrequency(TransposeRate);
    t.SetStereo(true);
    t.SetRatio(1.0);
    t.Reset();
    // Read after the ratio is set, because the segment and with it the delay depend on the ratio.
    const int delay = t.GetSampleDelay();
    // Different seeds make swapped or mixed channels show up, and the extra 5000 frames are the
    // ones compared with real input after the leading zeros.
    const auto left = SeededNoise(delay + 5000, 1), right = SeededNoise(delay + 5000, 2);
    for (size_t n = 0; n < left.size(); ++n) {
        TStereoSample out{};
        t.ProcessFrame({left[n], right[n]}, out);
        const float wantLeft = n >= size_t(delay) ? left[n - size_t(delay)] : 0.0f;
        const float wantRight = n >= size_t(delay) ? right[n - size_t(delay)] : 0.0f;
        ASSERT_EQ(out.Left, wantLeft) << n;
        ASSERT_EQ(out.Right, wantRight) << n;
    }
    // A mono companion gives the left result on both sides.
    t.SetStereo(false);
    TStereoSample out{};
    // The inputs differ on purpose; only the equality of the two outputs is checked, not their
    // value.
    t.ProcessFrame({0.25f, -0.5f}, out);
    EXPECT_EQ(out.Left, out.Right);
}

// The heads read a third of a segment apart; where that spacing holds whole periods of the tone,
// they add in phase and the output is the tone at r times its pitch, at 1.5 times its level (the
// sum of the windows). Elsewhere they add with shifted phases, and the level and the peak wander.
TEST(WavTransposer, SinesMoveByTheRatioWhereTheHeadsAgree)
{
    for (const double target : {220.0, 1000.0, 5000.0})
        for (const double r : {0.5, 0.75, 1.5, 2.0}) {
            TWavTransposer t;
            t.SetFrequency(TransposeRate);
            t.SetRatio(r);
            t.Reset();
            const double headSpacing = t.SegmentLength() * std::abs(r - 1) / 3;   // samples
            // Moves the target to the nearest frequency with a whole number of periods in the
            // spacing. For 220 Hz at r = 2 the spacing is 2940 samples, which hold 14.67 periods;
            // rounded to 15 that gives 225 Hz. The lower limit of one period keeps f from becoming
            // zero.
            const double f =
                std::max(1.0, std::round(target * headSpacing / TransposeRate)) * TransposeRate / headSpacing;
            const auto in = ::Sine(5 * TransposeRate / 2 + t.GetSampleDelay(), f, TransposeRate, 0.5);
            const auto out = Transposed(t, in);
            ASSERT_EQ(out.size(), in.size());
            // Measuring starts a quarter of a second after the delay; the two seconds then end a
            // quarter of a second before the output does.
            const auto m = MeasureShift(out, t.GetSampleDelay() + TransposeRate / 4, r * f, RmsDb(in));
            EXPECT_LT(std::abs(m.Cents), 5.0) << f << " Hz at " << r;
            EXPECT_NEAR(m.LevelDb, 20 * std::log10(1.5), 0.5) << f << " Hz at " << r;
        }
}

TEST(WavTransposer, PeaksNearWhereSoxPitchPeaks)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const auto in = ::Sine(3 * TransposeRate, 1000, TransposeRate, 0.5);
    const std::string file = WriteSineWav(dir, in);
    // This 1000 Hz tone is not fitted to the head spacing, so the peak may wander from r * 1000.
    // It is therefore compared with the peak sox gives, and the level is not checked.
    for (const double r : {0.75, 1.5}) {
        TWavTransposer t;
        t.SetFrequency(TransposeRate);
        t.SetRatio(r);
        t.Reset();
        const auto ours = Transposed(t, in);
        const std::string shifted = dir.File("sox.wav");
        // sox takes the shift in cents: 1.5 becomes about 702 and 0.75 about -498.
        const auto run = RunTool("sox", {file, shifted, "pitch", std::to_string(1200 * std::log2(r))});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const auto theirs = SoxMonoSamples(dir, shifted);
        // Guards the subspan below, which needs the first 44100 samples.
        ASSERT_GT(theirs.size(), size_t(2 * TransposeRate));
        const double ourPeak =
            PeakFrequency(std::span(ours).subspan(size_t(t.GetSampleDelay()), TransposeRate / 2), r * 1000);
        const double theirPeak =
            PeakFrequency(std::span(theirs).subspan(TransposeRate / 2, TransposeRate / 2), r * 1000);
        SCOPED_TRACE(r);
        ExpectPeerPeak(ourPeak, theirPeak);
    }
}

TEST(WavTransposerDiracLE, EachQualityGivesZerosThenTheShiftedSine)
{
    ARV_SKIP_UNLESS_TOOLS("rubberband", "sox");
    const TTempDir dir;
    const double r = 1.5;
    const auto in = ::Sine(TransposeRate * 3, 1000, TransposeRate, 0.5);
    const std::string file = WriteSineWav(dir, in);
    const std::string shifted = dir.File("rubberband.wav");
    const auto run = RunTool("rubberband", {"--realtime", "-f", "1.5", file, shifted});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto theirs = SoxMonoSamples(dir, shifted);
    ASSERT_GT(theirs.size(), size_t(2 * TransposeRate));
    const auto theirPart = std::span(theirs).subspan(TransposeRate, TransposeRate / 2);
    const double theirPeak = PeakFrequency(theirPart, 1500);
    for (const auto q : {TWavTransposerQuality::wtqPreview, TWavTransposerQuality::wtqGood,
                         TWavTransposerQuality::wtqBetter, TWavTransposerQuality::wtqBest}) {
        // Delay extra zeros push the whole tone out of the transposer, so out[Delay + n] belongs
        // to in[n].
        std::vector<float> padded = in;
        padded.resize(in.size() + TWavTransposerDiracLE::Delay);
        const auto out = KitTransposed(q, r, padded);
        ASSERT_EQ(out.size(), padded.size());
        for (int n = 0; n < TWavTransposerDiracLE::Delay; ++n)
            ASSERT_EQ(out[size_t(n)], 0.0f) << n;
        // With the delay skipped, this is the same half second, one second in, that was taken from
        // the peer's output.
        const auto ours = std::span(out).subspan(TWavTransposerDiracLE::Delay + TransposeRate, TransposeRate / 2);
        const double ourPeak = PeakFrequency(ours, 1500);
        // Five cents at 1500 Hz are about 4.3 Hz. The pitch is held to the true value here and to
        // the peer's below.
        EXPECT_LT(std::abs(Cents(ourPeak, 1500)), 5.0) << int(q);
        SCOPED_TRACE(int(q));
        ExpectPeerPeak(ourPeak, theirPeak);
        EXPECT_NEAR(RmsDb(ours), RmsDb(theirPart), 0.5) << int(q);
    }
}

// Name also becomes the suffix of the test's name, so it must consist of letters, digits and
// underscores and differ from case to case.
struct KitPitchCase {
    const char* Name;
    double Ratio;
};

// Found by googletest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const KitPitchCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class KitPitch : public testing::TestWithParam<KitPitchCase> {};

// Steady tones, a low one and a middle one together, come out at the ratio times their pitch
// within 5 cents at the quality playback uses live and at the default one: the pitch bars from
// -12 to +12 semitones, a shift of a few cents, and the ratios that hold the pitch at speeds from
// 0.5 to 2 (one over the speed).
TEST_P(KitPitch, PreviewAndGoodKeepSteadyTonesWithinFiveCents)
{
    const double r = GetParam().Ratio;
    const double low = 55, middle = 1000;
    // Each tone has amplitude 0.25, so their sum stays within 0.5.
    const std::vector<float> lowTone = ::Sine(3 * TransposeRate, low, TransposeRate, 0.25);
    std::vector<float> in = ::Sine(3 * TransposeRate, middle, TransposeRate, 0.25);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += lowTone[i];
    in.resize(in.size() + TWavTransposerDiracLE::Delay);
    for (const auto q : {TWavTransposerQuality::wtqPreview, TWavTransposerQuality::wtqGood}) {
        const std::vector<float> out = KitTransposed(q, r, in);
        ASSERT_EQ(out.size(), in.size());
        const auto settled =
            std::span(out).subspan(TWavTransposerDiracLE::Delay + TransposeRate / 2, 2 * TransposeRate);
        // At ratio 0.5 the low tone comes out at 27.5 Hz, where the scan makes just three probes
        // 0.125 Hz apart. Five cents are only 0.08 Hz there, so the check depends on the parabola.
        for (const double tone : {low, middle})
            EXPECT_LT(std::abs(Cents(PeakFrequency(settled, r * tone), r * tone)), 5.0)
                << tone << " Hz at quality " << int(q);
    }
}

// Down12 and Up12 are at the same time the ratios for speeds 2 and 0.5, which is why those speeds
// have no rows of their own.
INSTANTIATE_TEST_SUITE_P(Table, KitPitch,
                         testing::Values(KitPitchCase{"Down12", 0.5}, KitPitchCase{"Down7", std::pow(2.0, -7.0 / 12)},
                                         KitPitchCase{"Down3", std::pow(2.0, -3.0 / 12)},
                                         KitPitchCase{"Up7Cents", std::pow(2.0, 7.0 / 1200)},
                                         KitPitchCase{"Up3", std::pow(2.0, 3.0 / 12)}, KitPitchCase{"Up12", 2.0},
                                         KitPitchCase{"HeldAtSpeed075", 1 / 0.75},
                                         KitPitchCase{"HeldAtSpeed110", 1 / 1.1},
                                         KitPitchCase{"HeldAtSpeed150", 1 / 1.5}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(WavTransposerDiracLE, RatioAndRateWaitForReset)
{
    const auto in = ::Sine(TransposeRate * 2, 440, TransposeRate, 0.5);
    TWavTransposerDiracLE plain, changed;
    for (auto* t : {&plain, &changed}) {
        t->SetFrequency(TransposeRate);
        t->SetRatio(1.25);
        t->Reset();
    }
    // Neither call is followed by a Reset, so the changed transposer must still sound like the
    // plain one at 1.25 and 44100.
    changed.SetRatio(2.0);
    changed.SetFrequency(22050);
    EXPECT_EQ(Transposed(changed, in), Transposed(plain, in));
    // Refused ratios keep the last accepted one. Ratio() reports that 2.0 although the samples
    // above were still made at 1.25.
    for (const double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        changed.SetRatio(bad);
        EXPECT_EQ(changed.Ratio(), 2.0) << bad;
    }
}

TEST(WavTransposerChoice, SettingsPickKindAndQuality)
{
    // The created object is a temporary that lives to the end of the statement, long enough for
    // the cast to look at its type.
    EXPECT_NE(dynamic_cast<TWavTransposerDiracLEStereo*>(CreateStereoTransposer(1).get()), nullptr);
    for (const int mode : {0, 2, -1})
        EXPECT_NE(dynamic_cast<TWavTransposerStereo*>(CreateStereoTransposer(mode).get()), nullptr) << mode;
    // Values outside the range, here 4 and -1, fall back to the preview quality instead of the
    // nearest one.
    const std::pair<int, TWavTransposerQuality> qualities[] = {{0, TWavTransposerQuality::wtqPreview},
                                                               {3, TWavTransposerQuality::wtqBest},
                                                               {4, TWavTransposerQuality::wtqPreview},
                                                               {-1, TWavTransposerQuality::wtqPreview}};
    for (const auto& [setting, quality] : qualities)
        EXPECT_EQ(TransposerQualityFromSetting(setting), quality) << setting;
}

}   // namespace
