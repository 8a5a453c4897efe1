/*
 * Checks the block forms of log2, exp2 and power against the standard functions computed in
 * double. A table gives each function its inputs, block call, reference and tolerance, and one
 * loop runs every row. A second test asks for exact results where rounding must not show at all.
 */
#include "dsp/BlockMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Values spread over the range each function is used in, a count that is no multiple of the
// four lanes, so that the padded end runs too.
std::vector<float> Spread(float aLow, float aHigh, int aCount)
{
    std::vector<float> v;
    // Both ends are included, so aCount must be at least 2 for the division: from -126 to 127 in
    // 1001 values the step is 0.253.
    for (int i = 0; i < aCount; ++i)
        v.push_back(aLow + (aHigh - aLow) * float(i) / float(aCount - 1));
    return v;
}

// X and Y pair up by index and must be equally long; functions of one argument get ones for Y and
// ignore them. Tolerance is absolute, or a fraction of the expected value when Relative is set.
struct TBlockCase {
    const char* Name;
    std::vector<float> X, Y;
    std::function<void(std::span<const float>, std::span<const float>, std::span<float>)> Block;
    std::function<double(double, double)> Reference;
    double Tolerance;
    bool Relative;
};

TEST(BlockMath, WithinAFewRoundingsOfTheStandardFunctions)
{
    const std::vector<float> ones(1001, 1.0f);
    const std::vector<TBlockCase> cases = {
        {"log2 of 2^-120 .. 2^120", Spread(-120, 120, 1001), ones,
         [](auto aX, auto, auto aOut) {
             // The spread holds exponents here, so the inputs cover tiny and huge magnitudes
             // evenly and the expected logarithm is simply the exponent.
             std::vector<float> x(aX.size());
             for (size_t i = 0; i < x.size(); ++i)
                 x[i] = std::exp2(aX[i]);
             Log2Block(x, aOut);
         },
         [](double aX, double) { return double(float(aX)); }, 1e-5, false},
        {"log2 near 1", Spread(0.999f, 1.001f, 1001), ones, [](auto aX, auto, auto aOut) { Log2Block(aX, aOut); },
         [](double aX, double) { return std::log2(aX); }, 2e-7, false},
        {"exp2 of -126 .. 127", Spread(-126, 127, 1001), ones, [](auto aX, auto, auto aOut) { Exp2Block(aX, aOut); },
         [](double aX, double) { return std::exp2(aX); }, 1e-6, true},
        {"power of gains", Spread(1, 40000, 1001), Spread(-0.95f, 0, 1001),
         [](auto aX, auto aY, auto aOut) { PowerBlock(aX, aY, aOut); },
         [](double aX, double aY) { return std::pow(aX, aY); }, 1e-5, true},
    };
    for (const TBlockCase& c : cases) {
        // Starting from NAN makes an element that the block call leaves unwritten fail the
        // comparison.
        std::vector<float> out(c.X.size(), NAN);
        c.Block(c.X, c.Y, out);
        for (size_t i = 0; i < c.X.size(); ++i) {
            const double want = c.Reference(c.X[i], c.Y[i]);
            const double scale = c.Relative ? std::fabs(want) : 1.0;
            ASSERT_NEAR(out[i], want, c.Tolerance * scale) << c.Name << " at " << c.X[i];
        }
    }
}

TEST(BlockMath, PowersOfOneAndOfNoExponentAreExactlyOne)
{
    // Each pair has a base of 1 or an exponent of zero, negative zero included.
    const std::vector<float> base = {1, 1, 2, 31622, 1, 0.5f, 7}, exponent = {0, -0.9f, 0, 0, 0.3f, -0.0f, 0};
    std::vector<float> out(base.size());
    PowerBlock(base, exponent, out);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], 1.0f) << i;
}

}   // namespace
