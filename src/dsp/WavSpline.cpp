#include "dsp/WavSpline.h"

namespace {

// The pivots of the tridiagonal sweep, p(i) = D(i-1)/2 + 2 with D(i) = -0.5 / p(i), do not depend
// on the points: they are worked out once, here, and the sweep multiplies by their reciprocals.
struct TSweep {
    std::array<double, 6> d{};         // D(i) of the forward sweep
    std::array<double, 6> inverse{};   // 1 / p(i)
};
constexpr TSweep MakeSweep()
{
    TSweep s;
    for (size_t i = 1; i <= 4; ++i) {
        const double p = s.d[i - 1] / 2 + 2;
        s.d[i] = -0.5 / p;
        s.inverse[i] = 1 / p;
    }
    return s;
}
constexpr TSweep Sweep = MakeSweep();

}   // namespace

void TWavSpline::Prepare() noexcept
{
    // Positions 1 .. 6 at the indices 0 .. 5; U(1) = 0, D(1) = D(6) = 0 (natural ends).
    std::array<double, 6> u;
    u[0] = 0;
    for (size_t i = 1; i <= 4; ++i)
        u[i] = (3 * (Y[i + 1] - 2 * Y[i] + Y[i - 1]) - u[i - 1] / 2) * Sweep.inverse[i];
    d[5] = 0;
    for (size_t i = 5; i-- > 0;)
        d[i] = Sweep.d[i] * d[i + 1] + u[i];
}

double TWavSpline::Interpolate(double x) const noexcept
{
    // The piece between positions k and k + 1; outside 1 .. 6 the first or last piece goes on
    // (reading no point that does not exist). NaN falls to the first piece and stays NaN.
    const int k = x >= 2 ? (x < 6 ? int(x) : 5) : 1;
    const double b = k + 1 - x;
    const double a = x - k;
    const size_t i = size_t(k - 1);
    return b * Y[i] + a * Y[i + 1] + ((b * b * b - b) * d[i] + (a * a * a - a) * d[i + 1]) / 6;
}
