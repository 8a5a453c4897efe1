#pragma once
// Natural cubic spline through six points at the positions 1 .. 6 (unit spacing): the
// resampler's interpolator, also used directly by a few effects.
#include <array>
#include <cstddef>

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

private:
    std::array<double, 6> d{};
};
