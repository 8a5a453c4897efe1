#include "dsp/WavResample.h"

#include <algorithm>
#include <cmath>

void TWavResample::Init()
{
    // Rates below 1 Hz would make the step zero, infinite or negative (and the output loop
    // endless); they count as 1 Hz.
    const int from = std::max(fromFrequency, 1), to = std::max(toFrequency, 1);
    step = double(from) / double(to);
    upsampling = to > from;

    for (auto& h : history)
        h.fill(0.0);
    position = 0;
    phase = upsampling ? 0.0 : step;
    spline = TWavSpline();
    random.seed(1);

    // Upsampling filters the output at the target rate, downsampling the input at the source
    // rate. A corner that CutoffFactor pushes past half the rate is held just below it by the
    // filter itself.
    filters[0].reset();
    filters[1].reset();
    if (!antiAlias)
        return;
    const double rate = upsampling ? to : from;
    const double corner = upsampling ? from * 0.5 * cutoffFactor : to * 0.48 * cutoffFactor;
    auto make = [&](int aOrder) {
        TIIRFilter f;
        f.SetPrototype(TIIRPrototype::Chebyshev);
        f.SetBandType(TIIRBandType::LowPass);
        f.SetSampleRate(rate);
        f.SetHighFrequency(corner);
        f.SetOrder(aOrder);
        f.Design();
        return f;
    };
    TIIRFilter& first = filters[0].emplace(make(12));
    while (!first.CheckStable() && first.Order() > 2) {
        first.SetOrder(first.Order() - 2);
        first.Design();
    }
    if (stereo)
        filters[1].emplace(make(first.Order()));
}

const TIIRFilter* TWavResample::Filter(int aChannel) const noexcept
{
    if (aChannel < 0 || aChannel > 1 || !filters[size_t(aChannel)])
        return nullptr;
    return &*filters[size_t(aChannel)];
}

double TWavResample::Interpolated(int aChannel) noexcept
{
    // The ring entries from the position on are the 8th- to 3rd-newest samples; the output lies
    // between the 3rd and 4th of them.
    const std::array<double, 8>& h = history[size_t(aChannel)];
    for (int i = 0; i < 6; ++i)
        spline.Y[size_t(i)] = h[size_t((position + i) & 7)];
    spline.Prepare();
    return spline.Interpolate(phase + 3);
}

double TWavResample::Dither() noexcept
{
    const double r = double(random() - 1) / 2147483646.0;   // [0, 1)
    return (2 * r - 1) * ditherAmplitude;
}

template <int Channels, class TRead, class TWrite>
int64_t TWavResample::Convert(int64_t aCount, int64_t aCapacity, TRead aRead, TWrite aWrite, int64_t* aUsed) noexcept
{
    int64_t i = 0, produced = 0;
    if (fromFrequency == toFrequency) {
        i = std::min(aCount, aCapacity);
        for (int64_t n = 0; n < i; ++n)
            for (int c = 0; c < Channels; ++c)
                aWrite(n, c, aRead(n, c));
        produced = i;
    } else if (upsampling) {
        for (; i < aCount; ++i) {
            // The outputs this frame brings, counted with the very steps of the loop below, must fit.
            const double start = phase - std::floor(phase);
            int64_t due = 0;
            for (double p = start; p < 1; p += step)
                ++due;
            if (due > aCapacity - produced)
                break;

            for (int c = 0; c < Channels; ++c)
                history[size_t(c)][size_t(position)] = aRead(i, c);
            position = (position + 1) & 7;
            phase = start;
            while (phase < 1) {
                for (int c = 0; c < Channels; ++c) {
                    double v = Interpolated(c);
                    if (filters[size_t(c)])
                        v = filters[size_t(c)]->Process(v);
                    aWrite(produced, c, float(v + Dither()));
                }
                phase += step;
                ++produced;
            }
        }
    } else {
        for (; i < aCount; ++i) {
            // At most one output per input frame, and it is due exactly when phase - 1 < 1.
            if (phase - 1 < 1 && produced >= aCapacity)
                break;
            for (int c = 0; c < Channels; ++c) {
                double s = aRead(i, c);
                if (filters[size_t(c)])
                    s = filters[size_t(c)]->Process(s);
                history[size_t(c)][size_t(position)] = s;
            }
            position = (position + 1) & 7;
            phase -= 1;
            if (phase < 1) {
                for (int c = 0; c < Channels; ++c)
                    aWrite(produced, c, float(Interpolated(c)));
                phase += step;
                ++produced;
            }
        }
    }
    if (aUsed)
        *aUsed = i;
    return produced;
}

int64_t TWavResample::Process(std::span<const TStereoSample> aInput, std::span<TStereoSample> aOutput,
                              int64_t* aInputUsed) noexcept
{
    const int64_t count = int64_t(aInput.size()), capacity = int64_t(aOutput.size());
    auto read = [&](int64_t n, int c) { return c == 0 ? aInput[size_t(n)].Left : aInput[size_t(n)].Right; };
    if (stereo) {
        auto write = [&](int64_t n, int c, float v) {
            (c == 0 ? aOutput[size_t(n)].Left : aOutput[size_t(n)].Right) = v;
        };
        return Convert<2>(count, capacity, read, write, aInputUsed);
    }
    auto write = [&](int64_t n, int, float v) { aOutput[size_t(n)] = {v, v}; };
    return Convert<1>(count, capacity, read, write, aInputUsed);
}

int64_t TWavResample::ProcessMono(std::span<const float> aInput, std::span<float> aOutput, int64_t* aInputUsed) noexcept
{
    return Convert<1>(
        int64_t(aInput.size()), int64_t(aOutput.size()), [&](int64_t n, int) { return aInput[size_t(n)]; },
        [&](int64_t n, int, float v) { aOutput[size_t(n)] = v; }, aInputUsed);
}
