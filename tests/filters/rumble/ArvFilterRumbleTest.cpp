/*
 * Checks the filters that silence ranges of spectrum bins, first as arithmetic and then on sound.
 * Table cases compare the ranges worked out from edge frequencies, rate and bin count with
 * hand-set ones. The fixture then runs the rumble and notch forms over six seconds of synthetic
 * tones held in a test document, and the level of each tone before and after tells what was
 * removed and what was kept. One test calls the pass directly to cancel it, and the last works the
 * notch form's controls without sound.
 */
#include "filters/rumble/ArvFilterRumble.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

namespace {

const bool filterRumbleKeys[] = {RegisterTxrKeys("arvfilterrumpel.txr", {"Processing"}),
                                 RegisterTxrKeys("arvfilternotch.txr", {"Processing"})};
// These initialisers run before main, when no widget can be made yet, so a factory is handed over
// instead of a window.
const bool filterRumbleWindows[] = {
    RegisterTxrWindow("TRumpelFilter", [] { return std::make_unique<TRumpelFilter>(nullptr); }),
    RegisterTxrWindow("TNotchFilter", [] { return std::make_unique<TNotchFilter>(nullptr); }),
};

constexpr int FilterRumbleRate = 44100;
constexpr int64_t FilterRumbleFrames = 6 * FilterRumbleRate;

// The level of a tone of the given frequency in the middle of X, in dB of its amplitude.
double ToneDb(const std::vector<float>& aX, double aHz)
{
    // Drops one second at each end, so edge effects of the filter stay out of the fit; the input
    // must be longer than two seconds.
    const std::vector<float> middle(aX.begin() + FilterRumbleRate, aX.end() - FilterRumbleRate);
    // The tiny addend keeps the logarithm finite for a tone wholly gone: amplitude 0 reads as -240
    // dB.
    return 20 * std::log10(FitSine(middle, aHz, FilterRumbleRate).Amplitude + 1e-12);
}

}   // namespace

// Stands outside the unnamed namespace because gtest finds it by argument-dependent lookup, which
// does not search there.
void PrintTo(const TBinRange& aRange, std::ostream* aOut) { *aOut << aRange.First << ".." << aRange.Last; }

namespace {

struct BinCase {
    const char* Name;
    std::vector<TBinRange> Got, Expected;
};
class FilterBins : public testing::TestWithParam<BinCase> {};

}   // namespace

TEST_P(FilterBins, AreThoseOfTheSettings) { EXPECT_EQ(GetParam().Got, GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, FilterBins,
    testing::Values(
        BinCase{"Rumble30Hz", {RumbleBins(30, FilterRumbleRate, 8192)}, {{0, 10}}},
        // Bins past the spectrum are not there to clear.
        BinCase{"RumbleClampedToTheSpectrum", {RumbleBins(300, 400, 8192)}, {{0, 8191}}},
        BinCase{"Notch50HzOneHarmonic", NotchBins({45, 55, 1}, FilterRumbleRate, 16384), {{33, 41}, {70, 78}}},
        BinCase{"NotchFundamentalOnly", NotchBins({45, 55, 0}, FilterRumbleRate, 16384), {{33, 41}}},
        BinCase{"NotchEdgesTheWrongWayRound", NotchBins({50, 50, 0}, FilterRumbleRate, 16384), {{37, 38}}},
        // At 8 kHz the band around 4000 Hz is the last that starts below half the
        // rate: it is cut at the top bin, and those above it are skipped.
        BinCase{"NotchHarmonicsStopAtHalfTheRate", {NotchBins({45, 55, 99}, 8000, 16384).back()}, {{16363, 16383}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FilterBinsCount, NotchHarmonicsAboveHalfTheRateAreSkipped)
{
    const std::vector<TBinRange> bins = NotchBins({45, 55, 99}, 8000, 16384);
    // The settings ask for a fundamental and 99 harmonics, but centres at multiples of 50 Hz reach
    // 4000 Hz at the 80th band; the next would start at 4045 Hz.
    EXPECT_EQ(bins.size(), 80u);
    for (const TBinRange& b : bins)
        EXPECT_LE(b.Last, 16383);
}

struct BinClearForm : testing::Test {
    // Removes the configuration file so that no settings stored earlier reach the forms, whose
    // untouched controls the tests rely on.
    BinClearForm() { std::filesystem::remove(ConfigFileName()); }
    // Both range ends are inclusive. Controls must be set before this call, since it executes the
    // form at once.
    void Run(TFilterForm& aForm, TFFTNoiseTestDocument& aDoc, int64_t aStart, int64_t aEnd)
    {
        aForm.SetSampleRate(FilterRumbleRate);
        aForm.SetStereo(true);
        aForm.Job.Store = &aDoc.Store();
        aForm.Job.RangeStart = aStart;
        aForm.Job.RangeEnd = aEnd;
        aForm.Job.DocumentLength = aDoc.Length();
        ASSERT_TRUE(aForm.Execute());
        EXPECT_TRUE(aForm.Modified());
    }
};

// Mains hum with eleven harmonics under a 1 kHz tone: every harmonic drops by at least 30 dB,
// the tone stays within 0.1 dB.
TEST_F(BinClearForm, NotchRemovesHumAndItsHarmonicsAndKeeps1kHz)
{
    std::vector<float> x = Sine(FilterRumbleFrames, 1000, FilterRumbleRate, 0.3);
    // Twelve tones, 50 to 600 Hz, match the fundamental plus the 11 harmonics set below; the 1 kHz
    // tone lies above the highest notch.
    for (int h = 1; h <= 12; ++h) {
        const std::vector<float> hum = Sine(FilterRumbleFrames, 50.0 * h, FilterRumbleRate, 0.03, h);
        for (int64_t i = 0; i < FilterRumbleFrames; ++i)
            x[size_t(i)] += hum[size_t(i)];
    }
    TFFTNoiseTestDocument doc(x);
    TNotchFilter form(nullptr);
    form.sedHarmonics->SetValue(11);
    Run(form, doc, 0, FilterRumbleFrames - 1);
    const std::vector<float> y = doc.Channel(1);
    for (int h = 1; h <= 12; ++h)
        EXPECT_LT(ToneDb(y, 50.0 * h), ToneDb(x, 50.0 * h) - 30) << h * 50 << " Hz";
    EXPECT_NEAR(ToneDb(y, 1000), ToneDb(x, 1000), 0.1);
}

TEST_F(BinClearForm, RumbleRemoves15HzAndKeeps100Hz)
{
    std::vector<float> x = Sine(FilterRumbleFrames, 100, FilterRumbleRate, 0.3);
    const std::vector<float> rumble = Sine(FilterRumbleFrames, 15, FilterRumbleRate, 0.2);
    for (int64_t i = 0; i < FilterRumbleFrames; ++i)
        x[size_t(i)] += rumble[size_t(i)];
    TFFTNoiseTestDocument doc(x);
    TRumpelFilter form(nullptr);
    Run(form, doc, 0, FilterRumbleFrames - 1);
    const std::vector<float> y = doc.Channel(0);
    EXPECT_LT(ToneDb(y, 15), ToneDb(x, 15) - 30);
    EXPECT_NEAR(ToneDb(y, 100), ToneDb(x, 100), 0.2);
}

// The engine's block of delay is made up for: a range in the middle comes out aligned with the
// input, and nothing outside it changes.
TEST_F(BinClearForm, OutputStartsAtTheRangeAligned)
{
    const std::vector<float> x = Sine(FilterRumbleFrames, 1000, FilterRumbleRate, 0.3);
    TFFTNoiseTestDocument doc(x);
    TRumpelFilter form(nullptr);
    // The odd 123 frames keep the start off any round block boundary.
    const int64_t start = FilterRumbleRate + 123, end = 3 * FilterRumbleRate;
    Run(form, doc, start, end);
    const std::vector<float> y = doc.Channel(0);
    for (int64_t i = 0; i < FilterRumbleFrames; ++i) {
        if (i < start || i > end) {
            ASSERT_EQ(y[size_t(i)], x[size_t(i)]) << i;
        } else {
            // Tight enough to catch a shift of a single frame, which would change this tone by up
            // to 0.3 * 2 * pi * 1000 / 44100, about 0.043.
            ASSERT_NEAR(y[size_t(i)], x[size_t(i)], 2e-3) << i;
        }
    }
}

TEST_F(BinClearForm, CancelStopsTheRun)
{
    TFFTNoiseTestDocument doc(Sine(FilterRumbleFrames, 15, FilterRumbleRate, 0.3));
    TStopAtSink sink(FilterRumbleRate);
    TFilterRun run(doc.Store(), {0, FilterRumbleFrames - 1}, {}, sink);
    EXPECT_EQ(ClearBinsPass(run, RumbleMdctSize, {RumbleBins(30, FilterRumbleRate, RumbleMdctSize)}, "x"),
              TTaskOutcome::Cancelled);
    // The stop is set at one second, so the pass may overrun it by less than another second of the
    // six.
    EXPECT_LT(sink.Furthest, 2 * FilterRumbleRate);
}

TEST_F(BinClearForm, NotchOkOnlyWhileTheLowerEdgeIsBelowTheUpper)
{
    TNotchFilter form(nullptr);
    form.sedLoFrequency->SetValue(60);
    EXPECT_FALSE(form.Foot.Buttons.Ok->isEnabled());
    // The preset moves both edges, to 55 and 65, which puts them in order again and leaves the
    // harmonics at 1.
    form.Btn60->click();
    EXPECT_TRUE(form.Foot.Buttons.Ok->isEnabled());
    EXPECT_EQ(form.SettingsFromControls(), (TNotchSettings{55, 65, 1}));
    form.Btn50->click();
    EXPECT_EQ(form.SettingsFromControls(), (TNotchSettings{45, 55, 1}));
}
