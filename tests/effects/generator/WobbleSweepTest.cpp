/*
 * Compares the generated frequency sweep with one made by sox and checks which text settings are
 * accepted for it. The comparison validates the settings, starts the sweep, draws samples until
 * the period is done, and then transforms both signals frame by frame to find the strongest bin of
 * each. The settings check needs no sweep: it passes texts and a sample rate through the
 * validation and looks at the result. Without sox only the comparison is skipped.
 */
#include "effects/generator/WobbleSweep.h"

#include "dsp/fft.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int SweepRate = 44100;
// One bin is 44100 / 1024, about 43 Hz wide.
constexpr int SweepFrame = 1024;

// The strongest bin of a windowed transform of Frame samples from At.
int StrongestBin(TFFT& aFft, const std::vector<float>& aSignal, size_t aAt)
{
    // The caller must leave a whole frame after At, as nothing here checks the signal's length.
    std::copy_n(aSignal.begin() + ptrdiff_t(aAt), SweepFrame, aFft.TimeBuffer().begin());
    aFft.Forward(false);
    int best = 0;
    // The strict comparison keeps the lowest bin when several are equally strong, so silence gives
    // bin 0.
    for (int k = 1; k < aFft.HSize(); ++k)
        if (aFft.GetMagnitude(k) > aFft.GetMagnitude(best))
            best = k;
    return best;
}

struct SettingsCase {
    const char* Name;
    const char* Low;
    const char* High;
    const char* Period;
    int Rate;
    bool Valid;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.Name; }

class WobbleSettingsCheck : public testing::TestWithParam<SettingsCase> {};

}   // namespace

// Over one period of 2 s our sweep and sox's linear sweep from 10 Hz to 22,050 Hz have their
// strongest frequency in the same place, frame after frame; then the period is over. (In sox,
// "10:22050" is the linear sweep; "10-22050" would be an exponential one.)
TEST(WobbleSweep, RisesLinearlyLikeSoxSynth)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::vector<int16_t> theirs16 = SoxSweep16(1, 2, "10:22050", 0.5);
    ASSERT_EQ(theirs16.size(), size_t(2 * SweepRate));
    // The 16-bit values are not scaled to 1.0. That does no harm, because bins are only compared
    // within one transform and the scale cancels out.
    std::vector<float> theirs(theirs16.begin(), theirs16.end());

    const std::optional<TWobbleSettings> settings = ValidateWobbleSettings("10", "22050", "2", SweepRate);
    ASSERT_TRUE(settings);
    TWobbleSweep sweep;
    sweep.Start(*settings, SweepRate);
    EXPECT_EQ(sweep.PeriodLength(), 2 * SweepRate);
    std::vector<float> ours;
    // The sweep itself ends this loop, so the size check below also proves that the period is over
    // after exactly 88,200 samples.
    while (!sweep.PeriodDone())
        ours.push_back(float(sweep.Next(WobbleAmplitude(-6))));
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_NEAR(*std::ranges::max_element(ours), 0.5, 0.01) << "-6 dB is about half of full scale";

    TFFT fft;
    fft.SetSize(SweepFrame);
    fft.SetFilter(true);
    int frames = 0;
    // Only whole frames are compared: 86 * 1024 is 88,064, and the last 136 samples are left out.
    // The count after the loop makes sure that the comparison really ran.
    for (size_t at = 0; at + SweepFrame <= ours.size(); at += SweepFrame, ++frames) {
        const int mine = StrongestBin(fft, ours, at), sox = StrongestBin(fft, theirs, at);
        // Within one frame the sweep rises by about 256 Hz, or six bins, so the peak is broad and
        // may fall one bin apart in the two signals.
        EXPECT_LE(std::abs(mine - sox), 1) << "frame at " << at;
    }
    EXPECT_EQ(frames, 86);
}

TEST_P(WobbleSettingsCheck, TakesOnlyWhatIsInBounds)
{
    const SettingsCase& c = GetParam();
    const std::optional<TWobbleSettings> s = ValidateWobbleSettings(c.Low, c.High, c.Period, c.Rate);
    ASSERT_EQ(s.has_value(), c.Valid);
    if (s) {
        // std::stod throws on a text such as "abc", so it is reached only for accepted settings.
        // It skips leading blanks and stops at trailing ones, which makes " 10 " compare as 10.
        EXPECT_EQ(s->LowFrequency, std::stod(c.Low));
        EXPECT_EQ(s->HighFrequency, std::stod(c.High));
        EXPECT_EQ(s->Period, std::stod(c.Period));
    }
}

// Limits are tested from both sides where possible: a span of 109 - 10 = 99 Hz fails and 100
// passes. Half the rate is itself allowed, as 11025 at 22050 shows, while 22051 at 44100 is not.
INSTANTIATE_TEST_SUITE_P(Table, WobbleSettingsCheck,
                         testing::Values(SettingsCase{"DocumentAt22050", "1", "11025", "10", 22050, true},
                                         SettingsCase{"SpanOf99", "10", "109", "10", 44100, false},
                                         SettingsCase{"SpanOf100", "10", "110", "10", 44100, true},
                                         SettingsCase{"LowBelow1Hz", "0.5", "1000", "10", 44100, false},
                                         SettingsCase{"HighAboveHalfTheRate", "10", "22051", "10", 44100, false},
                                         SettingsCase{"PeriodOf1s", "10", "1000", "1", 44100, true},
                                         SettingsCase{"PeriodBelow1s", "10", "1000", "0.5", 44100, false},
                                         SettingsCase{"PeriodOf100s", "10", "1000", "100", 44100, true},
                                         SettingsCase{"PeriodAbove100s", "10", "1000", "101", 44100, false},
                                         SettingsCase{"NoNumber", "abc", "1000", "10", 44100, false},
                                         SettingsCase{"EmptyPeriod", "10", "1000", "", 44100, false},
                                         SettingsCase{"Blanks", " 10 ", "1000", "10", 44100, true}),
                         [](const auto& info) { return std::string(info.param.Name); });
