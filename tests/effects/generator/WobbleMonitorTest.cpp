#include "effects/generator/WobbleMonitor.h"

#include "effects/generator/WobbleSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int MonitorRate = 44100;
constexpr double VolumeFactor = 0.1;   // -20 dB

// A steady sine in the middle of Bin, at Amplitude of full scale 1.0, fills the output FIFO.
void FeedTone(TWobbleMonitor& aMonitor, double aBin, double aAmplitude)
{
    for (int n = 0; n < WobbleFftSize; ++n)
        aMonitor.PushOutput(float(aAmplitude * std::sin(2 * std::numbers::pi * aBin * n / WobbleFftSize)));
}

TWobbleStep AnalyseTone(TWobbleMonitor& aMonitor, double aBin, double aAmplitude)
{
    FeedTone(aMonitor, aBin, aAmplitude);
    return aMonitor.Analyse(false, false, VolumeFactor);
}

bool AllFinite(std::span<const double> aValues)
{
    return std::ranges::all_of(aValues, [](double v) { return std::isfinite(v); });
}

struct JumpCase {
    const char* Name;
    int Back;        // bins the peak moves down
    bool NewSweep;   // taken as the start of a new sweep, else as jitter
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.Name; }

class WobblePeakJump : public testing::TestWithParam<JumpCase> {};

}   // namespace

// The generated samples are full scale 1.0; a tone at -20 dB registers at about -12 dB of the
// 16-bit scale (the Hann window halves it, the scale of 5/32768 makes it 2.5 times that), and
// every bin below the first peak takes its level.
TEST(WobbleMonitor, AGeneratedToneRegistersAtItsBin)
{
    TWobbleMonitor monitor;
    ASSERT_EQ(AnalyseTone(monitor, 100, 0.1), TWobbleStep::Updated);
    EXPECT_EQ(monitor.LastPeak(), 100);
    EXPECT_EQ(monitor.PreviousPeak(), -1);
    const double q = monitor.Response()[100];
    EXPECT_NEAR(20 * std::log10(q), 20 * std::log10(0.25), 0.1);
    EXPECT_EQ(monitor.Response()[0], q);
    EXPECT_EQ(monitor.Response()[101], 0.0);
    EXPECT_NEAR(monitor.Live()[100], q, 1e-9);

    // Up the sweep: the bins between fill in a ramp that ends one step short of the new level.
    ASSERT_EQ(AnalyseTone(monitor, 110, 0.2), TWobbleStep::Updated);
    const double q2 = 2 * q;
    EXPECT_EQ(monitor.PreviousPeak(), 100);
    EXPECT_NEAR(monitor.Response()[105], q + 5 * (q2 - q) / 11, 1e-3 * q);
    EXPECT_NEAR(monitor.Response()[110], q + 10 * (q2 - q) / 11, 1e-3 * q);
    // The same bin again moves a quarter of the way.
    const double before = monitor.Response()[110];
    ASSERT_EQ(AnalyseTone(monitor, 110, 0.2), TWobbleStep::Updated);
    EXPECT_NEAR(monitor.Response()[110], (3 * before + q2) / 4, 1e-3 * q);
}

// DC, a tone too weak to count, and silence leave the response and the peaks alone.
TEST(WobbleMonitor, NoPeakLeavesTheCurvesUnchanged)
{
    TWobbleMonitor monitor;
    ASSERT_EQ(AnalyseTone(monitor, 300, 0.1), TWobbleStep::Updated);
    const std::vector<double> response(monitor.Response().begin(), monitor.Response().end());
    for (int n = 0; n < WobbleFftSize; ++n)
        monitor.PushOutput(0.5f);
    EXPECT_EQ(monitor.Analyse(false, false, VolumeFactor), TWobbleStep::None) << "bin 0";
    EXPECT_EQ(AnalyseTone(monitor, 200, 1e-5), TWobbleStep::None) << "below 0.0001";
    monitor.ClearFifos();
    EXPECT_EQ(monitor.Analyse(false, false, VolumeFactor), TWobbleStep::None) << "silence";
    EXPECT_TRUE(std::ranges::equal(monitor.Response(), response));
    EXPECT_EQ(monitor.LastPeak(), 300);
}

TEST_P(WobblePeakJump, MoreThanThreeBinsBackIsANewSweep)
{
    const JumpCase& c = GetParam();
    TWobbleMonitor monitor;
    ASSERT_EQ(AnalyseTone(monitor, 200, 0.1), TWobbleStep::Updated);
    const double at200 = monitor.Response()[200];
    const TWobbleStep step = AnalyseTone(monitor, 200 - c.Back, 0.3);
    if (!c.NewSweep) {
        EXPECT_EQ(step, TWobbleStep::None);
        EXPECT_EQ(monitor.LastPeak(), 200);
        EXPECT_EQ(monitor.Response()[200 - c.Back], at200);
        return;
    }
    EXPECT_EQ(step, TWobbleStep::Updated);
    EXPECT_EQ(monitor.LastPeak(), 200 - c.Back);
    EXPECT_EQ(monitor.PreviousPeak(), -1);
    EXPECT_EQ(monitor.Response()[WobbleBins - 1], at200) << "the bins above the old peak took its level";
    EXPECT_NEAR(monitor.Response()[0], 3 * at200, 1e-3 * at200) << "the new sweep starts from its first peak";
}

INSTANTIATE_TEST_SUITE_P(Table, WobblePeakJump,
                         testing::Values(JumpCase{"OneBin", 1, false}, JumpCase{"ThreeBins", 3, false},
                                         JumpCase{"FourBins", 4, true}, JumpCase{"FarBack", 150, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The internal loop through the real sweep, analysed every 882 samples as the window is: the
// first sweep start after asking ends the waiting, the second calibrates, and the sweep after
// that reads flat at the volume's level wherever it went, with nothing infinite or NaN.
TEST(WobbleMonitor, TwoSweepsCalibrateFlat)
{
    const std::optional<TWobbleSettings> settings = ValidateWobbleSettings("100", "20000", "1", MonitorRate);
    ASSERT_TRUE(settings);
    TWobbleSweep sweep;
    TWobbleMonitor monitor;
    sweep.Start(*settings, MonitorRate);
    monitor.SetWaiting(true);
    std::vector<TWobbleStep> events;
    bool calibrating = true;
    const double amplitude = WobbleAmplitude(-20);
    for (int period = 0; period < 4; ++period) {
        for (int n = 1; n <= MonitorRate; ++n) {
            monitor.PushOutput(float(sweep.Next(amplitude)));
            if (n % 882 == 0) {
                const TWobbleStep step = monitor.Analyse(false, calibrating, VolumeFactor);
                if (step == TWobbleStep::CalibrationStarted || step == TWobbleStep::Calibrated)
                    events.push_back(step);
                if (step == TWobbleStep::Calibrated)
                    calibrating = false;
            }
        }
        ASSERT_TRUE(sweep.PeriodDone());
        sweep.Start(*settings, MonitorRate);
        monitor.ClearFifos();
    }
    EXPECT_EQ(events, (std::vector{TWobbleStep::CalibrationStarted, TWobbleStep::Calibrated}));
    EXPECT_FALSE(monitor.Waiting());
    EXPECT_TRUE(AllFinite(monitor.Calibration()));
    EXPECT_TRUE(AllFinite(monitor.Live()));
    EXPECT_TRUE(AllFinite(monitor.Response()));
    // 100 Hz to 20 kHz: bins 10 to 1857; the edges see the sweep only half.
    const int first = 30, last = 1820;
    for (int i = first; i <= last; ++i)
        ASSERT_NEAR(20 * std::log10(monitor.Response()[size_t(i)] / VolumeFactor), 0.0, 1.0) << "bin " << i;
}
