#include "trackprocessor/TrackLevelFilter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The band the track splitter listens to: 500 Hz to 3 kHz passes, rumble and hiss do not. (The
// high-pass is the input less the low-pass: it falls by 6 dB an octave only.)
struct TBandCase {
    const char* Name;
    int Rate;
    double Frequency, MinDb, MaxDb;
};
void PrintTo(const TBandCase& c, std::ostream* os) { *os << c.Name; }
class TrackLevelFilterBand : public testing::TestWithParam<TBandCase> {};

TEST_P(TrackLevelFilterBand, PassesTheMiddleBand)
{
    const TBandCase& c = GetParam();
    TTrackLevelFilter filter(c.Rate);
    // Quiet enough for the filter's clamp to stay out of it.
    const double gain = ToneGainDb([&](double x) { return filter.Process(float(x * 0.25)) / 0.25; }, c.Frequency,
                                   c.Rate, c.Rate / 2, c.Rate / 2);
    EXPECT_GE(gain, c.MinDb);
    EXPECT_LE(gain, c.MaxDb);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackLevelFilterBand,
                         testing::Values(TBandCase{"Rumble20Hz", 44100, 20, -100, -24},
                                         TBandCase{"Hum100Hz", 44100, 100, -100, -9},
                                         TBandCase{"Middle1200Hz", 44100, 1200, -1.5, 1.5},
                                         TBandCase{"Hiss12kHz", 44100, 12000, -100, -20},
                                         TBandCase{"Middle1200HzAt96kHz", 96000, 1200, -1.5, 1.5},
                                         TBandCase{"Hiss12kHzAt96kHz", 96000, 12000, -100, -20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TrackLevelFilter, NewRateRebuildsTheStagesAndTheDelay)
{
    TTrackLevelFilter filter;
    EXPECT_EQ(filter.Frequency(), 44100);
    EXPECT_EQ(filter.SampleDelay(), 13 * 44);
    filter.SetFrequency(8000);
    EXPECT_EQ(filter.Frequency(), 8000);
    EXPECT_EQ(filter.SampleDelay(), 13 * 8);
    // The corners are those of the new rate: a filter left at 44.1 kHz would put them at 90 Hz and
    // 544 Hz.
    const auto gain = [&](double aFrequency) {
        filter.Reset();
        return ToneGainDb([&](double x) { return filter.Process(float(x * 0.25)) / 0.25; }, aFrequency, 8000, 4000,
                          4000);
    };
    EXPECT_NEAR(gain(1200), 0, 1.5);
    EXPECT_LT(gain(100), -9);
}

}   // namespace
