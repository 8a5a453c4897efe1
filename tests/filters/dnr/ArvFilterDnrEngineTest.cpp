#include "filterengines/dnr/ArvFilterDnrEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int FilterDnrEngineRate = 44100;
constexpr int64_t Second = FilterDnrEngineRate;

double PowerDb(const std::vector<float>& aX, int64_t aFrom, int64_t aCount)
{
    double sum = 0;
    for (int64_t i = aFrom; i < aFrom + aCount; ++i)
        sum += double(aX[size_t(i)]) * aX[size_t(i)];
    return 10 * std::log10(sum / double(aCount));
}

// Hiss at -50 dBFS throughout, a 440 Hz tone of 0.5 in the middle second of three.
struct DnrDocument : testing::Test {
    std::vector<float> noise = SeededNoise(3 * Second, 11, float(0.00316 * std::sqrt(3.0)));
    std::vector<float> tone = Sine(3 * Second, 440, FilterDnrEngineRate, 0.5);
    std::vector<float> x = [this] {
        std::vector<float> v = noise;
        for (int64_t i = Second; i < 2 * Second; ++i)
            v[size_t(i)] += tone[size_t(i)];
        return v;
    }();
    TStopAtSink sink;
};

TEST_F(DnrDocument, LowersNoiseInPausesAndKeepsATone)
{
    TFFTNoiseTestDocument doc(x);
    TDNRFilterEngine engine;
    TFilterRun run(doc.Store(), {0, 3 * Second - 1}, {false, {true, true}}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    const std::vector<float> y = doc.Channel(0);

    // The pauses, once the filter has closed after the tone: at least 6 dB less hiss.
    for (const int64_t from : {Second / 4, 2 * Second + Second / 4})
        EXPECT_LT(PowerDb(y, from, Second / 2), PowerDb(x, from, Second / 2) - 6) << from;
    // The tone passes: level and shape as they were (the hiss under it stays).
    const std::vector<float> in(x.begin() + Second + Second / 4, x.begin() + 2 * Second - Second / 4);
    const std::vector<float> out(y.begin() + Second + Second / 4, y.begin() + 2 * Second - Second / 4);
    EXPECT_NEAR(FitSine(out, 440, FilterDnrEngineRate).Amplitude, 0.5, 0.005);
    EXPECT_GT(SnrDb(in, out), 40);
}

// Each channel has its own filter; a disabled channel keeps its samples.
TEST_F(DnrDocument, FiltersOnlyEnabledChannels)
{
    TFFTNoiseTestDocument doc(x, noise);
    TDNRFilterEngine engine;
    TFilterRun run(doc.Store(), {0, 3 * Second - 1}, {true, {true, false}}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    EXPECT_NE(doc.Channel(0), x);
    EXPECT_EQ(doc.Channel(1), noise);
}

// A trigger level of zero (a fresh filter used before it is set up, or set so on purpose) lets
// every sample through instead of dividing by zero.
TEST(WavDnrFilter, ZeroTriggerLevelPassesTheSignal)
{
    TWavDNRFilter f;
    f.SetTriggerLevel(0);
    for (const float v : {0.0f, 0.25f, -0.5f, 1e-5f})
        EXPECT_EQ(f.Process(v), v);
    TWavDNRFilter fresh;
    EXPECT_TRUE(std::isfinite(fresh.Process(0.3f)));
}

TEST(DNRSettings, StoredValuesAreKeptWithinTheControls)
{
    TTempDir dir;
    TCacheIniFile ini(dir.File("settings.ini"));
    EXPECT_EQ(ReadDNRSettings(ini, "DNRFilter"), TDNRSettings{});
    // The trigger level in thousandths: 999 is kept at 500, 1000 or more is the default, 0 is 1.
    for (const auto& [stored, expected] :
         {std::pair{"999", 0.5}, std::pair{"1000", 0.05}, std::pair{"0", 0.001}, std::pair{"123", 0.123}}) {
        ini.WriteString("DNRFilter", "TriggerLevel", stored);
        EXPECT_DOUBLE_EQ(ReadDNRSettings(ini, "DNRFilter").TriggerLevel, expected) << stored;
    }
    // A degree below 1 would divide by zero in the smoother.
    ini.WriteString("DNRFilter", "Filtergrad", "-1");
    ini.WriteString("DNRFilter", "AttackTime", "500");
    ini.WriteString("DNRFilter", "DecayTime", "0");
    const TDNRSettings s = ReadDNRSettings(ini, "DNRFilter");
    EXPECT_EQ(s.Degree, 1);
    EXPECT_EQ(s.AttackTime, 50);
    EXPECT_EQ(s.DecayTime, 10);
}

}   // namespace
