#include "effects/transposer/WavTranspose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    fifo.SetSize(3 * segmentLength + 6);
    fifo.Clear();
}

int TWavTransposer::GetSampleDelay() const { return 2 * segmentLength + 3; }

void TWavTransposer::Reset()
{
    fifo.Clear();
    position = 0;
}

float TWavTransposer::ProcessSample(float x)
{
    fifo.Push(x);
    const int l = segmentLength;
    if (ratio == 1.0)
        return fifo.GetItem(l + 2);
    double out = 0;
    for (int i = 0; i < 3; ++i) {
        double phase = double(position) / l + i / 3.0;
        phase -= std::floor(phase);
        const float c = float(phase * l * (ratio - 1));
        const float d = std::trunc(c);
        const int first = l + int(d);
        for (int j = 0; j < 6; ++j)
            spline.Y[size_t(j)] = fifo.GetItem(first + j);
        spline.Prepare();
        out += windows[size_t(i)][size_t(position)] * spline.Interpolate(3 + (c - d));
    }
    if (++position == l)
        position = 0;
    return float(out);
}

float TWavTransposer::DelaySample(float x)
{
    fifo.Push(x);
    return fifo.GetItem(segmentLength + 2);
}

TWavTransposerStereo::TWavTransposerStereo() : TWavTransposerBaseStereo(std::make_unique<TWavTransposer>()) {}

std::unique_ptr<TWavTransposerBase> TWavTransposerStereo::NewTransposer() const
{
    return std::make_unique<TWavTransposer>();
}
