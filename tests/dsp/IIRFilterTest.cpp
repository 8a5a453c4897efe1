/*
 * Checks the designed filters by measuring sine gains and comparing them with the closed formulas
 * of the Butterworth and Chebyshev prototypes. One table of cases drives both sides: Make builds
 * the filter from a case, and IIRFilterPrototypeDb maps the probe frequency back to the prototype
 * for the same case. The other tests cover the limits on the order, the normalised peak, the
 * stability verdict and corners at or beyond half the rate.
 */
#include "dsp/IIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "support/Signals.h"

namespace {

constexpr double Pi = std::numbers::pi;

// A low-pass uses only High and a high-pass only Low, with 0 in the other; a band-pass uses both.
// Order is that of the finished filter, which for a band-pass is twice that of its prototype.
struct FilterCase {
    const char* Name;
    TIIRPrototype Prototype;
    TIIRBandType Band;
    int Order;
    double Rate, Low, High;
};

// Design comes last, once every setting is in place.
TIIRFilter Make(const FilterCase& c)
{
    TIIRFilter f;
    f.SetPrototype(c.Prototype);
    f.SetBandType(c.Band);
    f.SetSampleRate(c.Rate);
    f.SetLowFrequency(c.Low);
    f.SetHighFrequency(c.High);
    f.SetOrder(c.Order);
    f.Design();
    return f;
}

// The analogue prototype of order n at the normalised frequency x (1 = its corner), with the
// standard mappings of the bilinear transform onto the digital frequency f.
double IIRFilterPrototypeDb(const FilterCase& c, double f)
{
    const double nyquist = c.Rate / 2;
    const bool band = c.Band == TIIRBandType::BandPass;
    const int n = band ? c.Order / 2 : c.Order;
    // Width is the corner of the equivalent low-pass. A high-pass is treated as a low-pass
    // mirrored about half of nyquist: a corner at 200 Hz with nyquist 22050 becomes 21850.
    const double width = c.Band == TIIRBandType::LowPass    ? c.High
                         : c.Band == TIIRBandType::HighPass ? nyquist - c.Low
                                                            : c.High - c.Low;
    // The corner on the tangent scale of the bilinear transform; 11025 Hz at a rate of 44100 gives
    // tan(pi/4) = 1.
    const double w = std::tan(Pi / 2 * width / nyquist);
    double theta = Pi * f / nyquist;   // the low-pass prototype's digital frequency
    // The mirror sends f = Low to the angle of the width above, so the high-pass corner also ends
    // at x = 1.
    if (c.Band == TIIRBandType::HighPass)
        theta = Pi - theta;
    if (band) {
        // z^-1 -> -z^-1 (z^-1 - alpha) / (1 - alpha z^-1) takes the low-pass onto the band-pass.
        const double alpha =
            std::cos(Pi / 2 * (c.Low + c.High) / nyquist) / std::cos(Pi / 2 * (c.High - c.Low) / nyquist);
        // Both band edges come out at plus or minus pi * width / nyquist, so either one gives x =
        // 1; the sign is dropped by the fabs below.
        const std::complex<double> zi = std::polar(1.0, -theta);
        theta = -std::arg(-zi * (zi - alpha) / (1.0 - alpha * zi));
    }
    const double x = std::fabs(std::tan(theta / 2)) / w;
    if (c.Prototype == TIIRPrototype::Butterworth)
        return -10 * std::log10(1 + std::pow(x, 2 * n));
    // About 0.2589. At the corner t is 1, so the result is -10 log10(1.2589), or -1 dB.
    const double eps2 = std::pow(10.0, 0.1) - 1;   // 1 dB ripple
    // The Chebyshev polynomial of order n needs two forms, since acos is defined only up to 1 and
    // acosh only from 1. Inside the band t swings between -1 and 1, which makes the ripple; beyond
    // it t grows without limit.
    const double t = x <= 1 ? std::cos(n * std::acos(x)) : std::cosh(n * std::acosh(x));
    return -10 * std::log10(1 + eps2 * t * t);
}

class IIRResponse : public testing::TestWithParam<FilterCase> {};

TEST_P(IIRResponse, SinesFollowTheAnaloguePrototype)
{
    const FilterCase& c = GetParam();
    TIIRFilter f = Make(c);
    ASSERT_TRUE(f.CheckStable());
    for (double probe : {0.2, 0.5, 0.9, 1.0, 1.1, 1.5, 2.5}) {
        // Probes around the corners: below, at and above the band.
        const double fc = c.Band == TIIRBandType::HighPass ? c.Low : c.High;
        // For a band-pass the factors are rescaled so that 0.2 falls on Low and 1.0 on High: with
        // 3000 to 5000 Hz, 0.5 gives 3750 Hz and 2.5 gives 8750 Hz. The other types just multiply
        // their corner.
        const double freq =
            c.Band == TIIRBandType::BandPass ? c.Low + (c.High - c.Low) * (probe - 0.2) / 0.8 : fc * probe;
        // High corners push some probes past half the rate, where no tone can be sampled: 2.5 *
        // 21168 is 52920 Hz, but the limit at 96000 is 48000.
        if (freq <= 0 || freq >= c.Rate / 2)
            continue;
        const double expected = IIRFilterPrototypeDb(c, freq);
        if (expected < -90)
            continue;   // below what a float sine fit resolves
        // Without this the ringing of the previous probe would leak into the measurement.
        f.Reset();
        const double dB =
            ToneGainDb([&](double x) { return f.Process(x); }, freq, c.Rate, int64_t(c.Rate), int64_t(c.Rate / 2));
        // The tolerance widens with the attenuation: 0.02 dB near 0 dB, but 0.12 dB at -50 dB.
        EXPECT_NEAR(dB, expected, 0.02 + std::fabs(expected) * 0.002) << freq << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IIRResponse,
    testing::Values(
        FilterCase{"ButterworthLowPass2", TIIRPrototype::Butterworth, TIIRBandType::LowPass, 2, 44100, 0, 11025},
        FilterCase{"ButterworthLowPass5", TIIRPrototype::Butterworth, TIIRBandType::LowPass, 5, 48000, 0, 4000},
        FilterCase{"ButterworthHighPass3", TIIRPrototype::Butterworth, TIIRBandType::HighPass, 3, 44100, 200, 0},
        FilterCase{"ChebyshevLowPass6", TIIRPrototype::Chebyshev, TIIRBandType::LowPass, 6, 44100, 0, 10000},
        FilterCase{"ChebyshevLowPass5", TIIRPrototype::Chebyshev, TIIRBandType::LowPass, 5, 32000, 0, 3000},
        FilterCase{"ChebyshevLowPass12", TIIRPrototype::Chebyshev, TIIRBandType::LowPass, 12, 96000, 0, 21168},
        FilterCase{"ChebyshevHighPass4", TIIRPrototype::Chebyshev, TIIRBandType::HighPass, 4, 44100, 1000, 0},
        FilterCase{"ChebyshevBandPass4", TIIRPrototype::Chebyshev, TIIRBandType::BandPass, 4, 44100, 2000, 6000},
        FilterCase{"ChebyshevBandPass6", TIIRPrototype::Chebyshev, TIIRBandType::BandPass, 6, 44100, 3000, 5000},
        // Wide bands: the real prototype pole turns into two real band-pass poles.
        FilterCase{"ButterworthWideBandPass2", TIIRPrototype::Butterworth, TIIRBandType::BandPass, 2, 44100, 1000,
                   16000},
        FilterCase{"ChebyshevWideBandPass6", TIIRPrototype::Chebyshev, TIIRBandType::BandPass, 6, 44100, 500, 15000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TIIRFilter, OrderIsKeptWithinOneToSixteenAndEvenForBandPass)
{
    TIIRFilter f;
    EXPECT_EQ(f.Order(), 2);
    f.SetOrder(0);
    EXPECT_EQ(f.Order(), 1);
    f.SetOrder(17);
    EXPECT_EQ(f.Order(), 16);
    // An odd order is accepted for a low-pass but goes up to the next even one for a band-pass,
    // whichever of the two is set first: 3 becomes 4 and 5 becomes 6. The limit of 16 is even
    // already.
    f.SetOrder(3);
    f.SetBandType(TIIRBandType::BandPass);
    EXPECT_EQ(f.Order(), 4);
    f.SetOrder(5);
    EXPECT_EQ(f.Order(), 6);
    f.SetOrder(17);
    EXPECT_EQ(f.Order(), 16);
}

TEST(TIIRFilter, NormalisedPeakIsZeroDecibelsWithTheRippleBelowIt)
{
    for (TIIRPrototype p : {TIIRPrototype::Butterworth, TIIRPrototype::Chebyshev}) {
        TIIRFilter f = Make({"", p, TIIRBandType::LowPass, 2, 44100, 0, 11025});
        std::vector<double> response(1000);
        EXPECT_NEAR(f.ResponseDB(response, 1000), 0.0, 1e-5);   // the design samples 10000 points
        // 11025 Hz is point 500 of 1000: -3 dB for Butterworth, -1 dB (the ripple) for Chebyshev.
        EXPECT_NEAR(response[500], p == TIIRPrototype::Butterworth ? -3.0103 : -1.0, 1e-3);
        // Below the corner Butterworth falls steadily towards -3.01 dB, while the second-order
        // Chebyshev starts at -1 dB, rises to its peak and returns to -1 dB. The bounds leave a
        // little room for rounding.
        for (int i = 0; i < 500; ++i)
            ASSERT_GE(response[size_t(i)], p == TIIRPrototype::Butterworth ? -3.02 : -1.001);
    }
}

TEST(TIIRFilter, StabilityIsTestedOncePerDesign)
{
    // A second CheckStable that ran the test again would clear the histories in between.
    const FilterCase c{"", TIIRPrototype::Chebyshev, TIIRBandType::LowPass, 8, 44100, 0, 5000};
    // Two equal filters run side by side, and only one is asked again halfway; any change to its
    // state would split their outputs from sample 200 on.
    TIIRFilter once = Make(c), twice = Make(c);
    ASSERT_TRUE(once.CheckStable());
    ASSERT_TRUE(twice.CheckStable());
    const auto x = SeededNoise(400, 2, 0.5f);
    for (size_t i = 0; i < x.size(); ++i) {
        if (i == 200) {
            EXPECT_TRUE(twice.CheckStable());
        }
        ASSERT_EQ(once.Process(x[i]), twice.Process(x[i])) << i;
    }
    twice.SetHighFrequency(6000);   // a change asks for a new design and a new test
    EXPECT_TRUE(twice.CheckStable());
    // Silence in must give exact silence out, so nothing of the noise before may survive the new
    // design and its test.
    EXPECT_EQ(twice.Process(0.0), 0.0);
}

TEST(TIIRFilter, UnstableHighOrderIsReported)
{
    // Twelve poles crowded near z = 1 overflow the direct form's precision.
    TIIRFilter f = Make({"", TIIRPrototype::Chebyshev, TIIRBandType::LowPass, 12, 192000, 0, 40});
    EXPECT_FALSE(f.CheckStable());
    // Changing the order alone must discard the old verdict; no call to Design is needed in
    // between.
    f.SetOrder(2);
    EXPECT_TRUE(f.CheckStable());
}

// Low and High follow the same convention as in FilterCase; prototype, order and rate are supplied
// by the test.
struct CornerCase {
    const char* Name;
    TIIRBandType Band;
    double Low, High;
};
class CornerAtNyquist : public testing::TestWithParam<CornerCase> {};

// Corners at or above half the rate are used just below it instead of giving infinite tangents.
TEST_P(CornerAtNyquist, DesignStaysFinite)
{
    const CornerCase& c = GetParam();
    for (TIIRPrototype p : {TIIRPrototype::Butterworth, TIIRPrototype::Chebyshev}) {
        TIIRFilter f = Make({"", p, c.Band, 4, 44100, c.Low, c.High});
        // The span is empty because only the returned value matters here.
        EXPECT_TRUE(std::isfinite(f.ResponseDB({}, 1000)));
        // The verdict is left open on purpose: the test asks only that the outputs stay finite,
        // stable or not.
        f.CheckStable();
        for (float v : SeededNoise(2000, 3, 0.5f)) {
            ASSERT_TRUE(std::isfinite(f.Process(v)));
        }
    }
}

// Half the rate is 22050 Hz, so the first case sits exactly on the limit, where the tangent of
// pi/2 would arise, and the others lie beyond it. The band-pass has only its upper corner out of
// range.
INSTANTIATE_TEST_SUITE_P(Table, CornerAtNyquist,
                         testing::Values(CornerCase{"LowPassAtNyquist", TIIRBandType::LowPass, 0, 22050},
                                         CornerCase{"LowPassAboveNyquist", TIIRBandType::LowPass, 0, 30000},
                                         CornerCase{"HighPassAboveNyquist", TIIRBandType::HighPass, 25000, 0},
                                         CornerCase{"BandPassAboveNyquist", TIIRBandType::BandPass, 5000, 40000}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
