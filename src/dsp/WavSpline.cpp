/*
 * Applies the shared spline steps to doubles; Prepare must follow point changes.
 */
#include "dsp/WavSpline.h"

void TWavSpline::Prepare() noexcept { d = SecondDerivatives(Y); }

double TWavSpline::Interpolate(double x) const noexcept { return Value(Y, d, x); }
