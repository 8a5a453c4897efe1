#include "effects/transposer/WavTranspose.h"

#include "dsp/WavSpline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The natural spline's second derivatives at the six points are fixed linear mixes of the
// points: the spline's own sweep run on each unit point gives the mixes once.
using TSecondDerivatives = std::array<std::array<double, 6>, 6>;   // [point][input]
TSecondDerivatives MakeSecondDerivatives()
{
    TSecondDerivatives k{};
    for (size_t j = 0; j < 6; ++j) {
        TWavSpline unit;
        unit.Y[j] = 1;
        unit.Prepare();
        for (size_t i = 0; i < 6; ++i)
            k[i][j] = unit.SecondDerivative(int(i + 1));
    }
    return k;
}
const TSecondDerivatives SecondDerivatives = MakeSecondDerivatives();

double SecondDerivative(size_t aPoint, const float* aY) noexcept
{
    const auto& k = SecondDerivatives[aPoint];
    return k[0] * aY[0] + k[1] * aY[1] + k[2] * aY[2] + k[3] * aY[3] + k[4] * aY[4] + k[5] * aY[5];
}

}   // namespace

TWavTransposer::TWavTransposer() { Rebuild(); }

void TWavTransposer::SetRatio(double aRatio)
{
    if (!std::isfinite(aRatio) || aRatio <= 0)
        return;
    const double x = std::clamp(aRatio, MinRatio, MaxRatio);
    if (x == ratio)
        return;
    ratio = x;
    Rebuild();
}

void TWavTransposer::SetFrequency(int aRate)
{
    frequency = std::max(aRate, 1);
    Rebuild();
}

void TWavTransposer::Rebuild()
{
    // Short segments where the heads sweep fast (far from ratio 1) keep the sweep from smearing.
    const double b = ratio <= 1 ? std::pow(ratio, 4) : 1 / std::pow(ratio, 4);
    segmentLength = std::max(1, int(std::nearbyint((b + 0.1375) * frequency)));
    position = 0;
    const double l = segmentLength;
    for (int i = 0; i < 3; ++i) {
        auto& w = windows[size_t(i)];
        w.resize(size_t(segmentLength));
        for (int j = 0; j < segmentLength; ++j)
            w[size_t(j)] = float((1 - std::cos(2 * std::numbers::pi * (j / l + i / 3.0))) * 0.5);
    }
    lineSize = 3 * segmentLength + 6;
    line.assign(size_t(2 * lineSize), 0.0f);
    newest = lineSize - 1;
}

void TWavTransposer::Push(float x) noexcept
{
    if (++newest == lineSize)
        newest = 0;
    line[size_t(newest)] = x;
    line[size_t(newest + lineSize)] = x;
}

int TWavTransposer::GetSampleDelay() const { return 2 * segmentLength + 3; }

void TWavTransposer::Reset()
{
    std::fill(line.begin(), line.end(), 0.0f);
    newest = lineSize - 1;
    position = 0;
}

float TWavTransposer::ReadHead(float c) const noexcept
{
    // Points 1 .. 6 are the entries L + d .. L + d + 5; the value at 3 + frac(c), frac keeping
    // c's sign. Within 0.5..2 the six entries never pass the newest.
    const float d = std::trunc(c);
    const float* y = Entries(segmentLength + int(d));
    const double x = 3 + double(c - d);
    const size_t k = x >= 3 ? 3 : 2;   // the piece from point k to k + 1
    const double a = x - double(k), b = 1 - a;
    const double left = SecondDerivative(k - 1, y), right = SecondDerivative(k, y);
    return float(b * y[k - 1] + a * y[k] + ((b * b * b - b) * left + (a * a * a - a) * right) / 6);
}

float TWavTransposer::ProcessSample(float x)
{
    Push(x);
    const int l = segmentLength;
    if (ratio == 1.0)
        return *Entries(l + 2);
    double out = 0;
    for (int i = 0; i < 3; ++i) {
        // The head's place in the segment, Position + i L / 3 wrapped at L.
        double p = position + i * (l / 3.0);
        if (p >= l)
            p -= l;
        out += windows[size_t(i)][size_t(position)] * ReadHead(float(p * (ratio - 1)));
    }
    if (++position == l)
        position = 0;
    return float(out);
}

float TWavTransposer::DelaySample(float x)
{
    Push(x);
    return *Entries(segmentLength + 2);
}

TWavTransposerStereo::TWavTransposerStereo() : TWavTransposerBaseStereo(std::make_unique<TWavTransposer>()) {}

std::unique_ptr<TWavTransposerBase> TWavTransposerStereo::NewTransposer() const
{
    return std::make_unique<TWavTransposer>();
}
