/*
 * Tests a streaming sample rate converter with noise, sines and ramps, going up, going down and at
 * equal rates. Small helpers build a converter, pair two channels into frames and convert them in
 * one call. A plain reference conversion, which borrows the converter's own filters, gives the
 * expected samples for runs cut into random blocks. Other tests judge the result by itself: frame
 * counts, signal-to-noise ratio, suppression of tones that would fold back, and behaviour at
 * extreme rates and cutoffs. Filter and history carry over between calls, so each run to be
 * compared starts with a freshly built converter.
 */
#include "dsp/WavResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/Signals.h"

namespace {

// Init comes last, after all the settings it has to work from. By default the converter is stereo,
// with the anti-alias filter on and its corner unscaled.
TWavResample ResampleMake(int aFrom, int to, bool aStereo = true, bool aAntiAlias = true, double aCutoff = 1.0)
{
    TWavResample r;
    r.SetFromFrequency(aFrom);
    r.SetToFrequency(to);
    r.SetStereo(aStereo);
    r.SetAntiAlias(aAntiAlias);
    r.SetCutoffFactor(aCutoff);
    r.Init();
    return r;
}

std::vector<TStereoSample> ResampleFrames(const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    std::vector<TStereoSample> f(aLeft.size());
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = {aLeft[i], aRight[i]};
    return f;
}

// Converts everything in one call. The room of 32 frames per input frame is ample for the steepest
// rise passed in here, 8000 to 48000, which needs 6; the returned count then trims the vector to
// what was written.
std::vector<TStereoSample> Convert(TWavResample& r, const std::vector<TStereoSample>& in)
{
    std::vector<TStereoSample> out(in.size() * 32 + 1);
    out.resize(size_t(r.Process(in, out)));
    return out;
}

std::vector<float> Channel(const std::vector<TStereoSample>& f, bool aRight)
{
    std::vector<float> x;
    for (const TStereoSample& s : f)
        x.push_back(aRight ? s.Right : s.Left);
    return x;
}

TEST(TWavResample, EqualRatesCopyExactly)
{
    TWavResample stereo = ResampleMake(44100, 44100);
    const auto in = ResampleFrames(SeededNoise(1000, 1), SeededNoise(1000, 2));
    const auto out = Convert(stereo, in);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i].Left, in[i].Left);
        ASSERT_EQ(out[i].Right, in[i].Right);
    }
    // The two input channels carry different noise, so equal outputs cannot come from simply
    // passing both through.
    TWavResample mono = ResampleMake(44100, 44100, false);
    for (const TStereoSample& s : Convert(mono, in))
        ASSERT_EQ(s.Right, s.Left);
}

// Feeds noise one frame per call and returns how many frames each call gave.
std::vector<int64_t> CountsPerFrame(int aFrom, int to, size_t aFrames)
{
    TWavResample r = ResampleMake(aFrom, to);
    const auto in = ResampleFrames(SeededNoise(int64_t(aFrames), 3), SeededNoise(int64_t(aFrames), 4));
    std::vector<TStereoSample> out(32);
    std::vector<int64_t> counts;
    for (size_t i = 0; i < in.size(); ++i)
        counts.push_back(r.Process(std::span(in).subspan(i, 1), out));
    return counts;
}

TEST(TWavResample, DoublingGivesTwoFramesPerFrame)
{
    // The history starts as silence, so even the first frame brings its two.
    EXPECT_EQ(CountsPerFrame(22050, 44100, 200), std::vector<int64_t>(200, 2));
}

TEST(TWavResample, FortyEightToFortyFourGivesAtMostOneFrameAnd147Per160)
{
    // 44100 / 48000 is 147 / 160, so 1600 frames should give 1470; the starting phase may shift
    // the total by one.
    const std::vector<int64_t> counts = CountsPerFrame(48000, 44100, 1600);
    EXPECT_TRUE(std::ranges::all_of(counts, [](int64_t n) { return n == 0 || n == 1; }));
    EXPECT_NEAR(double(std::accumulate(counts.begin(), counts.end(), int64_t(0))), 1470.0, 1.0);
}

struct RateCase {
    const char* Name;
    int From, To;
};
class ResampleRates : public testing::TestWithParam<RateCase> {};

TEST_P(ResampleRates, MonoConversionWritesLeftIntoBoth)
{
    const RateCase& c = GetParam();
    TWavResample r = ResampleMake(c.From, c.To, false);
    // In mono the second channel gets no filter, so callers have to expect null here.
    EXPECT_EQ(r.Filter(1), nullptr);
    const auto out = Convert(r, ResampleFrames(SeededNoise(500, 7), SeededNoise(500, 8)));
    ASSERT_FALSE(out.empty());
    for (const TStereoSample& s : out)
        ASSERT_EQ(s.Right, s.Left);
}

// A 1 kHz sine comes out as a 1 kHz sine at the new rate.
TEST_P(ResampleRates, SineStaysCleanAtTheNewRate)
{
    const RateCase& c = GetParam();
    TWavResample r = ResampleMake(c.From, c.To);
    // One second of input, which is why the number of output frames should match the new rate.
    const std::vector<float> sine = Sine(c.From, 1000, c.From, 0.5);
    const auto out = Convert(r, ResampleFrames(sine, sine));
    EXPECT_NEAR(double(out.size()), double(c.To), 2.0);
    // The first 2000 frames are left out so that the start from silence and the settling of the
    // filter do not count as noise.
    const std::vector<float> left = Channel(out, false), steady(left.begin() + 2000, left.end());
    EXPECT_GT(SineSnrDb(steady, 1000, c.To), 85.0);   // the six-point natural spline gives about 88 dB here
    const TSineFit fit = FitSine(steady, 1000, c.To);
    EXPECT_NEAR(20 * std::log10(fit.Amplitude / 0.5), 0.0, 1.0);   // within the filter's 1 dB ripple
    EXPECT_LT(MaxAbsDiff(Channel(out, true), left), 4e-7);         // the channels differ by their dither only
}

INSTANTIATE_TEST_SUITE_P(Table, ResampleRates,
                         testing::Values(RateCase{"Up44100To48000", 44100, 48000},
                                         RateCase{"Down48000To44100", 48000, 44100},
                                         RateCase{"Up22050To44100", 22050, 44100},
                                         RateCase{"Down44100To8000", 44100, 8000}, RateCase{"Same44100", 44100, 44100}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The conversion written the plain way, one spline solved and one filter sample per output sample
// and channel: the optimised unit must give the same samples to within float rounding.
std::vector<TStereoSample> ResampleReference(int aFrom, int to, bool aStereo, const std::vector<TStereoSample>& in)
{
    const int channels = aStereo ? 2 : 1;
    // This converter only lends its filters. They are copied and reset, then run here one sample
    // at a time, so the comparison covers the processing and not the filter design.
    TWavResample designs = ResampleMake(aFrom, to, aStereo);
    std::array<TIIRFilter, 2> filters;
    for (int c = 0; c < channels; ++c) {
        filters[size_t(c)] = *designs.Filter(c);
        filters[size_t(c)].Reset();
    }
    // Step is the distance between output samples in input frames: about 0.919 from 44100 to
    // 48000, about 1.088 the other way.
    const double step = double(aFrom) / to;
    const bool up = to > aFrom;
    // Each ring holds the last eight samples of a channel, and position is the slot written next.
    // Once it has moved on, it points at the oldest sample, so the six spline points read from
    // there are the oldest six and the two newest wait. The & 7 wraps the index and depends on the
    // size of eight.
    std::array<std::array<double, 8>, 2> ring{};
    int position = 0;
    double phase = up ? 0.0 : step;
    std::minstd_rand random(1);
    TWavSpline spline;
    auto interpolated = [&](int c) {
        for (int i = 0; i < 6; ++i)
            spline.Y[size_t(i)] = ring[size_t(c)][size_t((position + i) & 7)];
        spline.Prepare();
        return spline.Interpolate(phase + 3);
    };
    auto sample = [&](const TStereoSample& s, int c) { return c == 0 ? s.Left : s.Right; };
    std::vector<TStereoSample> out;
    for (const TStereoSample& frame : in) {
        std::array<float, 2> v{};
        if (up) {
            for (int c = 0; c < channels; ++c)
                ring[size_t(c)][size_t(position)] = sample(frame, c);
            position = (position + 1) & 7;
            // Gives every output sample that falls within this input frame. From 44100 to 48000
            // the first frame yields phases 0 and 0.91875, then stops at 1.8375; the next keeps
            // the fraction 0.8375 and yields one sample.
            for (phase -= std::floor(phase); phase < 1; phase += step) {
                for (int c = 0; c < channels; ++c) {
                    // The generator gives 1 to 2147483646, so this is a value from -1 to just
                    // below 1, scaled to about 1.8e-7 at most. Each channel draws its own number,
                    // Left first, so two channels with equal input differ by less than 3.6e-7.
                    const double dither = (2 * double(random() - 1) / 2147483646.0 - 1) * 1.5 / 8388608.0;
                    v[size_t(c)] = float(filters[size_t(c)].Process(interpolated(c)) + dither);
                }
                out.push_back({v[0], aStereo ? v[1] : v[0]});
            }
        } else {
            // Going down, the filter runs before the spline, because frequencies above the new
            // half rate must be gone before samples are dropped. Going up, it runs after the
            // spline, on the output. Either way it works at the higher of the two rates.
            for (int c = 0; c < channels; ++c)
                ring[size_t(c)][size_t(position)] = filters[size_t(c)].Process(sample(frame, c));
            position = (position + 1) & 7;
            phase -= 1;
            // At most one output per input frame. From 96000 to 44100 the step is about 2.177: the
            // first frame leaves the phase at 1.177 and gives nothing, the second leaves 0.177 and
            // gives a sample.
            if (phase < 1) {
                for (int c = 0; c < channels; ++c)
                    v[size_t(c)] = float(interpolated(c));
                out.push_back({v[0], aStereo ? v[1] : v[0]});
                phase += step;
            }
        }
    }
    return out;
}

// Full-scale noise in blocks of changing sizes into outputs of changing room, at the rate pairs the
// program meets, mono and stereo.
TEST(TWavResample, MatchesThePlainConversionInBlocksOfAnySize)
{
    const std::vector<TStereoSample> in = ResampleFrames(SeededNoise(6000, 21), SeededNoise(6000, 22));
    for (const RateCase c : {RateCase{"44100->48000", 44100, 48000}, RateCase{"48000->44100", 48000, 44100},
                             RateCase{"8000->192000", 8000, 192000}, RateCase{"96000->44100", 96000, 44100}})
        for (const bool stereo : {true, false}) {
            const std::vector<TStereoSample> expected = ResampleReference(c.From, c.To, stereo, in);
            TWavResample r = ResampleMake(c.From, c.To, stereo);
            std::vector<TStereoSample> got, room(1500);
            std::minstd_rand sizes(23);
            std::span<const TStereoSample> rest(in);
            // Blocks have 1 to 300 frames and the room is 1 to 1500. From 8000 to 192000 a block
            // of 300 would make 7200 frames, so the room does run out; only the frames reported as
            // used are taken off, and the rest are offered again.
            while (!rest.empty()) {
                const size_t block = std::min<size_t>(rest.size(), 1 + sizes() % 300);
                const size_t capacity = 1 + sizes() % room.size();
                int64_t used = 0;
                const int64_t n = r.Process(rest.first(block), std::span(room).first(capacity), &used);
                got.insert(got.end(), room.begin(), room.begin() + n);
                rest = rest.subspan(size_t(used));
            }
            ASSERT_EQ(got.size(), expected.size()) << c.Name << " stereo " << stereo;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_NEAR(got[i].Left, expected[i].Left, 1e-6) << c.Name << " stereo " << stereo << " at " << i;
                ASSERT_NEAR(got[i].Right, expected[i].Right, 1e-6) << c.Name << " stereo " << stereo << " at " << i;
            }
        }
}

TEST(TWavResample, DownsamplingFiltersWhatWouldFoldBack)
{
    // The new half rate is 11025 Hz, so an unfiltered 18 kHz tone would come back at 22050 - 18000
    // = 4050 Hz.
    TWavResample r = ResampleMake(48000, 22050);
    const std::vector<float> tone = Sine(48000, 18000, 48000, 0.5);   // above the new half rate
    const auto out = Convert(r, ResampleFrames(tone, tone));
    const std::vector<float> left = Channel(out, false), steady(left.begin() + 2000, left.end());
    double power = 0;
    for (float v : steady)
        power += double(v) * v;
    // 0.125 is the mean power of a sine of amplitude 0.5, so the result is the remaining level in
    // dB relative to the input tone.
    EXPECT_LT(10 * std::log10(power / double(steady.size()) / 0.125), -70.0);
}

// Without the filter a straight line stays straight: the spline reproduces it exactly.
TEST(TWavResample, WithoutAntiAliasTheSplineAloneInterpolates)
{
    for (const RateCase c : {RateCase{"up", 44100, 48000}, RateCase{"down", 48000, 44100}}) {
        TWavResample r = ResampleMake(c.From, c.To, true, false);
        EXPECT_EQ(r.Filter(0), nullptr);
        std::vector<float> ramp(400);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = 0.001f * float(i);
        const auto out = Convert(r, ResampleFrames(ramp, ramp));
        // The ramp rises 0.001 per input frame, and an output sample advances From / To input
        // frames: 0.00091875 per sample from 44100 to 48000.
        const double slope = 0.001 * double(c.From) / c.To;
        // The first outputs still draw on the silence before the ramp, where the line has a bend,
        // so they are skipped.
        for (size_t i = 12; i < out.size(); ++i)
            ASSERT_NEAR(out[i].Left - out[i - 1].Left, slope, 1e-6) << c.Name << i;
    }
}

TEST(TWavResample, NeverWritesPastTheOutputAndLosesNothing)
{
    for (const RateCase c :
         {RateCase{"up", 8000, 48000}, RateCase{"down", 48000, 44100}, RateCase{"same", 44100, 44100}}) {
        const auto in = ResampleFrames(SeededNoise(3000, 9), SeededNoise(3000, 10));
        TWavResample whole = ResampleMake(c.From, c.To), pieces = ResampleMake(c.From, c.To);
        const auto expected = Convert(whole, in);

        // Room for 7 frames at a time, with guard frames behind it that must stay untouched.
        std::vector<TStereoSample> got, room(7 + 4, TStereoSample{9.0f, 9.0f});
        std::span<const TStereoSample> rest(in);
        while (!rest.empty()) {
            int64_t used = -1;
            const int64_t n = pieces.Process(rest, std::span(room).first(7), &used);
            ASSERT_LE(n, 7);
            // A call may write without consuming or consume without writing, but doing neither
            // would keep this loop running for ever.
            ASSERT_GT(n + used, 0) << c.Name;   // progress every call
            for (size_t g = 7; g < room.size(); ++g)
                ASSERT_EQ(room[g].Left, 9.0f);
            got.insert(got.end(), room.begin(), room.begin() + n);
            rest = rest.subspan(size_t(used));
        }
        ASSERT_EQ(got.size(), expected.size()) << c.Name;
        // Equality is exact: where the calls are split must not change the phase, the filter state
        // or the order in which dither is drawn.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i].Left, expected[i].Left) << c.Name << i;
    }
}

TEST(TWavResample, UnstableOrderTwelveStepsDownToAStableEvenOrder)
{
    // A 24 to 1 reduction puts the corner very low against the input rate at which the filter
    // runs, the region where recursive filters of high order lose their stability to rounding.
    TWavResample r = ResampleMake(192000, 8000);
    ASSERT_NE(r.Filter(0), nullptr);
    const int order = r.Filter(0)->Order();
    EXPECT_LT(order, 12);
    EXPECT_GE(order, 2);
    EXPECT_EQ(order % 2, 0);
    // Both channels need the same order, or their delay and response would differ.
    EXPECT_EQ(r.Filter(1)->Order(), order);
}

// A speed factor can push the corner past half the rate; it is held just below it.
TEST(TWavResample, CutoffFactorBeyondHalfTheRateStaysFinite)
{
    for (const RateCase c : {RateCase{"up", 44100, 48000}, RateCase{"down", 48000, 44100}}) {
        TWavResample r = ResampleMake(c.From, c.To, true, true, 3.0);
        ASSERT_NE(r.Filter(0), nullptr);
        const auto out = Convert(r, ResampleFrames(SeededNoise(4000, 11, 0.5f), SeededNoise(4000, 12, 0.5f)));
        ASSERT_FALSE(out.empty());
        // A diverging recursive filter would show up as infinities or NaN.
        for (const TStereoSample& s : out)
            ASSERT_TRUE(std::isfinite(s.Left) && std::isfinite(s.Right)) << c.Name;
    }
}

TEST(TWavResample, RatesBelowOneHertzDoNotHang)
{
    // Taken literally, a source rate of 0 makes a step of 0: the phase would stay below 1 and a
    // single input frame would give output without end.
    TWavResample r = ResampleMake(0, 44100);
    const auto in = ResampleFrames(SeededNoise(10, 13), SeededNoise(10, 14));
    std::vector<TStereoSample> out(1000);
    EXPECT_LE(r.Process(in, out), 1000);
    TWavResample down = ResampleMake(44100, -5);
    // Going down, an input frame gives one output at most, hence the bound of 10 for ten frames.
    EXPECT_LE(down.Process(in, out), 10);
}

TEST(TWavResample, ProcessMonoFollowsChannelZero)
{
    TWavResample frames = ResampleMake(44100, 48000), mono = ResampleMake(44100, 48000);
    const std::vector<float> x = SeededNoise(1000, 15);
    const auto framesOut = Convert(frames, ResampleFrames(x, x));
    // Two output samples per input sample are enough room for a ratio of about 1.09.
    std::vector<float> monoOut(x.size() * 2);
    monoOut.resize(size_t(mono.ProcessMono(x, monoOut)));
    ASSERT_EQ(monoOut.size(), framesOut.size());
    // The tolerance is wider than the gap two different dither values can make, about 3.6e-7, so
    // the two paths need not draw the same ones.
    for (size_t i = 0; i < monoOut.size(); ++i)
        ASSERT_NEAR(monoOut[i], framesOut[i].Left, 1e-6);
}

}   // namespace
