#include "dsp/WavSpline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "support/Signals.h"

namespace {

// The natural cubic spline written as its full linear system: the second derivatives M at the
// inner knots satisfy M[i-1] + 4 M[i] + M[i+1] = 6 (y[i+1] - 2 y[i] + y[i-1]), M = 0 at both ends;
// solved by Gaussian elimination, then each piece evaluated from its cubic.
double Reference(const std::array<double, 6>& y, double x)
{
    double a[4][5] = {};
    for (int r = 0; r < 4; ++r) {
        const int i = r + 1;
        if (r > 0)
            a[r][r - 1] = 1;
        a[r][r] = 4;
        if (r < 3)
            a[r][r + 1] = 1;
        a[r][4] = 6 * (y[size_t(i + 1)] - 2 * y[size_t(i)] + y[size_t(i - 1)]);
    }
    for (int c = 0; c < 4; ++c)
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 5; ++k)
                a[r][k] -= f * a[c][k];
        }
    std::array<double, 6> m{};
    for (int r = 3; r >= 0; --r) {
        double s = a[r][4];
        for (int k = r + 1; k < 4; ++k)
            s -= a[r][k] * m[size_t(k + 1)];
        m[size_t(r + 1)] = s / a[r][r];
    }
    const int k = std::clamp(int(std::floor(x)), 1, 5) - 1;   // the piece from knot k to k + 1
    const double t = x - (k + 1);
    const double c3 = (m[size_t(k + 1)] - m[size_t(k)]) / 6, c2 = m[size_t(k)] / 2;
    const double c1 = y[size_t(k + 1)] - y[size_t(k)] - (2 * m[size_t(k)] + m[size_t(k + 1)]) / 6;
    return y[size_t(k)] + t * (c1 + t * (c2 + t * c3));
}

TEST(TWavSpline, MatchesTheNaturalSplineSystem)
{
    const auto noise = SeededNoise(6 * 20, 4);
    for (int set = 0; set < 20; ++set) {
        TWavSpline s;
        for (size_t i = 0; i < 6; ++i)
            s.Y[i] = noise[size_t(set * 6) + i];
        s.Prepare();
        EXPECT_EQ(s.SecondDerivative(1), 0.0);
        EXPECT_EQ(s.SecondDerivative(6), 0.0);
        for (double x = 1.0; x <= 6.0; x += 0.125)
            ASSERT_NEAR(s.Interpolate(x), Reference(s.Y, x), 1e-12) << x;
        for (int i = 1; i <= 6; ++i)
            ASSERT_NEAR(s.Interpolate(i), s.Y[size_t(i - 1)], 1e-15);
    }
}

TEST(TWavSpline, StraightLinesStayStraightAndEndsExtend)
{
    TWavSpline s;
    for (size_t i = 0; i < 6; ++i)
        s.Y[i] = 2.0 * double(i + 1) - 3.0;
    s.Prepare();
    for (double x : {0.0, 1.0, 2.5, 3.75, 6.0, 7.5})
        EXPECT_NEAR(s.Interpolate(x), 2.0 * x - 3.0, 1e-12) << x;
    EXPECT_TRUE(std::isnan(s.Interpolate(std::nan(""))));
}

}   // namespace
