/*
 * Checks the pairwise view that TMDCTpro gives of its coefficients. A TMDCTproComplex refers to
 * two floats held elsewhere and treats them as real and imaginary part, so setting its magnitude
 * changes those floats. The first tests use a pair over local variables; the last ones scale the
 * pairs between Analyze and Synthesize and look for the effect in the output.
 */
#include "dsp/mdctpro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/Signals.h"

namespace {

struct PairCase {
    const char* Name;
    float Re, Im;
    float Magnitude;   // set on the pair
    float WantRe, WantIm;
};

// GoogleTest finds this by name and prints the case's name on failure instead of its raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.Name; }

class PairMagnitude : public testing::TestWithParam<PairCase> {};

// Blocks of x through the engine with every pair's magnitude scaled by aGain.
std::vector<float> ScaledThrough(TMDCTpro& e, const std::vector<float>& x, float aGain)
{
    const size_t n = size_t(e.Size());
    std::vector<float> y;
    for (size_t at = 0; at + n <= x.size(); at += n) {
        std::copy_n(x.begin() + std::ptrdiff_t(at), n, e.Input().begin());
        e.Analyze();
        // Must come between Analyze, which fills the coefficients, and Synthesize, which reads
        // them.
        for (TMDCTproComplex& pair : e.Pairs())
            pair.SetMagnitude(pair.GetMagnitude() * aGain);
        e.Synthesize();
        y.insert(y.end(), e.Output().begin(), e.Output().end());
    }
    return y;
}

TEST_P(PairMagnitude, ScalesThePairAndKeepsItsDirection)
{
    const PairCase& c = GetParam();
    // Copies, because the pair writes through to the variables it was built on while c keeps the
    // starting values.
    float re = c.Re, im = c.Im;
    TMDCTproComplex pair(re, im);
    EXPECT_FLOAT_EQ(pair.GetMagnitude(), std::hypot(c.Re, c.Im));
    pair.SetMagnitude(c.Magnitude);
    EXPECT_FLOAT_EQ(re, c.WantRe);
    EXPECT_FLOAT_EQ(im, c.WantIm);
    EXPECT_FLOAT_EQ(pair.GetMagnitude(), std::hypot(c.WantRe, c.WantIm));
}

// (3, -4) has length 5, so a magnitude of 10 doubles both parts. A zero pair has no direction to
// scale along and stays zero; a negative or NaN magnitude clears the pair.
INSTANTIATE_TEST_SUITE_P(Table, PairMagnitude,
                         testing::Values(PairCase{"Doubled", 3, -4, 10, 6, -8},
                                         PairCase{"ZeroPairStaysZero", 0, 0, 5, 0, 0},
                                         PairCase{"NegativeGivesZero", 3, -4, -1, 0, 0},
                                         PairCase{"NaNGivesZero", 3, -4, std::numeric_limits<float>::quiet_NaN(), 0, 0},
                                         PairCase{"OnTheImaginaryAxis", 0, -2, 1, 0, -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TMDCTproComplex, AWrittenCoefficientIsMeasuredAgain)
{
    float re = 3, im = 4;
    TMDCTproComplex pair(re, im);
    ASSERT_FLOAT_EQ(pair.GetMagnitude(), 5);
    // The magnitude was just read as 5, so a remembered value would show here: (0, 4) must give 4.
    // After SetIm(-1) the length is 1, and setting 2 scales the pair to (0, -2).
    pair.SetRe(0);
    EXPECT_FLOAT_EQ(pair.GetMagnitude(), 4);
    pair.SetIm(-1);
    pair.SetMagnitude(2);
    EXPECT_FLOAT_EQ(re, 0);
    EXPECT_FLOAT_EQ(im, -2);
}

// Every pair halved halves the signal, which comes out one block late: the views sit on the
// coefficients the transform reads back.
TEST(TMDCTpro, HalvedPairsGiveTheInputHalvedOneBlockLater)
{
    constexpr int N = 256;
    TMDCTpro e;
    e.SetSize(N);
    // Each pair takes two coefficients, so 256 of them make 128 pairs.
    ASSERT_EQ(e.HalfSize(), N / 2);
    ASSERT_EQ(e.Pairs().size(), size_t(N / 2));
    const std::vector<float> x = SeededNoise(8 * N, 21);
    const std::vector<float> y = ScaledThrough(e, x, 0.5f);
    double worst = 0;
    for (size_t i = N; i < y.size(); ++i)
        worst = std::max(worst, double(std::fabs(y[i] - 0.5f * x[i - N])));
    EXPECT_LT(worst, 1.6 / N);
    e.SetSize(64);
    EXPECT_EQ(e.Pairs().size(), 32u) << "a new size gives new views";
    e.Reset();
    // Tripling silence must still give exact zeros, since a zero pair stays zero at any gain.
    EXPECT_EQ(ScaledThrough(e, std::vector<float>(4 * 64, 0.0f), 3.0f), std::vector<float>(4 * 64, 0.0f));
}

}   // namespace
