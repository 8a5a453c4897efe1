#pragma once
// Natural cubic spline through six points at the positions 1 .. 6 (unit spacing): the
// resampler's interpolator, also used directly by a few effects.
#include <array>
#include <cstddef>

namespace WavSplineSweep {

// The pivots of the tridiagonal sweep, p(i) = D(i-1)/2 + 2 with D(i) = -0.5 / p(i), do not depend
// on the points: they are worked out once and the sweep multiplies by their reciprocals.
struct TSweep {
    std::array<double, 6> d{};         // D(i) of the forward sweep
    std::array<double, 6> inverse{};   // 1 / p(i)
};
constexpr TSweep Make() noexcept
{
    TSweep s;
    for (size_t i = 1; i <= 4; ++i) {
        const double p = s.d[i - 1] / 2 + 2;
        s.d[i] = -0.5 / p;
        s.inverse[i] = 1 / p;
    }
    return s;
}
inline constexpr TSweep Sweep = Make();

}   // namespace WavSplineSweep

class TWavSpline {
public:
    // The points: Y[0] .. Y[5] stand at the positions 1 .. 6. Write them, Prepare, Interpolate.
    std::array<double, 6> Y{};

    // The second derivatives for the current points (0 at both ends).
    void Prepare() noexcept;
    // The value at x, 1 <= x <= 6; beyond that the end pieces are extended.
    double Interpolate(double x) const noexcept;
    // The second derivative at position i (1 .. 6) after Prepare.
    double SecondDerivative(int i) const noexcept { return d[size_t(i - 1)]; }

    // The same two steps on points of any type with double arithmetic (a vector of channels, for
    // one): each lane gets exactly the result Prepare and Interpolate give.
    template <class T>
    static std::array<T, 6> SecondDerivatives(const std::array<T, 6>& y) noexcept;
    template <class T>
    static T Value(const std::array<T, 6>& y, const std::array<T, 6>& aSecond, double x) noexcept;

private:
    std::array<double, 6> d{};
};

template <class T>
std::array<T, 6> TWavSpline::SecondDerivatives(const std::array<T, 6>& y) noexcept
{
    // Positions 1 .. 6 at the indices 0 .. 5; U(1) = 0, D(1) = D(6) = 0 (natural ends).
    std::array<T, 6> u, m;
    u[0] = m[5] = T{};
    for (size_t i = 1; i <= 4; ++i)
        u[i] = (3 * (y[i + 1] - 2 * y[i] + y[i - 1]) - u[i - 1] / 2) * WavSplineSweep::Sweep.inverse[i];
    for (size_t i = 5; i-- > 0;)
        m[i] = WavSplineSweep::Sweep.d[i] * m[i + 1] + u[i];
    return m;
}

template <class T>
T TWavSpline::Value(const std::array<T, 6>& y, const std::array<T, 6>& aSecond, double x) noexcept
{
    // The piece between positions k and k + 1; outside 1 .. 6 the first or last piece goes on
    // (reading no point that does not exist). NaN falls to the first piece and stays NaN.
    const int k = x >= 2 ? (x < 6 ? int(x) : 5) : 1;
    const double b = k + 1 - x;
    const double a = x - k;
    const size_t i = size_t(k - 1);
    return b * y[i] + a * y[i + 1] + ((b * b * b - b) * aSecond[i] + (a * a * a - a) * aSecond[i + 1]) / 6;
}
