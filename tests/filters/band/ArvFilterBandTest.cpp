#include "filters/band/ArvFilterBand.h"

#include "dsp/Faltung.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "support/Python.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <sstream>

namespace {

const bool keys = RegisterTxrKeys("arvfilterbandpass.txr", {"Processing"});
const bool windows[] = {
    RegisterTxrWindow("TBandpassFilter", [] { return std::make_unique<TBandpassFilter>(nullptr); }),
    RegisterTxrWindow("TLopassFilter", [] { return std::make_unique<TLopassFilter>(nullptr); }),
    RegisterTxrWindow("THipassFilter", [] { return std::make_unique<THipassFilter>(nullptr); }),
    RegisterTxrWindow("TBandstopFilter", [] { return std::make_unique<TBandstopFilter>(nullptr); }),
};

constexpr int Rate = 44100;

double Db(double x) { return 20 * std::log10(x); }

// Point i of a design of Points points lies at i / Points of half the rate.
double PointHz(int i, size_t aPoints = 64) { return double(i) / double(aPoints) * Rate / 2; }

struct TKind {
    const char* Name;
    TBandFilterShape Shape;
    std::function<std::unique_ptr<TBandpassFilter>()> Create;
};
const TKind Kinds[] = {
    {"BandPass", {true, true, false}, [] { return std::make_unique<TBandpassFilter>(nullptr); }},
    {"LowPass", {false, true, false}, [] { return std::make_unique<TLopassFilter>(nullptr); }},
    {"HighPass", {true, false, false}, [] { return std::make_unique<THipassFilter>(nullptr); }},
    {"BandStop", {true, true, true}, [] { return std::make_unique<TBandstopFilter>(nullptr); }},
};

}   // namespace

TEST(BandFilterResponse, SlopeIsSixDecibelsPerOctavePerStep)
{
    constexpr int rate = 64000;   // points every 500 Hz
    for (const int grad : {1, 10, 30}) {
        const TBandResponse r = BandFilterResponse({false, true, false}, {0, 2000, grad}, rate);
        EXPECT_FLOAT_EQ(r[4], 1.0f);
        EXPECT_NEAR(Db(r[8]), -6.0 * grad, 1e-3) << grad;
        EXPECT_NEAR(Db(r[16]), -12.0 * grad, 1e-3) << grad;
        const TBandResponse h = BandFilterResponse({true, false, false}, {8000, 0, grad}, rate);
        EXPECT_NEAR(Db(h[8]), -6.0 * grad, 1e-3) << grad;
        EXPECT_FLOAT_EQ(h[40], 1.0f);
    }
    // Point 0 counts as 0.3125 % of half the rate (100 Hz) rather than as 0 Hz.
    const TBandResponse h = BandFilterResponse({true, false, false}, {8000, 0, 1}, rate);
    EXPECT_NEAR(Db(h[0]), -6.0 * std::log2(80.0), 1e-3);
}

TEST(BandFilterResponse, BandStopPassesAroundItsBandAndDipsInside)
{
    const TBandResponse r = BandFilterResponse({true, true, true}, {2000, 8000, 10}, Rate);
    for (const int i : {1, 2, 40, 63}) {
        EXPECT_GE(r[size_t(i)], 1.0f) << i;
        EXPECT_LT(r[size_t(i)], 1.01f) << i;
    }
    // Deepest where both falls are steepest, near the geometric middle of 2 and 8 kHz.
    const auto deepest = std::min_element(r.begin(), r.end()) - r.begin();
    EXPECT_NEAR(PointHz(int(deepest)), 4000, 400);
    EXPECT_LT(Db(r[size_t(deepest)]), -50);
}

// A sine at each design point through the filter's run: the gain the output shows is the
// design's at that point, down to -30 dB.
TEST(BandFilterEngine, ResponseMatchesTheDesignedPoints)
{
    const int64_t frames = 8192;
    for (const TKind& k : Kinds) {
        const TBandFilterSettings s{k.Shape.HasLo ? 1000 : 0, k.Shape.HasHi ? 8000 : 0, 5};
        const TBandResponse design = BandFilterResponse(k.Shape, s, Rate);
        // Points at most a third of the lowest corner apart.
        ASSERT_EQ(design.size(), k.Shape.HasLo ? 128u : 64u) << k.Name;
        for (size_t i = 2; i < design.size(); i += 2) {
            const double hz = PointHz(int(i), design.size());
            if (Db(design[i]) < -30)
                continue;
            TFFTNoiseTestDocument doc(Sine(frames, hz, Rate, 0.5));
            TStopAtSink sink;
            TFilterRun run(doc.Store(), {0, frames - 1}, {false, {true, true}}, sink);
            ASSERT_EQ(TBandFilterEngine(design).Run(run, "test"), TTaskOutcome::Done);
            const TSineFit fit = FitSine(doc.Channel(0, 1024, frames - 2048), hz, Rate);
            EXPECT_NEAR(Db(fit.Amplitude / 0.5), Db(design[i]), 0.1) << k.Name << " point " << i;
        }
    }
}

TEST(BandFilterResponse, PointsLieAtMostAThirdOfTheLowestCornerApart)
{
    struct TCase {
        TBandFilterShape Shape;
        TBandFilterSettings Settings;
        int32_t Rate;
        int Points;
    };
    for (const TCase c :
         {TCase{{true, false, false}, {100, 0, 10}, 44100, 1024},
          TCase{{true, true, false}, {1000, 16000, 10}, 44100, 128},
          TCase{{false, true, false}, {0, 300, 10}, 96000, 512}, TCase{{true, true, true}, {2000, 8000, 10}, 44100, 64},
          TCase{{true, false, false}, {50, 0, 10}, 96000, 4096}}) {
        const TBandResponse r = BandFilterResponse(c.Shape, c.Settings, c.Rate);
        EXPECT_EQ(int(r.size()), c.Points) << c.Settings.FrequencyLo << " " << c.Settings.FrequencyHi;
        EXPECT_EQ(TBandFilterEngine::Delay(r), c.Points - 1);
    }
    // Point 0 counts as half a point once the points lie closer than 0.3125 % of half the rate:
    // below a corner of 50 Hz, where 69 Hz would pass DC.
    const TBandResponse h = BandFilterResponse({true, false, false}, {50, 0, 10}, 44100);
    ASSERT_EQ(h.size(), 2048u);
    EXPECT_NEAR(Db(h[0]), -60.0 * std::log2(50 / (44100.0 / 4 / 2048)), 1e-3);
}

// Where a high-pass of the default slope passes -3 dB: within a few per cent of its corner in the
// FIR's own response (scipy's freqz of the taps) and in what the run makes of an impulse, and
// near where sox's sinc high-pass of the same corner has it.
struct TCornerCase {
    int32_t Rate;
    int Corner;
};
class BandCorner : public testing::TestWithParam<TCornerCase> {};

TEST_P(BandCorner, HighPassPassesMinusThreeDecibelsAtItsCorner)
{
    const auto [rate, corner] = GetParam();
    const std::string python = PythonWith("numpy, scipy.signal");
    if (python.empty())
        GTEST_SKIP() << "no python3 with numpy and scipy (scripts/setup installs python3-scipy)";
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    const TBandResponse design = BandFilterResponse({true, false, false}, {corner, 0, 10}, rate);
    const TFaltung fir(design, int(design.size()), false);

    // An impulse through the run and through sox, and the taps, as raw floats.
    constexpr int64_t Frames = 1 << 16;
    std::vector<float> impulse(size_t(Frames), 0.0f);
    impulse[size_t(Frames / 2)] = 1.0f;
    TFFTNoiseTestDocument doc(impulse);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, Frames - 1}, {false, {true, true}}, sink);
    ASSERT_EQ(TBandFilterEngine(design).Run(run, "test"), TTaskOutcome::Done);
    const TTempDir dir;
    const auto write = [&](const char* aName, std::span<const float> aValues) {
        const std::string file = (dir.Path() / aName).string();
        WriteFileBytes(file, std::string(reinterpret_cast<const char*>(aValues.data()), aValues.size_bytes()));
        return file;
    };
    const std::string taps = write("taps.f32", fir.Coefficients()), ran = write("run.f32", doc.Channel(0)),
                      in = write("impulse.f32", impulse), sinc = (dir.Path() / "sinc.f32").string();
    const TToolResult sox = RunTool("sox", {"-t", "f32", "-r", std::to_string(rate), "-c", "1", in, "-t", "f32", sinc,
                                            "sinc", "-t", std::to_string(corner / 5), std::to_string(corner)});
    ASSERT_EQ(sox.ExitCode, 0) << sox.Err;

    // The highest frequency below 1.5 times the corner at which each response is below -3 dB, on
    // a grid of 2 ** 16 points from 0 to 1.5 times the corner (0.02 Hz apart for 1 kHz): the
    // zoomed transform looks only where the corner is.
    const std::string script = R"(
import sys, numpy as np, scipy.signal as s
rate, corner = float(sys.argv[1]), float(sys.argv[2])
points = 2 ** 16
f = np.arange(points) * corner * 1.5 / points
for name in sys.argv[3:]:
    x = np.fromfile(name, dtype=np.float32).astype(float)
    r = s.zoom_fft(x, [0, corner * 1.5], m=points, fs=rate, endpoint=False)
    low = np.nonzero(20 * np.log10(np.abs(r) + 1e-30) < -3)[0]
    print(repr(float(f[low[-1]])))
)";
    const TToolResult r =
        RunTool(python, {"-c", script, std::to_string(rate), std::to_string(corner), taps, ran, sinc});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream out(r.Out);
    double ofTaps = 0, ofRun = 0, ofSox = 0;
    ASSERT_TRUE(out >> ofTaps >> ofRun >> ofSox) << r.Out;
    EXPECT_NEAR(ofTaps / corner, 1.0, 0.05) << ofTaps << " Hz";
    EXPECT_NEAR(ofRun / ofTaps, 1.0, 0.002) << ofRun << " Hz";
    EXPECT_NEAR(ofTaps / ofSox, 1.0, 0.06) << ofTaps << " Hz against " << ofSox << " Hz of sox";
}

INSTANTIATE_TEST_SUITE_P(Table, BandCorner,
                         testing::Values(TCornerCase{44100, 50}, TCornerCase{44100, 100}, TCornerCase{44100, 300},
                                         TCornerCase{44100, 1000}, TCornerCase{96000, 50}, TCornerCase{96000, 100},
                                         TCornerCase{96000, 300}, TCornerCase{96000, 1000}),
                         [](const auto& info) {
                             return std::to_string(info.param.Corner) + "HzAt" + std::to_string(info.param.Rate);
                         });

struct BandForm : testing::Test {
    BandForm() { std::filesystem::remove(ConfigFileName()); }
};

TEST_F(BandForm, EachKindShowsItsCornersAndStoresAMissingOneAsZero)
{
    for (const TKind& k : Kinds) {
        std::unique_ptr<TBandpassFilter> form = k.Create();
        EXPECT_EQ(!form->sedFilterFrequencyLo->isHidden(), k.Shape.HasLo) << k.Name;
        EXPECT_EQ(!form->sedFilterFrequencyHi->isHidden(), k.Shape.HasHi) << k.Name;
        EXPECT_EQ(form->Settings().FrequencyLo, k.Shape.HasLo ? 100 : 0) << k.Name;
        EXPECT_EQ(form->Settings().FrequencyHi, k.Shape.HasHi ? 16000 : 0) << k.Name;
        form->SaveProfile();
        const std::string stored = ReadFileBytes(ConfigFileName());
        EXPECT_NE(stored.find("[" + form->GetSectionName() + "]"), std::string::npos) << k.Name;
        if (!k.Shape.HasLo) {
            EXPECT_NE(stored.find("FrequencyLo=0"), std::string::npos) << stored;
        }
        if (!k.Shape.HasHi) {
            EXPECT_NE(stored.find("FrequencyHi=0"), std::string::npos) << stored;
        }
    }
}

TEST_F(BandForm, ControlsChangeTheResponse)
{
    TBandpassFilter form(nullptr);
    form.SetSampleRate(Rate);
    form.sedFilterFrequencyHi->SetValue(5.5);
    form.sedFiltergrad->SetValue(20);
    EXPECT_EQ(form.Settings().FrequencyHi, 5500);
    EXPECT_EQ(form.Settings().Filtergrad, 20);
    EXPECT_EQ(form.Response(), BandFilterResponse(form.Shape(), {100, 5500, 20}, Rate));
}

// The run's output is aligned with its input, frames outside the range stay, a range shorter than
// the FIR's delay is written completely, and a range inside the document starts without a
// transient: the FIR has heard what comes before it.
TEST_F(BandForm, OutputIsAlignedAndKeptToItsRange)
{
    constexpr int64_t frames = 20000;
    const std::vector<float> x = Sine(frames, 1000, Rate, 0.5);   // well inside the pass band
    struct TCase {
        int64_t Start, End;
    };
    for (const TCase c : {TCase{0, 9999}, TCase{5000, 5040}}) {
        TFFTNoiseTestDocument doc(x);
        TLopassFilter form(nullptr);
        form.SetSampleRate(Rate);
        form.SetStereo(false);
        form.Job.Store = &doc.Store();
        form.Job.RangeStart = c.Start;
        form.Job.RangeEnd = c.End;
        form.Job.DocumentLength = frames;
        ASSERT_TRUE(form.Execute());
        EXPECT_EQ(form.GetSampleDelay(), 63);
        const std::vector<float> y = doc.Channel(0);
        for (int64_t i = 0; i < frames; ++i) {
            if (i < c.Start || i > c.End) {
                ASSERT_EQ(y[size_t(i)], x[size_t(i)]) << i;
            } else if (i >= 128 || c.Start > 0) {
                ASSERT_NEAR(y[size_t(i)], x[size_t(i)], 0.02) << i;
            }
        }
    }
}
