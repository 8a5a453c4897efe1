#include "filterengines/dcoffset/ArvFilterDCOffsetEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

namespace {

constexpr int FilterDCOffsetEngineRate = 44100;

double Mean(const std::vector<float>& aX, size_t aFrom, size_t aCount)
{
    return std::accumulate(aX.begin() + long(aFrom), aX.begin() + long(aFrom + aCount), 0.0) / double(aCount);
}

class DCOffsetRemoval : public testing::TestWithParam<int> {};

// An offset of 0.1 under a 1 kHz tone that starts at its peak, so the mean starts far off:
// within five time constants the offset is gone and the tone keeps its level.
TEST_P(DCOffsetRemoval, RemovesAnOffsetWithinItsTimeConstantAndKeepsATone)
{
    TDCOffsetEngine engine;
    engine.SetSettings({GetParam()});
    const int64_t n = engine.WindowLength();
    const int64_t frames = 6 * (n + 1) + FilterDCOffsetEngineRate / 2;
    std::vector<float> x = Sine(frames, 1000, FilterDCOffsetEngineRate, 0.5, std::numbers::pi / 2);
    for (float& v : x)
        v += 0.1f;
    TFFTNoiseTestDocument doc(x);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, frames - 1}, {true, {true, true}}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);

    const std::vector<float> y = doc.Channel(0);
    const size_t settled = size_t(5 * (n + 1));
    // The mean over whole periods of the tone (44.1 frames each: 441 frames hold ten).
    EXPECT_NEAR(Mean(y, settled, 441), 0.0, 0.5 * std::exp(-5.0) + 1e-3);
    EXPECT_NEAR(Mean(y, size_t(frames) - 441, 441), 0.0, 1e-3);
    const std::vector<float> tail(y.end() - FilterDCOffsetEngineRate / 4, y.end());
    EXPECT_NEAR(FitSine(tail, 1000, FilterDCOffsetEngineRate).Amplitude, 0.5, 0.005);
    EXPECT_EQ(doc.Channel(1), y);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, DCOffsetRemoval, testing::Values(5, 10, 100));

TEST(DCOffsetEngine, AConstantSignalIsZeroFromTheFirstFrame)
{
    TFFTNoiseTestDocument doc(std::vector<float>(3000, 0.25f));
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, 2999}, {false, {true, true}}, sink);
    TDCOffsetEngine engine;
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    for (const float v : doc.Channel(0))
        ASSERT_NEAR(v, 0.0f, 1e-6f);
}

// The filter needs both channels of a stereo document: a choice with one (or none) is refused
// with a reason and the document stays as it was. A mono document runs whatever the flags say.
TEST(DCOffsetEngine, RefusesAStereoRunWithAChannelDisabled)
{
    const std::vector<float> x(1000, 0.3f);
    for (const std::array<bool, 2> enabled :
         {std::array{true, false}, std::array{false, true}, std::array{false, false}}) {
        TFFTNoiseTestDocument doc(x);
        TStopAtSink sink;
        TFilterRun run(doc.Store(), {0, 999}, {true, enabled}, sink);
        const TTaskResult r = TDCOffsetEngine().Run(run);
        EXPECT_EQ(r, TTaskOutcome::Failed);
        EXPECT_FALSE(r.Reason().empty());
        EXPECT_FALSE(run.Wrote());
        EXPECT_EQ(doc.Channel(0), x);
    }
    TFFTNoiseTestDocument mono(x);
    TStopAtSink sink;
    TFilterRun run(mono.Store(), {0, 999}, {false, {true, false}}, sink);
    EXPECT_EQ(TDCOffsetEngine().Run(run), TTaskOutcome::Done);
    EXPECT_NEAR(mono.Channel(0)[500], 0.0f, 1e-6f);
}

// The window of the mean never shrinks to nothing, whatever the rate and stored frequency.
TEST(DCOffsetEngine, WindowLengthIsNeverZero)
{
    const std::tuple<int, int, int64_t> cases[] = {
        {44100, 10, 1470},   // 44100 / 30
        {44100, 0, 2940},    // a frequency of 0 is taken as the lowest, 5 Hz
        {8000, 1000, 27},    // and one above 100 as 100 Hz
        {10, 100, 1},        // a rate too low for any window
        {0, 10, 1},
    };
    for (const auto& [rate, frequency, expected] : cases) {
        TDCOffsetEngine engine;
        engine.SetSampleRate(rate);
        engine.SetSettings({frequency});
        EXPECT_EQ(engine.WindowLength(), expected) << rate << " Hz, " << frequency << " Hz";
    }
}

TEST(DCOffsetSettings, AStoredFrequencyIsClampedIntoItsRange)
{
    TTempDir dir;
    TCacheIniFile ini(dir.File("settings.ini"));
    EXPECT_EQ(ReadDCOffsetSettings(ini, "DCOffsetFilter").Frequency, 10);
    for (const auto& [stored, expected] :
         {std::pair{"200", 100}, std::pair{"0", 5}, std::pair{"-7", 5}, std::pair{"35", 35}}) {
        ini.WriteString("DCOffsetFilter", "Frequency", stored);
        EXPECT_EQ(ReadDCOffsetSettings(ini, "DCOffsetFilter").Frequency, expected) << stored;
    }
}

}   // namespace
