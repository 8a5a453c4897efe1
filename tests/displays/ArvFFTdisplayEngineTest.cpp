// The spectrum's arithmetic: the tick rule, the axes, the zoom, pacing and holds, and the
// analysis of sox-made tones measured against the axis formulas worked out here.
#include "displays/ArvFFTdisplayEngine.h"

#include "DisplaySignals.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Works on the spectrum engine and its helper functions with plain numbers, so no window is
// needed. Settings reach an engine through Apply; the axis functions then turn bins and magnitudes
// into pixels of a given width and height, seen through the current zoom. Analyse fills the
// spectrum and also counts towards the feed rate that RefreshTick works out. Zoom, pacing and
// holds are state kept in the engine, so the steps within those tests build on one another and
// their order matters.
struct TTickCase {
    double Lo, Hi;
    std::vector<double> Ticks;
};

TEST(NiceTicks, RowsFollowTheFirstTwoDigitsOfTheSpan)
{
    // The span's first two digits choose the step, which is scaled back afterwards: 22050 gives
    // 22, a step of 5, hence 5000. Ticks run downwards, the upper end may be one and the lower end
    // is not. An empty or reversed span has none.
    const TTickCase cases[] = {
        {0, 22050, {20000, 15000, 10000, 5000}},              // 22: steps of 5
        {100, 200, {200, 180, 160, 140, 120}},                // 10: steps of 2, lo itself no tick
        {0, 180, {160, 140, 120, 100, 80, 60, 40, 20}},       // 18: eight ticks
        {1000, 1600, {1600, 1500, 1400, 1300, 1200, 1100}},   // 60: steps of 10
        {-40, 140, {120, 100, 80, 60, 40, 20, 0, -20}},       // below zero too
        {5, 5, {}},
        {7, 3, {}},
    };
    for (const TTickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Lo << ".." << c.Hi);
        const std::vector<double> ticks = NiceTicks(c.Lo, c.Hi);
        // Fatal, because the loop below indexes both lists by the same count.
        ASSERT_EQ(ticks.size(), c.Ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.Ticks[i], 1e-9);
    }
}

TEST(NiceTicks, LabelsDropTrailingZeros)
{
    // Three decimals are kept at most, so 2.0004 becomes 2, and a tiny negative value must not
    // leave a minus sign before the zero.
    const std::pair<double, const char*> cases[] = {
        {20, "20"}, {1.5, "1.5"}, {0.125, "0.125"}, {2.0004, "2"}, {-0.0001, "0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ShortNumber(value), text);
}

TEST(FFTDisplaySettings, OutOfRangeValuesAreClamped)
{
    struct TCase {
        int Size, Speed, Range;
        int WantSize, WantSpeed, WantRange;
    };
    // Sizes go down to a power of two, 5000 to 4096 and 129 to 128, but not below 128. Speed is
    // held within 1 to 50 and Range within 2 to 10.
    const TCase cases[] = {{4096, 30, 9, 4096, 30, 9},
                           {5000, 0, 1, 4096, 1, 2},
                           {3000, 99, 11, 2048, 50, 10},
                           {100, -5, -3, 128, 1, 2},
                           {129, 1, 2, 128, 1, 2}};
    for (const TCase& c : cases) {
        TFFTDisplaySettings s;
        s.Size = c.Size;
        s.Speed = c.Speed;
        s.Range = c.Range;
        s = ClampSettings(s);
        EXPECT_EQ(s.Size, c.WantSize);
        EXPECT_EQ(s.Speed, c.WantSpeed);
        EXPECT_EQ(s.Range, c.WantRange);
    }
}

// Settings not named here keep their defaults. The tests count on the default size of 4096, which
// gives 2048 bins.
TFFTDisplayEngine EngineWith(bool aLog, bool aCorrection, int aRange = 9)
{
    TFFTDisplayEngine engine;
    TFFTDisplaySettings s;
    s.Log = aLog;
    s.Correction = aCorrection;
    s.Range = aRange;
    engine.Apply(s);
    return engine;
}

TEST(FFTDisplayAxes, PositionsFollowTheAxisFormulas)
{
    const int w = 500, h = 300;
    const TFFTDisplayEngine linear = EngineWith(false, false);
    const TFFTDisplayEngine log = EngineWith(true, false);
    for (const int bin : {0, 1, 93, 512, 2047}) {
        const double b = bin / 2048.0;
        EXPECT_EQ(linear.BinPos(bin, w), int(std::nearbyint(w * b))) << bin;
        // The curve log10(9b + 1) maps 0 to 0 and 1 to 1, so both axes share their ends. Bin 512
        // is b = 0.25: pixel 125 on the linear axis, 256 on this one.
        EXPECT_EQ(log.BinPos(bin, w), int(std::nearbyint(w * std::log10(9 * b + 1)))) << bin;
    }
    // Without correction the top is 5 x magnitude 1, and each Range-th of the height 20 dB.
    EXPECT_EQ(linear.LevelPos(1.0, h), 0);
    // A tenth of the magnitude is 20 dB less, one of nine divisions: 300 / 9 = 33 pixels down.
    EXPECT_EQ(linear.LevelPos(0.1, h), h / 9);
    EXPECT_EQ(linear.LevelPos(1e-9, h), h);
    EXPECT_EQ(linear.LevelPos(0.99e-12, h), h + 1) << "below 10^(-Range-3): just below the edge";
    EXPECT_EQ(linear.LevelPos(0.0, h), h + 1);
    // NaN fails every ordered comparison, so it needs its own check that it lands below the edge
    // like silence.
    EXPECT_EQ(linear.LevelPos(std::numeric_limits<double>::quiet_NaN(), h), h + 1);
    EXPECT_EQ(linear.LevelPos(10.0, h), -1);
    // With correction at size 4096 the picture moves down by (40 - 36) / 20 of a division.
    const TFFTDisplayEngine corrected = EngineWith(false, true);
    // 0.2 of a division is 300 x 0.2 / 9 = 6.7, so pixel 7.
    EXPECT_EQ(corrected.LevelPos(1.0, h), int(std::nearbyint(h * 0.2 / 9)));
    EXPECT_DOUBLE_EQ(corrected.CorrectionDb(), 36.0);
}

TEST(FFTDisplayAxes, ZoomDragsAndTheirResets)
{
    const int w = 400, h = 200;
    TFFTDisplayEngine engine = EngineWith(false, false);
    engine.ZoomDrag(100, 50, 300, 150, w, h);
    // The fractions are pixels over the size: 100 / 400 = 0.25 and 300 / 400 = 0.75.
    EXPECT_NEAR(engine.View().X0, 0.25, 1e-9);
    EXPECT_NEAR(engine.View().X1, 0.75, 1e-9);
    EXPECT_NEAR(engine.View().Y0, 0.25, 1e-9);
    EXPECT_NEAR(engine.View().Y1, 0.75, 1e-9);
    // Bin 256 is at 256 / 2048 = 0.125, before the view's start at 0.25. Bin 1024 is at 0.5, the
    // middle of the view, and bin 1800 at 0.88 is past its end. Positions outside are given as one
    // pixel beyond the edge.
    EXPECT_EQ(engine.BinPos(256, w), -1) << "left of the view";
    EXPECT_EQ(engine.BinPos(1024, w), w / 2);
    EXPECT_EQ(engine.BinPos(1800, w), w + 1);
    // A drag with no height keeps the level range; a whole-width drag keeps the frequency range.
    engine.ZoomDrag(1, 80, w - 1, 80, w, h);
    // One pixel short at each end still counts as the whole width; taken literally, the drag would
    // have moved X0 to 0.25125.
    EXPECT_NEAR(engine.View().X0, 0.25, 1e-9);
    EXPECT_NEAR(engine.View().Y1, 0.75, 1e-9);
    // Bottom-to-top drags are turned round.
    engine.ResetZoom();
    // Drags are relative to the current view, so the reset above is needed for 50 and 150 to mean
    // 0.25 and 0.75 again.
    engine.ZoomDrag(0, 150, 200, 50, w, h);
    EXPECT_NEAR(engine.View().Y0, 0.25, 1e-9);
    EXPECT_NEAR(engine.View().Y1, 0.75, 1e-9);
    // Right to left: the full view.
    engine.ZoomDrag(300, 50, 100, 150, w, h);
    EXPECT_EQ(engine.View().X0, 0);
    EXPECT_EQ(engine.View().X1, 1);
    EXPECT_EQ(engine.View().Y0, 0);
    EXPECT_EQ(engine.View().Y1, 1);
    // Another rate returns to the full view; the same rate or none keeps the zoom.
    engine.ZoomDrag(100, 50, 300, 150, w, h);
    // 44100 is already the engine's rate, so nothing changes and the result is false.
    EXPECT_FALSE(engine.SetFrequency(44100));
    EXPECT_FALSE(engine.SetFrequency(0));
    EXPECT_FALSE(engine.SetFrequency(-48000));
    EXPECT_NEAR(engine.View().X0, 0.25, 1e-9);
    EXPECT_TRUE(engine.SetFrequency(48000));
    EXPECT_EQ(engine.View().X0, 0);
}

TEST(FFTDisplayAxes, ReadoutInvertsThePositions)
{
    const int w = 500, h = 270;
    for (const bool log : {false, true}) {
        const TFFTDisplayEngine engine = EngineWith(log, true);
        // BinPos rounds to a whole pixel, so reading the frequency back can only be right to
        // within a pixel's worth of it.
        const int x = engine.BinPos(93, w);
        const auto r = engine.ReadoutAt(x, h / 9, w, h);
        // One pixel either side spans this much frequency around the column.
        const double pixel = std::max(engine.ReadoutAt(x + 1, 0, w, h).Frequency - r.Frequency,
                                      r.Frequency - engine.ReadoutAt(x - 1, 0, w, h).Frequency);
        EXPECT_NEAR(r.Frequency, 93 * 44100.0 / 4096, pixel) << log;
        // With correction the top edge reads 40 dB, and h / 9 = 30 pixels is one division of 20
        // dB.
        EXPECT_NEAR(r.Level, 40 - 20, 1e-6);
    }
}

TEST(FFTDisplayPacing, RateAndWeightFollowTheFeeds)
{
    TFFTDisplayEngine engine = EngineWith(true, true);
    engine.StartPacing();
    EXPECT_EQ(engine.Rate(), 40);
    EXPECT_FLOAT_EQ(engine.Weight(), 40.0f / 30);
    const std::vector<TStereoSample> silence(4096, TStereoSample{0, 0});
    for (int i = 0; i < 10; ++i)
        engine.Analyse(silence.data(), int64_t(silence.size()), true, true);
    engine.RefreshTick();
    // The new rate is halfway between the old 40 and the 10 feeds counted since: (40 + 10) / 2 =
    // 25. The weight is the rate over 30.
    EXPECT_EQ(engine.Rate(), 25);
    EXPECT_FLOAT_EQ(engine.Weight(), 25.0f / 30);
    engine.RefreshTick();
    EXPECT_EQ(engine.Rate(), 25) << "a second without feeds keeps the rate";
    EXPECT_FALSE(engine.Analyse(silence.data(), 4095, true, true)) << "too few frames are dropped";
    engine.Reset(true, 1000);
    EXPECT_EQ(engine.Rate(), 40);
    EXPECT_FLOAT_EQ(engine.Weight(), 5.0f);
    // The reset was given the time 1000, and the hold reset falls due 1000 after it: not at 1999,
    // but at 2000.
    EXPECT_FALSE(engine.HoldResetDue(1999));
    EXPECT_TRUE(engine.HoldResetDue(2000));
    EXPECT_FALSE(engine.HoldResetDue(5000)) << "once";
}

TEST(FFTDisplayHolds, MaximumSinksAndMinimumRises)
{
    TFFTDisplayEngine engine;
    // At this height the drift of height / 10000 is exactly one pixel per update.
    const int h = 10000;
    engine.ResetHolds(h);
    // Positions count downwards, so the maximum hold keeps the smaller number. Next, entry 0 goes
    // from 500 to 600, a weaker level: the minimum follows at once and the maximum drifts to 501.
    // Entry 1 grows stronger and does the reverse.
    engine.UpdateHolds({500, 9000}, h);
    EXPECT_FLOAT_EQ(engine.MaxHold()[0], 500);
    EXPECT_FLOAT_EQ(engine.MinHold()[0], 500);
    engine.UpdateHolds({600, 8000}, h);
    EXPECT_FLOAT_EQ(engine.MaxHold()[0], 501) << "sinks by height/10000";
    EXPECT_FLOAT_EQ(engine.MinHold()[0], 600);
    EXPECT_FLOAT_EQ(engine.MaxHold()[1], 8000);
    EXPECT_FLOAT_EQ(engine.MinHold()[1], 8999) << "rises by height/10000";
}

TEST(FFTDisplayAnalysis, ToneValuesMatchTheirLevelAndBadSamplesCountAsSilence)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // A tone at the centre of bin 200 at half scale: 5 x (0.5 x Hann's mean 0.5) = 1.25.
    const double hz = 200 * 44100.0 / 4096;
    std::vector<TStereoSample> tone = SoxSynth(44100, 1, 4096, {"sine", std::to_string(hz), "vol", "0.5"});
    ASSERT_FALSE(tone.empty());
    TFFTDisplayEngine engine = EngineWith(true, false);
    ASSERT_TRUE(engine.Analyse(tone.data(), int64_t(tone.size()), false, false));
    EXPECT_EQ(engine.Curves(), 1);
    EXPECT_NEAR(engine.Spectrum(0, 200), 1.25, 0.02);
    EXPECT_LT(engine.Spectrum(0, 400), 1e-3);
    // Spoils every seventh left sample up to index 693, alternating infinity and NaN.
    for (int i = 0; i < 100; ++i)
        tone[size_t(i) * 7].Left =
            i % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    ASSERT_TRUE(engine.Analyse(tone.data(), int64_t(tone.size()), false, false));
    // A single NaN let into the transform would spread over the bins, so each one is checked.
    for (int k = 0; k < engine.Bins(); ++k)
        ASSERT_TRUE(std::isfinite(engine.Spectrum(0, k))) << k;
}

TEST(FFTDisplayAnalysis, LEDLevelsOfOneCurveIgnoreTheOtherSpectrum)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // A stereo feed leaves curve 1 full; the mono feed after it must show alone.
    TFFTDisplayEngine engine;
    TFFTDisplaySettings s;
    s.LED = true;
    engine.Apply(s);
    // The feeds below hold 256 frames. With a larger size they would be dropped as too short, and
    // the zero levels would prove nothing.
    ASSERT_EQ(engine.Size(), 256);
    const std::vector<TStereoSample> loud = SoxSynth(44100, 1, 256, {"whitenoise"});
    const std::vector<TStereoSample> quiet(256, TStereoSample{0, 0});
    ASSERT_FALSE(loud.empty());
    engine.Analyse(loud.data(), 256, true, false);
    engine.Analyse(quiet.data(), 256, false, false);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(engine.LEDLevel(i, 50), 0) << i;
    engine.Analyse(loud.data(), 256, false, false);
    int lit = 0;
    // Each comparison adds 0 or 1, which counts the lit bars. Noise varies by bin, so over 100 of
    // 128 is enough.
    for (int i = 0; i < 128; ++i)
        lit += engine.LEDLevel(i, 50) > 0;
    EXPECT_GT(lit, 100);
}

}   // namespace
