#include "filters/band/ArvFilterBand.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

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

// Point i of the design lies at i / 64 of half the rate.
double PointHz(int i) { return double(i) / BandResponsePoints * Rate / 2; }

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

// A sine at each design point through the filter's run: the gain the output shows follows the
// 64-point design down to -30 dB. The FIR mirrors its points half a point off, so at each point it
// passes the mean of that point and the one below.
TEST(BandFilterEngine, ResponseMatchesTheDesignedPoints)
{
    const int64_t frames = 8192;
    for (const TKind& k : Kinds) {
        const TBandFilterSettings s{k.Shape.HasLo ? 1000 : 0, k.Shape.HasHi ? 8000 : 0, 5};
        const TBandResponse design = BandFilterResponse(k.Shape, s, Rate);
        for (int i = 2; i < BandResponsePoints; ++i) {
            const double expected = (design[size_t(i)] + design[size_t(i - 1)]) / 2;
            if (Db(expected) < -30)
                continue;
            TFFTNoiseTestDocument doc(Sine(frames, PointHz(i), Rate, 0.5));
            TStopAtSink sink;
            TFilterRun run(doc.Store(), {0, frames - 1}, {false, {true, true}}, sink);
            ASSERT_EQ(TBandFilterEngine(design).Run(run, "test"), TTaskOutcome::Done);
            const TSineFit fit = FitSine(doc.Channel(0, 1024, frames - 2048), PointHz(i), Rate);
            EXPECT_NEAR(Db(fit.Amplitude / 0.5), Db(expected), 0.1) << k.Name << " point " << i;
        }
    }
}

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
