#include "effects/deesser/DeEsser.h"

#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr int DeEsserRate = 44100;

struct TDeEsserRun {
    std::vector<float> Left, Right;
};

TDeEsserRun RunDeEsser(TDeEsserStereo& aEngine, const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    TDeEsserRun out;
    for (size_t i = 0; i < aLeft.size(); ++i) {
        TStereoSample f{aLeft[i], aRight[i]};
        aEngine.ProcessFrame(f);
        out.Left.push_back(f.Left);
        out.Right.push_back(f.Right);
    }
    return out;
}

// The greatest difference of Out from In delayed by Delay, over the frames where both exist.
double WorstDelayedDifference(const std::vector<float>& aIn, const std::vector<float>& aOut, int aDelay)
{
    double worst = 0;
    for (size_t n = size_t(aDelay); n < aOut.size(); ++n)
        worst = std::max(worst, double(std::fabs(aOut[n] - aIn[n - size_t(aDelay)])));
    return worst;
}

double RmsOf(const std::vector<float>& aX, size_t aFrom, size_t aTo)
{
    double sum = 0;
    for (size_t i = aFrom; i < aTo; ++i)
        sum += double(aX[i]) * aX[i];
    return std::sqrt(sum / double(aTo - aFrom));
}

// The delay at each rate, the same on the dry, the low and the compressed path: Bypass puts out
// the input that much later exactly, and depth 0 puts it out again through the split filters.
struct DelayCase {
    const char* Name;
    int Rate;
    int FftSize;
    int Delay;
};
class DeEsserDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(DeEsserDelay, BypassAndDepthZeroGiveTheDelayedInput)
{
    const DelayCase& c = GetParam();
    const std::vector<float> left = SeededNoise(3 * c.Rate / 2, 5, 0.8f), right = SeededNoise(3 * c.Rate / 2, 6, 0.5f);
    TDeEsserStereo bypass;
    bypass.SetFrequency(c.Rate);
    bypass.SetBypass(true);
    bypass.Reset();
    EXPECT_EQ(bypass.Left().Detector().SampleDelay(), c.FftSize);
    ASSERT_EQ(bypass.SampleDelay(), c.Delay);
    const TDeEsserRun dry = RunDeEsser(bypass, left, right);
    EXPECT_EQ(WorstDelayedDifference(left, dry.Left, c.Delay), 0.0);
    EXPECT_EQ(WorstDelayedDifference(right, dry.Right, c.Delay), 0.0);

    TDeEsserStereo flat;
    flat.SetFrequency(c.Rate);
    flat.SetDepth(0);
    flat.Reset();
    const TDeEsserRun split = RunDeEsser(flat, left, right);
    // -80 dB of full scale: the two split filters add back to the input up to float rounding.
    EXPECT_LT(WorstDelayedDifference(left, split.Left, c.Delay), 1e-4);
    EXPECT_LT(WorstDelayedDifference(right, split.Right, c.Delay), 1e-4);
    EXPECT_GT(WorstDelayedDifference(left, split.Left, c.Delay - 1), 0.01) << "one frame off shows";
}

INSTANTIATE_TEST_SUITE_P(Table, DeEsserDelay,
                         testing::Values(DelayCase{"At44100", 44100, 512, 447 + 63 + 87},
                                         DelayCase{"At48000", 48000, 512, 447 + 63 + 95},
                                         DelayCase{"At96000", 96000, 1024, 959 + 63 + 191},
                                         // Below 24 kHz the upper bands lie past the last bin.
                                         DelayCase{"At22050", 22050, 256, 191 + 63 + 43},
                                         DelayCase{"At16000", 16000, 256, 191 + 63 + 31}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The split: -6 dB at the cut for both bands, the low band falling by 6 x order dB per octave
// above it, and the two adding up to the input.
TEST(DeEsserSplit, BandsCrossAtTheCutAndFallWithTheSlope)
{
    for (const float order : {1.0f, 1.5f, 2.0f}) {
        const std::array<float, DeEsserSplitPoints> low = DeEsserLowMagnitudes(DeEsserRate, 5512, order);
        TFaltung lowFilter(low, DeEsserSplitPoints, false);
        const auto gainOf = [&](double aHz) {
            lowFilter.Reset();
            return ToneGainDb([&](double x) { return lowFilter.Process(float(x)); }, aHz, DeEsserRate, 256, 4096);
        };
        EXPECT_NEAR(gainOf(5512.5), -6.0, 0.3) << order;
        EXPECT_NEAR(gainOf(11025), -6 - 6 * order, 1.0) << order;
        EXPECT_NEAR(gainOf(200), 0.0, 0.2) << order;
        for (size_t i = 0; i < low.size(); ++i)
            EXPECT_TRUE(low[i] > 0 && low[i] < 1) << order << " point " << i;
    }
}

// The detector's debug signal: with automatic gain the peak it follows is the scale (p = 1), and
// with the automatic trigger the mean is taken off (m = 0); noise after silence detects fully at
// once. Without automatic gain the fixed gain scales the band peaks, here by 0 dB.
TEST(DeEsserDetect, ScalesByTheFollowedPeakOrTheFixedGain)
{
    for (const bool autoGain : {true, false}) {
        TDeEsserDetect detector;
        detector.SetGain(0);
        detector.SetAutoGain(autoGain);
        struct TReport {
            float Signal, Mean, Peak;
        };
        std::vector<TReport> reports;
        std::vector<float> told;
        detector.OnDebugSignal = [&](float s, float m, float p) { reports.push_back({s, m, p}); };
        detector.OnSignal = [&](float s) { told.push_back(s); };
        std::vector<float> x(DeEsserRate / 2, 0.0f);
        const std::vector<float> noise = SeededNoise(DeEsserRate, 12, 0.9f);
        x.insert(x.end(), noise.begin(), noise.end());
        for (const float v : x)
            detector.Process(v);
        ASSERT_EQ(reports.size(), x.size() / 512);
        const size_t onset = DeEsserRate / 2 / 512 + 1;
        for (size_t k = 0; k < reports.size(); ++k) {
            SCOPED_TRACE(testing::Message() << autoGain << " block " << k);
            EXPECT_EQ(reports[k].Peak, 1.0f);
            EXPECT_EQ(reports[k].Mean, 0.0f);
            EXPECT_EQ(reports[k].Signal, told[k]);
            if (k < onset - 1) {
                EXPECT_EQ(reports[k].Signal, 0.0f) << "silence";
            }
        }
        if (autoGain) {
            EXPECT_EQ(reports[onset].Signal, 1.0f);
        } else {
            // The band peaks of full-band noise stand well below full scale.
            EXPECT_GT(reports[onset + 10].Signal, 0.001f);
            EXPECT_LT(reports[onset + 10].Signal, 0.5f);
        }
    }
}

// The compressor lowers a full-scale band by its depth, quieter levels proportionally less and
// levels below -90 dB not at all.
TEST(DeEsserCompressor, LowersEachLevelByItsShareOfTheDepth)
{
    struct TCase {
        double LevelDb, ExpectedDb;
    };
    const TCase cases[] = {{0, -15}, {-30, -30 - 10}, {-60, -60 - 5}, {-100, -100}};
    for (const TCase& c : cases) {
        TDeEsserCompressor compressor;
        compressor.SetDepth(15);
        const auto x = float(std::pow(10.0, c.LevelDb / 20));
        float y = 0;
        for (int i = 0; i < 44100; ++i)
            y = compressor.Process(x);
        EXPECT_NEAR(compressor.CurrentDepth(), 15, 1e-3);
        EXPECT_NEAR(20 * std::log10(y), c.ExpectedDb, 0.01) << c.LevelDb;
    }
}

// Mono: the left de-esser's result goes to both sides; the right one never runs.
TEST(DeEsserStereo, MonoCarriesTheLeftResultOnBothSides)
{
    TDeEsserStereo engine;
    engine.SetStereo(false);
    engine.Reset();
    const std::vector<float> left = SeededNoise(20000, 9, 0.7f), right(20000, 0.9f);
    const TDeEsserRun out = RunDeEsser(engine, left, right);
    EXPECT_EQ(out.Left, out.Right);
    EXPECT_GT(engine.GetDetectSignal(0), 0.0f);
    EXPECT_EQ(engine.GetDetectSignal(1), 0.0f);
    EXPECT_GT(RmsOf(out.Left, 1000, 20000), 0.1);
}

// The block loop cuts its blocks where an analysis sets a new depth and where the filters run
// out of room; wherever the blocks end, the result is the frame-by-frame one, sample for sample.
TEST(DeEsserStereo, BlocksOfAnyLengthGiveTheFramesResult)
{
    const std::vector<float> left = SeededNoise(30000, 21, 0.8f), right = SeededNoise(30000, 22, 0.3f);
    TDeEsserStereo byFrame;
    byFrame.Reset();
    const TDeEsserRun expected = RunDeEsser(byFrame, left, right);
    ASSERT_GT(byFrame.GetDetectSignal(0), 0.0f) << "the noise is detected, so the depth moves";
    for (const size_t length : {1u, 7u, 255u, 256u, 257u, 1000u, 4096u}) {
        TDeEsserStereo engine;
        engine.Reset();
        std::vector<TStereoSample> frames = StereoFrames(left, right);
        ProcessInBlocks(frames, length, [&engine](std::span<TStereoSample> aBlock) { engine.ProcessBlock(aBlock); });
        size_t differing = 0;
        for (size_t i = 0; i < frames.size(); ++i)
            differing += frames[i].Left != expected.Left[i] || frames[i].Right != expected.Right[i];
        EXPECT_EQ(differing, 0u) << "blocks of " << length;
    }
}

// The two channels of a stereo de-esser run side by side; each still gets what a de-esser of its
// own makes of it, bit for bit, also after the right one rested while the left ran on: out of
// step with the left's analyses (700 frames), or back in step with them (1024, two FFT sizes).
TEST(DeEsserStereo, EachChannelIsItsOwnDeEsserAfterARest)
{
    const std::vector<float> left = SeededNoise(40000, 31, 0.8f), right = SeededNoise(40000, 32, 0.2f);
    constexpr size_t restFrom = 12000;
    for (const size_t rest : {size_t(0), size_t(700), size_t(1024)}) {
        SCOPED_TRACE(testing::Message() << "rest of " << rest);
        const size_t restTo = restFrom + rest;
        TDeEsserStereo engine;
        engine.Reset();
        std::vector<TStereoSample> frames = StereoFrames(left, right);
        const auto run = [&](size_t aFrom, size_t aTo, bool aStereo) {
            engine.SetStereo(aStereo);
            ProcessInBlocks(std::span(frames).subspan(aFrom, aTo - aFrom), 1000,
                            [&engine](std::span<TStereoSample> aBlock) { engine.ProcessBlock(aBlock); });
        };
        run(0, restFrom, true);
        run(restFrom, restTo, false);
        run(restTo, frames.size(), true);

        TDeEsser aloneLeft, aloneRight;
        aloneLeft.Reset();
        aloneRight.Reset();
        std::vector<float> expectedLeft = left, expectedRight(right.begin(), right.begin() + restFrom);
        expectedRight.insert(expectedRight.end(), right.begin() + ptrdiff_t(restTo), right.end());
        aloneLeft.ProcessBlock(expectedLeft);
        aloneRight.ProcessBlock(expectedRight);
        ASSERT_GT(aloneRight.DetectSignal(), 0.0f) << "the right channel's depth moves too";

        size_t differing = 0;
        for (size_t i = 0, r = 0; i < frames.size(); ++i) {
            differing += frames[i].Left != expectedLeft[i];
            if (i < restFrom || i >= restTo)
                differing += frames[i].Right != expectedRight[r++];
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(engine.GetDetectSignal(1), aloneRight.DetectSignal());
    }
}

// The sibilant bursts of sox, band noise of 6 to 9 kHz, over a 200 Hz tone: the bursts come out
// lowered by up to the depth, the tone keeps its level within 0.1 dB, and Inverse puts out the
// part taken away. ffmpeg's de-esser on the same file is reported beside.
TEST(DeEsserStereo, SibilantBurstsAreLoweredAndTheToneKept)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg");
    const TTempDir dir;
    const std::string burst = dir.File("s.wav");
    TToolResult r = RunTool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point", burst, "synth",
                                    "0.2", "whitenoise", "sinc", "6000-9000"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    r = RunTool("sox", {burst, "-t", "f32", "-"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<float> noise(r.Out.size() / sizeof(float));
    std::memcpy(noise.data(), r.Out.data(), noise.size() * sizeof(float));
    ASSERT_EQ(noise.size(), 8820u);

    // Two seconds of the tone at -12 dB, a burst at -6 dB from 0.5 s and from 1.3 s.
    constexpr size_t frames = 88200, first = 22050, second = 57330;
    std::vector<float> x = Sine(frames, 200, DeEsserRate, 0.25);
    for (const size_t at : {first, second})
        for (size_t i = 0; i < noise.size(); ++i)
            x[at + i] += 0.5f * noise[i];

    TDeEsserStereo engine;
    engine.Reset();
    const int d = engine.SampleDelay();
    const TDeEsserRun out = RunDeEsser(engine, x, x);
    TDeEsserStereo inverseEngine;
    inverseEngine.SetInverse(true);
    inverseEngine.Reset();
    const TDeEsserRun removed = RunDeEsser(inverseEngine, x, x);

    // What is not the tone, in the second burst (the detector has learnt the first).
    const auto burstLevel = [&](const std::vector<float>& aY, int aDelay) {
        return FitSine(std::span(aY).subspan(second + size_t(aDelay), noise.size()), 200, DeEsserRate).ResidualRms;
    };
    const double before = burstLevel(x, 0);
    const double loweredDb = 20 * std::log10(burstLevel(out.Left, d) / before);
    EXPECT_LT(loweredDb, -3.0);
    EXPECT_GT(loweredDb, -15.5) << "no more than the depth";

    // The tone alone, away from the bursts: its fitted level before and after.
    const auto toneDb = [&](const std::vector<float>& aY, size_t aFrom) {
        return 20 * std::log10(FitSine(std::span(aY).subspan(aFrom, 8820), 200, DeEsserRate).Amplitude);
    };
    EXPECT_NEAR(toneDb(out.Left, 44100 + size_t(d)), toneDb(x, 44100), 0.1);

    // The removed part is the result minus the delayed input.
    double worst = 0;
    for (size_t n = size_t(d); n < frames; ++n)
        worst = std::max(worst, double(std::fabs(removed.Left[n] - (out.Left[n] - x[n - size_t(d)]))));
    EXPECT_LT(worst, 1e-6);
    const double removedTone = RmsOf(removed.Left, 44100 + size_t(d), 44100 + size_t(d) + 8820);
    EXPECT_LT(20 * std::log10(removedTone + 1e-12), -60) << "no energy above the cut, nothing removed";

    const std::string in = dir.File("bursts.wav"), theirs = dir.File("ffmpeg.f32");
    std::vector<TStereoSample> frames2;
    for (const float v : x)
        frames2.push_back({v, v});
    ASSERT_TRUE(WriteStereoFloatWav(in, DeEsserRate, frames2));
    r = RunTool("ffmpeg", {"-v", "error", "-y", "-i", in, "-af", "deesser", "-f", "f32le", "-ac", "1", theirs});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string bytes = ReadFileBytes(theirs);
    std::vector<float> peer(bytes.size() / sizeof(float));
    std::memcpy(peer.data(), bytes.data(), peer.size() * sizeof(float));
    ASSERT_GE(peer.size(), frames);
    const double peerDb = 20 * std::log10(burstLevel(peer, 0) / before);
    RecordProperty("OursBurstDb", std::to_string(loweredDb));
    RecordProperty("FfmpegBurstDb", std::to_string(peerDb));
    std::printf("5-9 kHz bursts: ours %.2f dB, ffmpeg deesser %.2f dB\n", loweredDb, peerDb);
}

}   // namespace
