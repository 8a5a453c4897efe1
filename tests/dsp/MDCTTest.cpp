/*
 * Checks the forward and inverse transforms against their cosine sums, worked out directly in
 * double for block sizes from 2 to 512. The engine keeps state between calls, so the sums are
 * compared with the second of two calls on a fresh engine, the first call supplying the other half
 * of the overlap. Further tests cover the window table, size rounding and calls made before a size
 * is set.
 */
#include "dsp/MDCT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/Signals.h"

namespace {

constexpr double MDCTPi = std::numbers::pi;

double Basis(int n, int j, int k) { return std::cos(MDCTPi / n * (j + 0.5 + n / 2.0) * (k + 0.5)); }

// Dividing by 2n - 1 instead of 2n brings the sine to zero at both ends, j = 0 and j = 2n - 1.
double Window(int n, int j) { return std::sin(MDCTPi * j / (2.0 * n - 1)); }

class MdctSize : public testing::TestWithParam<int> {};

// Two blocks through one direction of a fresh engine; the second result, in double.
using TStep = void (TMDCT::*)(std::span<const float>, std::span<float>) noexcept;
std::vector<double> SecondResult(TStep aStep, const std::vector<float>& aFirst, const std::vector<float>& aSecond)
{
    TMDCT mdct;
    mdct.SetSize(int(aFirst.size()));
    std::vector<float> out(aFirst.size());
    (mdct.*aStep)(aFirst, out);
    (mdct.*aStep)(aSecond, out);
    return {out.begin(), out.end()};
}

// The second analysis covers both input blocks, windowed.
TEST_P(MdctSize, ForwardIsTheWindowedSum)
{
    const int n = GetParam();
    const std::vector<float> a = SeededNoise(n, 1), b = SeededNoise(n, 2);
    const std::vector<double> x = SecondResult(&TMDCT::Forward, a, b);
    double worst = 0;
    for (int k = 0; k < n; ++k) {
        double sum = 0;
        for (int j = 0; j < 2 * n; ++j)
            sum += (j < n ? a[size_t(j)] : b[size_t(j - n)]) * Window(n, j) * Basis(n, j, k);
        // The forward direction carries the whole 2 / n scale; the inverse sum below has no
        // factor.
        worst = std::max(worst, std::fabs(2.0 / n * sum - x[size_t(k)]));
    }
    EXPECT_LT(worst, 1e-5 * std::log2(double(n)));
}

// The second output is the windowed synthesis of the second block plus the windowed upper half of
// the first.
TEST_P(MdctSize, InverseIsTheWindowedSumWithOverlap)
{
    const int n = GetParam();
    const std::vector<float> c1 = SeededNoise(n, 3), c2 = SeededNoise(n, 4);
    const std::vector<double> y = SecondResult(&TMDCT::Inverse, c1, c2);
    double worst = 0;
    for (int j = 0; j < n; ++j) {
        double now = 0, before = 0;
        for (int k = 0; k < n; ++k) {
            now += c2[size_t(k)] * Basis(n, j, k);
            // j + n picks the upper half of the first block's 2n-point synthesis, the part that
            // overlaps the second block.
            before += c1[size_t(k)] * Basis(n, j + n, k);
        }
        worst = std::max(worst, std::fabs(now * Window(n, j) + before * Window(n, j + n) - y[size_t(j)]));
    }
    EXPECT_LT(worst, 2e-5 * std::sqrt(double(n)));
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, MdctSize, testing::Values(2, 4, 8, 16, 64, 512),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(TMDCT, SineWindowIsPowerComplementaryWithinItsRipple)
{
    TMDCT mdct;
    mdct.SetSize(512);
    const auto w = mdct.Window();
    ASSERT_EQ(w.size(), 1024u);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_NEAR(w[1023], 0.0f, 1e-7);
    // The halves lie n / (2n - 1) of pi apart, a quarter turn plus pi / 2046 at this size. The
    // squares can therefore miss one by about 0.00154, just inside the tolerance.
    for (int j = 0; j < 512; ++j)
        EXPECT_NEAR(w[size_t(j)] * w[size_t(j)] + w[size_t(j + 512)] * w[size_t(j + 512)], 1.0, 0.0016);
}

TEST(TMDCT, SizesRoundDownAndAnEmptyEngineDoesNothing)
{
    TMDCT mdct;
    std::vector<float> in(8, 1.0f), out(8, 7.0f);
    mdct.Forward(in, out);
    mdct.Inverse(in, out);
    EXPECT_EQ(out, std::vector<float>(8, 7.0f));
    mdct.SetSize(600);
    EXPECT_EQ(mdct.Size(), 512);
    mdct.SetSize(1);
    EXPECT_EQ(mdct.Size(), 0);
}

}   // namespace
