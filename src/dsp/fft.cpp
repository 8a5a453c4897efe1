#include "dsp/fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

bool PowerOfTwo(int n) noexcept { return n > 0 && std::has_single_bit(unsigned(n)); }

// One plan per size and thread, made on first use, so the routines stay free of locks and, once
// warm, of allocation.
TFftPlan& CachedPlan(int points)
{
    thread_local std::array<std::unique_ptr<TFftPlan>, 31> plans;
    std::unique_ptr<TFftPlan>& p = plans[size_t(std::countr_zero(unsigned(points)))];
    if (!p)
        p = std::make_unique<TFftPlan>(points);
    return *p;
}

}   // namespace

bool ComplexFft(int N, std::span<const float> RealIn, float Angle, std::span<const float> ImagIn,
                std::span<float> RealOut, std::span<float> ImagOut, bool Scale)
{
    const size_t n = size_t(N);
    if (!PowerOfTwo(N) || RealIn.size() < n || ImagIn.size() < n || RealOut.size() < n || ImagOut.size() < n)
        return false;
    // Bit-reversed copy, then radix-2 decimation in time in the outputs. The angle is free here,
    // so the twiddles are computed per stage (in double) rather than taken from a table.
    int bits = std::countr_zero(unsigned(N));
    for (size_t i = 0; i < n; ++i) {
        size_t r = 0;
        for (int b = 0, x = int(i); b < bits; ++b, x >>= 1)
            r = (r << 1) | size_t(x & 1);
        RealOut[r] = RealIn[i];
        ImagOut[r] = ImagIn[i];
    }
    for (size_t span = 2; span <= n; span *= 2) {
        const size_t half = span / 2;
        const double delta = double(Angle) / double(span);
        for (size_t j = 0; j < half; ++j) {
            const float wr = float(std::cos(delta * double(j)));
            const float wi = float(std::sin(delta * double(j)));
            for (size_t g = j; g < n; g += span) {
                const size_t o = g + half;
                const float tr = wr * RealOut[o] - wi * ImagOut[o];
                const float ti = wr * ImagOut[o] + wi * RealOut[o];
                RealOut[o] = RealOut[g] - tr;
                ImagOut[o] = ImagOut[g] - ti;
                RealOut[g] += tr;
                ImagOut[g] += ti;
            }
        }
    }
    if (Scale) {
        const float s = 1.0f / float(N);
        for (size_t i = 0; i < n; ++i) {
            RealOut[i] *= s;
            ImagOut[i] *= s;
        }
    }
    return true;
}

bool ComplexFftForward(int N, std::span<const float> RealIn, std::span<const float> ImagIn, std::span<float> RealOut,
                       std::span<float> ImagOut, bool Scale)
{
    return ComplexFft(N, RealIn, float(-2.0 * std::numbers::pi), ImagIn, RealOut, ImagOut, Scale);
}

bool ComplexFftRadix2(std::span<float> Data, int N, int Sign)
{
    if (!PowerOfTwo(N) || Data.size() < 2 * size_t(N))
        return false;
    CachedPlan(N).Complex(Data.data(), Sign > 0 ? 1 : -1);
    return true;
}

bool RealFft(std::span<float> Data, int n, int Sign)
{
    if (n < 2 || !PowerOfTwo(n) || Data.size() < size_t(n))
        return false;
    CachedPlan(n / 2).Real(Data.data(), Sign > 0 ? 1 : -1);
    return true;
}

bool CosineTransform(std::span<float> Data, int N, int Sign)
{
    if (!PowerOfTwo(N) || Data.size() < size_t(N))
        return false;
    if (N == 1) {
        if (Sign < 0)
            Data[0] *= 0.5f;   // N/2 times the original
        return true;
    }
    CachedPlan(N / 2).Cosine(Data.data(), Sign > 0 ? 1 : -1);
    return true;
}

void TFFT::SetSize(int Value)
{
    const int newSize = Value <= 0 ? 0 : int(std::bit_floor(unsigned(Value)));
    if (Value > 0 && newSize == size)
        return;
    size = newSize;
    hSize = size / 2;
    const size_t n = size_t(size), h = size_t(hSize);
    workBuffer.assign(n, 0.0f);
    timeBuffer.assign(n, 0.0f);
    re.assign(h, 0.0f);
    im.assign(h, 0.0f);
    magnitudes.assign(h, 0.0f);
    magnitudeValid.assign(h, false);
    fifoBuffer.assign(fifo ? n : 0, 0.0f);
    window.clear();
    inverseWindow.clear();
    windowOn = false;
    plan = hSize > 0 ? std::make_unique<TFftPlan>(hSize) : nullptr;
    Clear();
    windowFirst = 0;
    windowLast = size - 1;
    if (filter)
        SetWindowRange(0, size - 1);
}

void TFFT::SetFifo(bool Value)
{
    if (Value == fifo)
        return;
    fifo = Value;
    if (fifo)
        fifoBuffer.assign(size_t(size), 0.0f);
    else
        fifoBuffer = {};
}

void TFFT::SetFilter(bool Value)
{
    if (Value == filter)
        return;
    filter = Value;
    if (filter)
        SetWindowRange(windowFirst, windowLast);
    else
        SetWindowRange(0, 0);
}

void TFFT::SetWindowRange(int First, int Last)
{
    // The test is repeated on the range clipped to the block: a range that shrinks to one sample
    // would otherwise divide zero by zero.
    if (First < Last) {
        First = std::max(First, 0);
        Last = std::min(Last, size - 1);
    }
    if (First >= Last) {
        windowOn = false;
        windowFirst = 0;
        windowLast = size - 1;
        window = {};
        inverseWindow = {};
        return;
    }
    windowOn = true;
    windowFirst = First;
    windowLast = Last;
    window.assign(size_t(size), 0.0001f);
    inverseWindow.assign(size_t(size), 0.0f);
    const double width = double(Last - First);
    for (int k = First; k <= Last; ++k)
        window[size_t(k)] =
            float((1.0 - std::cos(2.0 * std::numbers::pi * double(k - First) / width)) * 0.49995 + 0.0001);
    for (size_t k = 0; k < window.size(); ++k)
        inverseWindow[k] = 1.0f / window[k];
}

void TFFT::Clear() noexcept
{
    fifoPos = 0;
    std::ranges::fill(timeBuffer, 0.0f);
    std::ranges::fill(re, 0.0f);
    std::ranges::fill(im, 0.0f);
    std::ranges::fill(magnitudes, 0.0f);
    std::fill(magnitudeValid.begin(), magnitudeValid.end(), false);
    std::ranges::fill(fifoBuffer, 0.0f);
}

void TFFT::PushSample(float X) noexcept
{
    if (!fifo || fifoBuffer.empty())
        return;
    fifoBuffer[size_t(fifoPos)] = X;
    fifoPos = (fifoPos + 1) % size;
}

void TFFT::Forward(bool FromFifo) noexcept
{
    if (!plan)
        return;
    const float scale = 2.0f / float(size);
    // Without a ring the time buffer is the only source there is.
    const bool ring = FromFifo && !fifoBuffer.empty();
    for (int i = 0; i < size; ++i) {
        const float x = ring ? fifoBuffer[size_t((fifoPos + i) % size)] : timeBuffer[size_t(i)];
        workBuffer[size_t(i)] = windowOn ? scale * x * window[size_t(i)] : scale * x;
    }
    plan->Real(workBuffer.data(), +1);
    for (int k = 0; k < hSize; ++k) {
        re[size_t(k)] = workBuffer[size_t(2 * k)];
        im[size_t(k)] = workBuffer[size_t(2 * k + 1)];
    }
    std::fill(magnitudeValid.begin(), magnitudeValid.end(), false);
}

void TFFT::Inverse() noexcept
{
    if (!plan)
        return;
    for (int k = 0; k < hSize; ++k) {
        timeBuffer[size_t(2 * k)] = re[size_t(k)];
        timeBuffer[size_t(2 * k + 1)] = im[size_t(k)];
    }
    plan->Real(timeBuffer.data(), -1);
    if (windowOn)
        for (size_t i = 0; i < timeBuffer.size(); ++i)
            timeBuffer[i] *= inverseWindow[i];
}

float TFFT::GetPower(int k) const noexcept
{
    if (!InRange(k))
        return 0.0f;
    const float r = re[size_t(k)], i = im[size_t(k)];
    return r * r + i * i;
}

float TFFT::GetMagnitude(int k) noexcept
{
    if (!InRange(k))
        return 0.0f;
    if (!magnitudeValid[size_t(k)]) {
        magnitudes[size_t(k)] = std::sqrt(GetPower(k));
        magnitudeValid[size_t(k)] = true;
    }
    return magnitudes[size_t(k)];
}

float TFFT::GetPhase(int k) const noexcept
{
    if (!InRange(k))
        return 0.0f;
    const float r = re[size_t(k)], i = im[size_t(k)];
    if (std::fabs(i) >= 1e11f * std::fabs(r))
        return i < 0.0f ? -std::numbers::pi_v<float> / 2 : std::numbers::pi_v<float> / 2;
    return std::atan2(i, r);
}

void TFFT::SetMagnitude(int k, float M) noexcept
{
    if (!InRange(k))
        return;
    if (M > 0.0f) {
        const float phase = GetPhase(k);
        re[size_t(k)] = M * std::cos(phase);
        im[size_t(k)] = M * std::sin(phase);
        magnitudeValid[size_t(k)] = false;
    } else {
        re[size_t(k)] = 0.0f;
        im[size_t(k)] = 0.0f;
        magnitudes[size_t(k)] = 0.0f;
        magnitudeValid[size_t(k)] = true;
    }
}
