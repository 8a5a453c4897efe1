/*
 * Checks the arithmetic behind the equalizer: turning points of frequency and gain into a curve of
 * linear gains, placing default and dragged frequencies, reading settings and applying built-in
 * presets. Points builds a configuration, Bin finds the curve index of a frequency, and Db turns
 * the gain found there back into dB. The table probes one frequency per curve; the tests after it
 * take the limits, such as a single point or settings out of range.
 */
#include "effects/equalizer/EqualizerCurve.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;

// Mode 1 with 11 bits gives the 2048 values that Bin counts on. The copy checks no bounds, so the
// list may not exceed the room in Sliders.
TEqualizerCfg Points(std::initializer_list<TEqualizerPoint> aPoints, int aRange = 20, int aVolume = 0)
{
    TEqualizerCfg cfg;
    cfg.Mode = 1;
    cfg.Bits = 11;
    cfg.Range = aRange;
    cfg.Volume = aVolume;
    cfg.NumSlider = int(aPoints.size());
    std::copy(aPoints.begin(), aPoints.end(), cfg.Sliders.begin());
    return cfg;
}

// The curve bin of a frequency at 2048 values over half the rate.
size_t Bin(double aHz) { return size_t(std::lround(2048 * aHz / (Rate / 2.0))); }

// The factor 20 is for amplitudes: a gain of 2 is about 6 dB. Zero would give minus infinity, so
// silent bins are compared as raw values.
double Db(float aGain) { return 20 * std::log10(double(aGain)); }

struct CurveCase {
    const char* Name;
    TEqualizerCfg Cfg;
    double Hz;       // where the curve is read
    double WantDb;   // its value there
};

void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.Name; }

class EqualizerCurve : public testing::TestWithParam<CurveCase> {};

TEST_P(EqualizerCurve, HasItsValueAtTheProbe)
{
    const CurveCase& c = GetParam();
    std::vector<float> curve(EqualizerCurveLength, -1.0f);
    ASSERT_TRUE(ComputeEqualizerCurve(c.Cfg, Rate, curve));
    EXPECT_NEAR(Db(curve[Bin(c.Hz)]), c.WantDb, 0.05);
    EXPECT_EQ(curve[2048], -1.0f) << "nothing written past the curve's length";
}

// 1500 Hz lies midway between its points, so 0 and 10 dB give 5, and a volume of -6 moves that to
// -1. Bin(1500) is 139, which stands for about 1496.6 Hz and 4.97 dB, inside the tolerance of
// 0.05. Outside the first and last points the curve sits at minus the range, -20 or -100 here.
INSTANTIATE_TEST_SUITE_P(Table, EqualizerCurve,
                         testing::Values(
                             // Halfway between the bins of 1 and 2 kHz, in dB over linear frequency.
                             CurveCase{"Halfway", Points({{1000, 0}, {2000, 10}}), 1500, 5},
                             CurveCase{"HalfwayWithVolume", Points({{1000, 0}, {2000, 10}}, 20, -6), 1500, -1},
                             CurveCase{"BelowTheFirstPointRangeDown", Points({{1000, 0}, {22050, 0}}), 500, -20},
                             CurveCase{"TelephoneBelow", Points({{300, 0}, {4000, 0}}, 100), 200, -100},
                             CurveCase{"TelephoneInside", Points({{300, 0}, {4000, 0}}, 100), 1000, 0},
                             CurveCase{"TelephoneAbove", Points({{300, 0}, {4000, 0}}, 100), 8000, -100},
                             // Two points at one frequency: the step takes the right point's gain at their bin.
                             CurveCase{"DuplicateFrequency", Points({{0, 0}, {1000, -6}, {1000, 6}, {22050, 6}}), 1000,
                                       6}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace

// A lone point has no neighbour to draw a line to: the next bin is exactly 0, not the range's
// floor.
TEST(EqualizerCurveEdges, ASinglePointLightsItsBinAndAtHalfTheRateTheLast)
{
    std::vector<float> curve(EqualizerCurveLength, -1.0f);
    ASSERT_TRUE(ComputeEqualizerCurve(Points({{1000, 6}}), Rate, curve));
    EXPECT_NEAR(Db(curve[Bin(1000)]), 6, 1e-4);
    EXPECT_EQ(curve[Bin(1000) + 1], 0.0f);
    TEqualizerCfg nyquist = Points({{22050, 0}});
    // With 14 bits the curve has 16384 values, and 22050 Hz scales to index 16384, one past the
    // end; the gain has to land on 16383.
    nyquist.Bits = 14;
    std::vector<float> full(EqualizerCurveLength, -1.0f);
    ASSERT_TRUE(ComputeEqualizerCurve(nyquist, Rate, full));
    EXPECT_FLOAT_EQ(full.back(), 1.0f) << "held inside the array";
    EXPECT_FALSE(ComputeEqualizerCurve(Points({{0, 0}, {0, 3}}), Rate, curve)) << "the last point has no frequency";
    EXPECT_NEAR(Db(curve[Bin(1000)]), 6, 1e-4) << "and nothing changed";
}

TEST(EqualizerCurveEdges, ConvolutionHalvesTheCurveAndDefaultsFollowTheRate)
{
    TEqualizerCfg cfg;
    cfg.Bits = 10;
    cfg.Mode = 0;
    EXPECT_EQ(EqualizerCurveSize(cfg), 512);
    cfg.Mode = 1;
    EXPECT_EQ(EqualizerCurveSize(cfg), 1024);
    // The array's seven unnamed entries are zero and are compared too. The top frequency is not
    // simply half the rate: 32000 gives 11025, not 16000.
    EXPECT_EQ(EqualizerDefaultFrequencies(3, 44100), (std::array<int, 10>{0, 5000, 22050}));
    EXPECT_EQ(EqualizerDefaultFrequencies(3, 32000), (std::array<int, 10>{0, 2500, 11025}));
    EXPECT_EQ(EqualizerDefaultFrequencies(3, 11025), (std::array<int, 10>{0, 1250, 5512}));
}

TEST(EqualizerCurveEdges, ADraggedFrequencyStepsByZoomAndKeepsOffItsNeighbours)
{
    const TEqualizerCfg cfg = Points({{0, 0}, {1000, 0}, {2000, 0}, {22050, 0}});
    // The step is 100 Hz at zoom 1, 50 at zoom 3 and 10 at zoom 5. Values are cut down to it, not
    // rounded: at zoom 3, 1234 becomes 1200 although 1250 is nearer.
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 1, 1234, 1, Rate), 1200);
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 1, 1234, 3, Rate), 1200);
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 1, 1256, 3, Rate), 1250);
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 1, 1234, 5, Rate), 1230);
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 1, 2500, 1, Rate), 1900) << "a step below the right neighbour";
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 1, -40, 5, Rate), 10) << "a step above the left neighbour";
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 3, 30000, 3, Rate), 22050);
    EXPECT_EQ(DraggedEqualizerFrequency(cfg, 0, -500, 1, Rate), 0);
}

TEST(EqualizerCurveEdges, SettingsAreHeldToTheControlsRanges)
{
    TTempDir dir;
    const std::string file = dir.File("eq.ini");
    // Values out of range are pulled in, not dropped. The gain of -90 becomes -35 because the
    // range bounds it, itself 37 in the file and 35 once read, so the range has to be settled
    // before the gains.
    WriteFileBytes(file, "[Equalizer]\nBits=9\nPreset=Mine\nVolume=50\nRange=37\nNumSlider=3\nSlider1=0 -90\n"
                         "Slider2=abc\nSlider3=99999 4\nZoom=300\n"
                         "[Equalizer.Other]\nRange=5\nNumSlider=0\n");
    const TCacheIniFile ini(file);
    const TEqualizerSection s = ReadEqualizerSection(ini, "Equalizer", Rate);
    EXPECT_EQ(s.Cfg.Bits, 11) << "no Mode key: the size is 2048";
    EXPECT_EQ(s.Cfg.Mode, 1);
    EXPECT_EQ(s.Cfg.Preset, "Mine");
    EXPECT_EQ(s.Cfg.Volume, 20);
    EXPECT_EQ(s.Cfg.Range, 35);
    EXPECT_EQ(s.Cfg.NumSlider, 3);
    EXPECT_EQ(s.Cfg.Sliders[0], (TEqualizerPoint{0, -35}));
    EXPECT_EQ(s.Cfg.Sliders[1], (TEqualizerPoint{5000, 0})) << "a malformed point keeps its default";
    EXPECT_EQ(s.Cfg.Sliders[2], (TEqualizerPoint{22050, 4}));
    EXPECT_EQ(s.Zoom, 64);
    const TEqualizerSection other = ReadEqualizerSection(ini, "Equalizer.Other", Rate);
    EXPECT_EQ(other.Cfg.Range, 10);
    EXPECT_EQ(other.Cfg.NumSlider, 1);
    EXPECT_EQ(other.Cfg.Preset, "");
    WriteFileBytes(file, "[Equalizer]\nMode=0\nBits=20\n");
    EXPECT_EQ(ReadEqualizerSection(TCacheIniFile(file), "Equalizer", Rate).Cfg.Bits, 14);
}

TEST(EqualizerCurveEdges, BuiltInPresetsSetTheirPointsAndVolume)
{
    ASSERT_EQ(EqualizerBuiltInPresets().size(), 11u);
    EXPECT_STREQ(EqualizerBuiltInPresets()[1].NameKey, "PresetTelephone");
    TEqualizerCfg cfg;
    ApplyEqualizerBuiltInPreset(cfg, 3, Rate);
    EXPECT_EQ(cfg.NumSlider, 10);
    EXPECT_EQ(cfg.Sliders[9], (TEqualizerPoint{22050, 15}));
    EXPECT_EQ(cfg.Volume, -5);
    // The same cfg goes from a preset of 10 points to one of 4, so entry 4 could still hold the
    // earlier preset's point unless it was cleared.
    ApplyEqualizerBuiltInPreset(cfg, 10, Rate);
    EXPECT_EQ(cfg.NumSlider, 4);
    EXPECT_EQ(cfg.Sliders[2], (TEqualizerPoint{10610, -10}));
    EXPECT_EQ(cfg.Sliders[4], (TEqualizerPoint{0, 0})) << "points beyond those in use are reset";
}
