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

    history.fill(TLanes{});
    position = 0;
    phase = upsampling ? 0.0 : step;
    random.seed(1);

    // Upsampling filters the output at the target rate, downsampling the input at the source
    // rate. A corner that CutoffFactor pushes past half the rate is held just below it by the
    // filter itself.
    filters[0].reset();
    filters[1].reset();
    filtering = false;
    filterRun = {};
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

    // Both channels share the design; the run carries their histories side by side.
    filtering = true;
    filterRun.order = first.Order();
    std::ranges::copy(first.Numerator(), filterRun.b.begin());
    std::ranges::copy(first.Denominator(), filterRun.a.begin());
}

const TIIRFilter* TWavResample::Filter(int aChannel) const noexcept
{
    if (aChannel < 0 || aChannel > 1 || !filters[size_t(aChannel)])
        return nullptr;
    return &*filters[size_t(aChannel)];
}

TWavResample::TLanes TWavResample::TFilterRun::Process(TLanes v) noexcept
{
    head = head == 0 ? Span - 1 : head - 1;
    xs[size_t(head)] = xs[size_t(head + Span)] = v;
    // The sum keeps TIIRFilter's order of additions: a high-order direct form magnifies rounding
    // so much that any other order changes the output audibly near the corner's poles.
    TLanes out = b[0] * v;
    for (int k = 1; k <= order; ++k)
        out += b[size_t(k)] * xs[size_t(head + k)] - a[size_t(k)] * ys[size_t(head + k)];
    ys[size_t(head)] = ys[size_t(head + Span)] = out;
    return out;
}

void TWavResample::Push(const TLanes& aFrame) noexcept
{
    history[size_t(position)] = history[size_t(position + 8)] = aFrame;
    position = (position + 1) & 7;
}

TWavResample::TLanes TWavResample::Interpolated() const noexcept
{
    // From the position on lie the 8th- to 3rd-newest frames; the output lies between the 3rd and
    // 4th of them.
    std::array<TLanes, 6> y;
    std::copy_n(history.begin() + position, 6, y.begin());
    return TWavSpline::Value(y, TWavSpline::SecondDerivatives(y), phase + 3);
}

double TWavResample::Dither() noexcept
{
    const double r = double(random() - 1) / 2147483646.0;   // [0, 1)
    return (2 * r - 1) * ditherAmplitude;
}

template <int Channels, class TRead, class TWrite>
int64_t TWavResample::Convert(int64_t aCount, int64_t aCapacity, TRead aRead, TWrite aWrite, int64_t* aUsed) noexcept
{
    auto read = [&](int64_t n) {
        TLanes s{};
        for (int c = 0; c < Channels; ++c)
            s[c] = aRead(n, c);
        return s;
    };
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

            Push(read(i));
            phase = start;
            while (phase < 1) {
                TLanes v = Interpolated();
                if (filtering)
                    v = filterRun.Process(v);
                for (int c = 0; c < Channels; ++c)
                    aWrite(produced, c, float(v[c] + Dither()));
                phase += step;
                ++produced;
            }
        }
    } else {
        for (; i < aCount; ++i) {
            // At most one output per input frame, and it is due exactly when phase - 1 < 1.
            if (phase - 1 < 1 && produced >= aCapacity)
                break;
            const TLanes s = read(i);
            Push(filtering ? filterRun.Process(s) : s);
            phase -= 1;
            if (phase < 1) {
                const TLanes v = Interpolated();
                for (int c = 0; c < Channels; ++c)
                    aWrite(produced, c, float(v[c]));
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
