#include "filterengines/gap/ArvFilterGapEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int FilterGapEngineRate = 44100;
constexpr int64_t FilterGapEngineFrames = FilterGapEngineRate;
constexpr int64_t Fade = 88;   // 2 ms

struct TDropout {
    int64_t Start, Length;
};

std::vector<float> WithDropouts(const std::vector<float>& aClean, std::initializer_list<TDropout> aDropouts)
{
    std::vector<float> x = aClean;
    for (const TDropout& d : aDropouts)
        std::fill(x.begin() + d.Start, x.begin() + d.Start + d.Length, 0.0f);
    return x;
}

double SnrDbOver(const std::vector<float>& aClean, const std::vector<float>& aX, int64_t aFrom, int64_t aCount)
{
    return SnrDb(std::span(aClean).subspan(size_t(aFrom), size_t(aCount)),
                 std::span(aX).subspan(size_t(aFrom), size_t(aCount)));
}

TTaskResult RunGapFilter(TFFTNoiseTestDocument& aDoc, TFrameRange aRange, TProgressSink& aSink,
                         TChannelChoice aChannels = {true, {true, true}})
{
    TGapFilterEngine engine;
    engine.SetSampleRate(FilterGapEngineRate);
    TFilterRun run(aDoc.Store(), aRange, aChannels, aSink);
    return engine.Run(run);
}

struct BridgeCase {
    const char* Name;
    double Hz;
    int64_t GapStart, GapLength;
    double MinSnrDb;   // over the bridge and its fades
};

class GapBridge : public testing::TestWithParam<BridgeCase> {};

// A drop-out to digital silence in a steady tone is bridged from the tone on both sides, with
// a small error, and nothing away from the bridge changes.
TEST_P(GapBridge, BridgesADropoutInAToneWithASmallError)
{
    const BridgeCase& c = GetParam();
    const std::vector<float> clean = Sine(FilterGapEngineFrames, c.Hz, FilterGapEngineRate, 0.5);
    const std::vector<float> damaged = WithDropouts(clean, {{c.GapStart, c.GapLength}});
    TFFTNoiseTestDocument doc(damaged, clean);
    TStopAtSink sink;
    ASSERT_EQ(RunGapFilter(doc, {0, FilterGapEngineFrames - 1}, sink), TTaskOutcome::Done);

    const std::vector<float> left = doc.Channel(0);
    const int64_t from = c.GapStart - Fade, count = c.GapLength + 2 * Fade + 1;
    EXPECT_GT(SnrDbOver(clean, left, from, count), c.MinSnrDb);
    EXPECT_LT(SnrDbOver(clean, damaged, from, count), 3.0);   // it was a real drop-out
    for (int64_t i = 0; i < FilterGapEngineFrames; ++i)
        if (i < from || i >= from + count) {
            ASSERT_EQ(left[size_t(i)], damaged[size_t(i)]) << i;
        }
    EXPECT_EQ(doc.Channel(1), clean);   // an intact channel is left alone
}

INSTANTIATE_TEST_SUITE_P(Table, GapBridge,
                         testing::Values(BridgeCase{"WholePeriod441Hz", 441, 20000, 882, 40},
                                         BridgeCase{"Tone1kHz", 1000, 20000, 882, 30},
                                         BridgeCase{"Tone440Hz", 440, 15000, 882, 20},
                                         BridgeCase{"LongSilence200ms", 441, 10000, 8820, 40},
                                         BridgeCase{"Short5ms", 1000, 30000, 220, 30}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two drop-outs 3 ms apart: too little signal between them for the backward search, so the
// first is bridged from before alone; the second then finds the bridged first one as its past.
TEST(GapFilter, BridgesGapsThatFollowEachOtherWithTheForwardContinuation)
{
    const std::vector<float> clean = Sine(FilterGapEngineFrames, 441, FilterGapEngineRate, 0.5);
    const std::vector<float> damaged = WithDropouts(clean, {{20000, 441}, {20441 + 132, 441}});
    TFFTNoiseTestDocument doc(damaged);
    TStopAtSink sink;
    ASSERT_EQ(RunGapFilter(doc, {0, FilterGapEngineFrames - 1}, sink), TTaskOutcome::Done);
    EXPECT_GT(SnrDbOver(clean, doc.Channel(0), 20000 - Fade, 1200), 30);
}

struct LeftAloneCase {
    const char* Name;
    int64_t GapStart, GapLength;
    TFrameRange Range;
};

class GapLeftAlone : public testing::TestWithParam<LeftAloneCase> {};

// Gaps the filter cannot bridge within its range stay as they are, and nothing outside the
// range is ever written.
TEST_P(GapLeftAlone, LeavesTheDocumentUnchanged)
{
    const LeftAloneCase& c = GetParam();
    const std::vector<float> damaged =
        WithDropouts(Sine(FilterGapEngineFrames, 441, FilterGapEngineRate, 0.5), {{c.GapStart, c.GapLength}});
    TFFTNoiseTestDocument doc(damaged);
    TStopAtSink sink;
    ASSERT_EQ(RunGapFilter(doc, c.Range, sink), TTaskOutcome::Done);
    EXPECT_EQ(doc.Channel(0), damaged);
}

INSTANTIATE_TEST_SUITE_P(Table, GapLeftAlone,
                         testing::Values(
                             // Less than 50 ms + 2 ms of sound before it.
                             LeftAloneCase{"TooCloseToTheStart", 2000, 882, {0, FilterGapEngineFrames - 1}},
                             // Still flat at the end of the range.
                             LeftAloneCase{"OpenAtTheRangeEnd", 20000, 882, {0, 20500}},
                             // The fade after the gap would reach past the range's end.
                             LeftAloneCase{"FadeOutPastTheRange", 20000, 882, {0, 20882 + 40}},
                             // The fade before the gap would begin before the range.
                             LeftAloneCase{"FadeInBeforeTheRange", 20000, 882, {19950, FilterGapEngineFrames - 1}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A cancel during the scan ends the run as cancelled: the bridges made so far stay, the rest of
// the range is untouched.
TEST(GapFilter, ACancelledRunIsReportedAsCancelledAndKeepsEarlierBridges)
{
    const std::vector<float> clean = Sine(FilterGapEngineFrames, 441, FilterGapEngineRate, 0.5);
    const std::vector<float> damaged = WithDropouts(clean, {{10000, 441}, {35000, 441}});
    TFFTNoiseTestDocument doc(damaged);
    TStopAtSink sink(25000);
    EXPECT_EQ(RunGapFilter(doc, {0, FilterGapEngineFrames - 1}, sink), TTaskOutcome::Cancelled);
    const std::vector<float> left = doc.Channel(0);
    EXPECT_GT(SnrDbOver(clean, left, 10000 - Fade, 441 + 2 * Fade), 30);
    EXPECT_TRUE(std::equal(left.begin() + 20000, left.end(), damaged.begin() + 20000));
}

TEST(GapFilter, WindowAndLengthsFollowTheRate)
{
    const TGapFilterEngine::TLengths l = TGapFilterEngine::Lengths(FilterGapEngineRate, {-70, 30});
    EXPECT_EQ(l.Window, 132);   // 3 ms
    EXPECT_EQ(l.Fade, 88);
    EXPECT_EQ(l.CorrWin, 220);
    EXPECT_EQ(l.MaxGap, 2205);
    // A single value is always flat: the smallest window holds two.
    EXPECT_EQ(TGapFilterEngine::Lengths(8000, {-70, 1}).Window, 2);
}

// The smallest gap width at a low rate still finds and bridges a drop-out.
TEST(GapFilter, SmallestWidthAtALowRateBridges)
{
    constexpr int rate = 11025;
    const std::vector<float> clean = Sine(rate, 441, rate, 0.5);
    const std::vector<float> damaged = WithDropouts(clean, {{5000, 220}});
    TFFTNoiseTestDocument doc(damaged);
    TStopAtSink sink;
    TGapFilterEngine engine;
    engine.SetSampleRate(rate);
    engine.SetSettings({-70, 1});
    TFilterRun run(doc.Store(), {0, rate - 1}, {true, {true, true}}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    EXPECT_GE(engine.BridgedGaps(), 1);
    EXPECT_GT(SnrDbOver(clean, doc.Channel(0), 5000 - 22, 220 + 44), 20);
}

// A range that ends soon after a gap: the period after the gap is still searched over the whole
// signal the scan examined, reading past the range, so a low tone's period is found.
TEST(GapFilter, PeriodAfterTheGapIsFoundThoughTheRangeEndsSoonAfter)
{
    const std::vector<float> clean = Sine(FilterGapEngineFrames, 100, FilterGapEngineRate, 0.5);
    const std::vector<float> damaged = WithDropouts(clean, {{20000, 441}});
    TFFTNoiseTestDocument doc(damaged, clean);
    TStopAtSink sink;
    const int64_t end = 20441 + Fade + 2 * 220 + 20;   // just room for the backward search to run
    ASSERT_EQ(RunGapFilter(doc, {0, end}, sink), TTaskOutcome::Done);
    EXPECT_GT(SnrDbOver(clean, doc.Channel(0), 20000 - Fade, 441 + 2 * Fade), 30);
}

TEST(GapFilterSettings, StoredValuesAreKeptWithinTheControls)
{
    TTempDir dir;
    TCacheIniFile ini(dir.File("settings.ini"));
    EXPECT_EQ(ReadGapFilterSettings(ini, "GapFilter"), (TGapFilterSettings{-70, 30}));
    ini.WriteString("GapFilter", "DetectLimit", "-20");
    ini.WriteString("GapFilter", "MinGapWidth", "0");
    EXPECT_EQ(ReadGapFilterSettings(ini, "GapFilter"), (TGapFilterSettings{-40, 1}));
}

}   // namespace
