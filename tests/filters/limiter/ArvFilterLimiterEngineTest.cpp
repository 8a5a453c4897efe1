#include "filterengines/limiter/ArvFilterLimiterEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct CurveCase {
    const char* Name;
    int Limit, Saturation;
};

class LimiterCurve : public testing::TestWithParam<CurveCase> {};

// Whatever the settings (a zero saturation has no knee with slope 1, a saturation of 100 leaves
// the knee no room below it), the curve is designed at once and keeps its promises: the identity
// up to the limit, continuous and rising above it, never beyond limit + saturation within full
// scale, and reaching that ceiling at full scale.
TEST_P(LimiterCurve, IsTransparentBelowTheLimitAndStaysUnderTheCeiling)
{
    const CurveCase& c = GetParam();
    TLimiterCurve curve;
    curve.Design({c.Limit, c.Saturation});
    const double limit = curve.LimitLevel(), ceiling = curve.CeilingLevel();
    EXPECT_GT(curve.KneeStart(), 0.0);
    float previous = curve.LimitSample(0);
    for (int i = 0; i <= 4000; ++i) {
        const float x = float(i) / 2000.0f;   // 0 .. 2 (twice full scale)
        const float y = curve.LimitSample(x);
        ASSERT_TRUE(std::isfinite(y)) << x;
        EXPECT_EQ(curve.LimitSample(-x), -y) << x;
        if (x <= limit) {
            ASSERT_EQ(y, x) << x;
        }
        if (x <= 1.0f) {
            ASSERT_LE(y, ceiling + 1e-6) << x;
        }
        ASSERT_GE(y, previous - 1e-7f) << x;
        ASSERT_LE(y - previous, 0.0005f * 1.01f) << "a jump at " << x;   // slope at most 1
        previous = y;
    }
    EXPECT_NEAR(curve.LimitSample(1.0f), ceiling, 2e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, LimiterCurve,
                         testing::Values(CurveCase{"Defaults", 70, 5}, CurveCase{"NoSaturation", 70, 0},
                                         CurveCase{"MostSaturation", 75, 25}, CurveCase{"LowLimit", 2, 25},
                                         CurveCase{"LowLimitSmallSaturation", 2, 1},
                                         CurveCase{"FullScaleLimit", 100, 0}, CurveCase{"SaturationHundred", 2, 100},
                                         CurveCase{"SaturationHundredNoLimit", 0, 100},
                                         CurveCase{"LimitAndSaturationAbove", 90, 25}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LimiterCurve, DefaultsMapFullScaleOntoLimitPlusSaturationAndGoOnAbove)
{
    TLimiterCurve curve;
    curve.Design({70, 5});
    EXPECT_EQ(curve.LimitSample(0.7f), 0.7f);
    EXPECT_NEAR(curve.LimitSample(-1.0f), -0.75f, 1e-5);
    EXPECT_GT(curve.LimitSample(1.5f), 0.75f);
    EXPECT_FALSE(curve.HardLimit());
}

TEST(LimiterCurve, NoSaturationIsAHardLimit)
{
    TLimiterCurve curve;
    curve.Design({70, 0});
    EXPECT_TRUE(curve.HardLimit());
    EXPECT_EQ(curve.LimitSample(0.9f), 0.7f);
    EXPECT_EQ(curve.LimitSample(-3.0f), -0.7f);
}

TEST(LimiterSettings, StoredValuesAreKeptWithinTheControls)
{
    TTempDir dir;
    TCacheIniFile ini(dir.File("settings.ini"));
    const std::pair<std::pair<const char*, const char*>, TLimiterSettings> cases[] = {
        {{"", ""}, {70, 5}},        // defaults
        {{"90", "25"}, {75, 25}},   // the limit stays below 100 - saturation
        {{"1", "30"}, {2, 25}},     // both into their ranges
        {{"100", "-3"}, {100, 0}},
    };
    for (const auto& [stored, expected] : cases) {
        ini.EraseSection("LimiterFilter");
        if (*stored.first)
            ini.WriteString("LimiterFilter", "Limit", stored.first);
        if (*stored.second)
            ini.WriteString("LimiterFilter", "Saturation", stored.second);
        EXPECT_EQ(ReadLimiterSettings(ini, "LimiterFilter"), expected) << stored.first << "/" << stored.second;
    }
}

// A loud stereo document: a full-scale tone in the left channel, full-scale noise in the right.
struct LimiterDocument : testing::Test {
    static constexpr int64_t Frames = 20000;
    std::vector<float> left = Sine(Frames, 441, 44100, 1.0), right = SeededNoise(Frames, 5, 1.0f);
    TFFTNoiseTestDocument doc{left, right};
    TStopAtSink sink;
};

TEST_F(LimiterDocument, OfflineRunLimitsEveryEnabledChannelAndPassesQuietSamples)
{
    TLimiterEngine engine;
    engine.SetSettings({60, 10});
    TFilterRun run(doc.Store(), {0, Frames - 1}, {true, {true, true}}, sink);
    EXPECT_EQ(engine.Run(run), TTaskOutcome::Done);
    const std::vector<float> outLeft = doc.Channel(0), outRight = doc.Channel(1);
    for (size_t i = 0; i < size_t(Frames); ++i) {
        for (const auto& [in, out] : {std::pair{left[i], outLeft[i]}, std::pair{right[i], outRight[i]}}) {
            ASSERT_LE(std::fabs(out), 0.7f + 1e-6f) << i;
            if (std::fabs(in) <= 0.6f) {
                ASSERT_EQ(out, in) << i;
            }
        }
    }
}

// Live blocks of any length give what the offline run writes, in stereo and in mono documents
// (whose right side is the limited left one).
TEST_F(LimiterDocument, LiveBlocksEqualTheOfflineRun)
{
    for (const bool stereo : {true, false}) {
        TFFTNoiseTestDocument offline(left, right);
        TLimiterEngine engine;
        engine.SetSettings({50, 20});
        TFilterRun run(offline.Store(), {0, Frames - 1}, {stereo, {true, true}}, sink);
        ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);

        std::vector<TStereoSample> frames(static_cast<size_t>(Frames));
        std::vector<float> mono(left);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {left[i], right[i]};
        std::mt19937 random(7);
        for (size_t at = 0; at < frames.size();) {
            const size_t n = std::min<size_t>(1 + random() % 700, frames.size() - at);
            engine.ProcessBlock(std::span(frames).subspan(at, n), stereo);
            engine.ProcessMonoBlock(std::span(mono).subspan(at, n));
            at += n;
        }
        for (int64_t i = 0; i < Frames; ++i) {
            const TStereoSample f = offline.Store().GetFrame(i);
            ASSERT_EQ(frames[size_t(i)].Left, f.Left) << i;
            ASSERT_EQ(frames[size_t(i)].Right, f.Right) << i;
            ASSERT_EQ(mono[size_t(i)], f.Left) << i;
        }
    }
}

}   // namespace
