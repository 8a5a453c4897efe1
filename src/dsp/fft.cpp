/*
 * Runs power-of-two transforms on floats, through free routines that check their arguments first
 * and through a block object that owns its buffers. ComplexFft does its own butterflies, while the
 * in-place routines borrow a plan cached per thread. In TFFT, samples arrive in the time buffer or
 * the ring, Forward scales and windows them into the work buffer and splits the transformed result
 * into re and im, and Inverse leads that spectrum back to the time buffer. SetSize must come
 * first, since it allocates the buffers and the plan.
 */
#include "dsp/fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

// The sign test matters: the most negative int, cast to unsigned, is a single bit too.
bool PowerOfTwo(int n) noexcept { return n > 0 && std::has_single_bit(unsigned(n)); }

// One plan per size and thread, made on first use, so the routines stay free of locks and, once
// warm, of allocation.
TFftPlan& CachedPlan(int aPoints)
{
    // A positive int power of two has an exponent of 0 to 30, hence 31 slots; 1024 uses slot 10.
    // Zero would index past the end, so callers check the size first.
    thread_local std::array<std::unique_ptr<TFftPlan>, 31> plans;
    std::unique_ptr<TFftPlan>& p = plans[size_t(std::countr_zero(unsigned(aPoints)))];
    if (!p)
        p = std::make_unique<TFftPlan>(aPoints);
    return *p;
}

}   // namespace

bool ComplexFft(int aN, std::span<const float> aRealIn, float aAngle, std::span<const float> aImagIn,
                std::span<float> aRealOut, std::span<float> aImagOut, bool aScale)
{
    const size_t n = size_t(aN);
    if (!PowerOfTwo(aN) || aRealIn.size() < n || aImagIn.size() < n || aRealOut.size() < n || aImagOut.size() < n)
        return false;
    // Bit-reversed copy, then radix-2 decimation in time in the outputs. The angle is free here,
    // so the twiddles are computed per stage (in double) rather than taken from a table.
    int bits = std::countr_zero(unsigned(aN));
    for (size_t i = 0; i < n; ++i) {
        // Reverses the low bits of i: with n = 8, i = 3 (011) lands at r = 6 (110). Outputs must
        // not share memory with inputs, because r can be an entry not yet read.
        size_t r = 0;
        for (int b = 0, x = int(i); b < bits; ++b, x >>= 1)
            r = (r << 1) | size_t(x & 1);
        aRealOut[r] = aRealIn[i];
        aImagOut[r] = aImagIn[i];
    }
    for (size_t span = 2; span <= n; span *= 2) {
        const size_t half = span / 2;
        const double delta = double(aAngle) / double(span);
        for (size_t j = 0; j < half; ++j) {
            const float wr = float(std::cos(delta * double(j)));
            const float wi = float(std::sin(delta * double(j)));
            for (size_t g = j; g < n; g += span) {
                const size_t o = g + half;
                const float tr = wr * aRealOut[o] - wi * aImagOut[o];
                const float ti = wr * aImagOut[o] + wi * aRealOut[o];
                // The far half is written first, as it needs the near values before the sums
                // replace them.
                aRealOut[o] = aRealOut[g] - tr;
                aImagOut[o] = aImagOut[g] - ti;
                aRealOut[g] += tr;
                aImagOut[g] += ti;
            }
        }
    }
    if (aScale) {
        const float s = 1.0f / float(aN);
        for (size_t i = 0; i < n; ++i) {
            aRealOut[i] *= s;
            aImagOut[i] *= s;
        }
    }
    return true;
}

bool ComplexFftForward(int aN, std::span<const float> aRealIn, std::span<const float> aImagIn,
                       std::span<float> aRealOut, std::span<float> aImagOut, bool aScale)
{
    return ComplexFft(aN, aRealIn, float(-2.0 * std::numbers::pi), aImagIn, aRealOut, aImagOut, aScale);
}

bool ComplexFftRadix2(std::span<float> aData, int aN, int aSign)
{
    if (!PowerOfTwo(aN) || aData.size() < 2 * size_t(aN))
        return false;
    CachedPlan(aN).Complex(aData.data(), aSign > 0 ? 1 : -1);
    return true;
}

bool RealFft(std::span<float> aData, int n, int aSign)
{
    if (n < 2 || !PowerOfTwo(n) || aData.size() < size_t(n))
        return false;
    // The n reals are treated as n / 2 complex points, so n = 2 takes the one-point plan. A Sign
    // of 0 counts as -1.
    CachedPlan(n / 2).Real(aData.data(), aSign > 0 ? 1 : -1);
    return true;
}

bool CosineTransform(std::span<float> aData, int aN, int aSign)
{
    if (!PowerOfTwo(aN) || aData.size() < size_t(aN))
        return false;
    // Handled apart because aN / 2 would be 0, which has no plan; forward, the single value is its
    // own transform.
    if (aN == 1) {
        if (aSign < 0)
            aData[0] *= 0.5f;   // N/2 times the original
        return true;
    }
    CachedPlan(aN / 2).Cosine(aData.data(), aSign > 0 ? 1 : -1);
    return true;
}

void TFFT::SetSize(int aValue)
{
    // 1000 and 600 both become 512, so going from one to the other keeps samples, spectrum and
    // window. Size 1 gives hSize 0 and no plan.
    const int newSize = aValue <= 0 ? 0 : int(std::bit_floor(unsigned(aValue)));
    if (aValue > 0 && newSize == size)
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
    // Also returns fifoPos to 0, which could otherwise lie beyond the end of a smaller ring.
    Clear();
    windowFirst = 0;
    windowLast = size - 1;
    if (filter)
        SetWindowRange(0, size - 1);
}

void TFFT::SetFifo(bool aValue)
{
    if (aValue == fifo)
        return;
    // fifoPos is left alone: it stays below size, and a new ring holds only zeros, so any starting
    // slot serves.
    fifo = aValue;
    if (fifo)
        fifoBuffer.assign(size_t(size), 0.0f);
    else
        fifoBuffer = {};
}

void TFFT::SetFilter(bool aValue)
{
    if (aValue == filter)
        return;
    filter = aValue;
    // Picks up a range set while the filter was off. Switching off resets the range to the whole
    // block, so an earlier narrower range does not return.
    if (filter)
        SetWindowRange(windowFirst, windowLast);
    else
        SetWindowRange(0, 0);
}

std::vector<float> RangeWindow(int aSize, int aFirst, int aLast)
{
    // The test is repeated on the range clipped to the block: a range that shrinks to one sample
    // would otherwise divide zero by zero.
    if (aFirst < aLast) {
        aFirst = std::max(aFirst, 0);
        aLast = std::min(aLast, aSize - 1);
    }
    if (aFirst >= aLast)
        return {};
    std::vector<float> window(size_t(aSize), 0.0001f);
    const double width = double(aLast - aFirst);
    // Both ends get 0.0001 and the middle 2 * 0.49995 + 0.0001 = 1. Over 0..4 the taps at 1 and 3
    // are 0.50005.
    for (int k = aFirst; k <= aLast; ++k)
        window[size_t(k)] =
            float((1.0 - std::cos(2.0 * std::numbers::pi * double(k - aFirst) / width)) * 0.49995 + 0.0001);
    return window;
}

void TFFT::SetWindowRange(int aFirst, int aLast)
{
    // Clipped here as well because RangeWindow changes only its own copies, and the clipped ends
    // are stored below.
    if (aFirst < aLast) {
        aFirst = std::max(aFirst, 0);
        aLast = std::min(aLast, size - 1);
    }
    window = RangeWindow(size, aFirst, aLast);
    windowOn = !window.empty();
    if (!windowOn) {
        windowFirst = 0;
        windowLast = size - 1;
        inverseWindow = {};
        return;
    }
    windowFirst = aFirst;
    windowLast = aLast;
    inverseWindow.assign(size_t(size), 0.0f);
    // No tap is below about 0.0001, so the reciprocals stay finite, at most about 10000.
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

void TFFT::PushSample(float aX) noexcept
{
    if (!fifo || fifoBuffer.empty())
        return;
    fifoBuffer[size_t(fifoPos)] = aX;
    if (++fifoPos >= size)
        fifoPos = 0;
}

void TFFT::PushSamples(std::span<const float> aX) noexcept
{
    if (!fifo || fifoBuffer.empty())
        return;
    // Only the newest Size samples stay; the ring takes them in at most two straight runs.
    const std::span<const float> kept = aX.last(std::min(aX.size(), size_t(size)));
    // With size 8, fifoPos 6 and five samples, two fill slots 6 and 7, three go to slots 0 to 2,
    // and fifoPos becomes 3.
    const size_t toEnd = std::min(kept.size(), size_t(size - fifoPos));
    std::copy_n(kept.begin(), toEnd, fifoBuffer.begin() + fifoPos);
    std::copy(kept.begin() + ptrdiff_t(toEnd), kept.end(), fifoBuffer.begin());
    fifoPos = int((size_t(fifoPos) + kept.size()) % size_t(size));
}

void TFFT::Forward(bool aFromFifo) noexcept
{
    if (!plan)
        return;
    const float scale = 2.0f / float(size);
    // Without a ring the time buffer is the only source there is. The ring is read oldest first,
    // from fifoPos to its end and then from its start, as two straight runs: detectors that
    // transform a short block every few samples spend as much on the reading as on the transform.
    const bool ring = aFromFifo && !fifoBuffer.empty();
    const std::span<const float> older =
        ring ? std::span<const float>(fifoBuffer).subspan(size_t(fifoPos)) : std::span<const float>(timeBuffer);
    const std::span<const float> newer =
        ring ? std::span<const float>(fifoBuffer).first(size_t(fifoPos)) : std::span<const float>();
    float* const out = workBuffer.data();
    // aAt shifts output and window together, so taps follow a sample's age and not its ring slot.
    const auto scaleRun = [&](std::span<const float> aRun, size_t aAt) {
        if (windowOn) {
            const float* const w = window.data() + aAt;
            for (size_t i = 0; i < aRun.size(); ++i)
                out[aAt + i] = scale * aRun[i] * w[i];
        } else {
            for (size_t i = 0; i < aRun.size(); ++i)
                out[aAt + i] = scale * aRun[i];
        }
    };
    scaleRun(older, 0);
    scaleRun(newer, older.size());
    plan->Real(workBuffer.data(), +1);
    // Slot 0 packs two real bins, X[0] in re and X[Size/2] in im, so its power is the sum of both
    // squares.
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
    // The transform back multiplies by Size / 2, cancelling Forward's 2 / Size: for 1024, 512 * 2
    // / 1024 = 1. The window must still be the one Forward used.
    plan->Real(timeBuffer.data(), -1);
    if (windowOn)
        for (size_t i = 0; i < timeBuffer.size(); ++i)
            timeBuffer[i] *= inverseWindow[i];
}

float TFFT::GetMagnitude(int k) noexcept
{
    if (!InRange(k))
        return 0.0f;
    // The root is taken on first request after Forward, Clear or SetMagnitude; writing through the
    // Re and Im spans does not mark an entry stale.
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
    // An empty bin passes this test as 0 >= 0 and reports +pi/2.
    if (std::fabs(i) >= 1e11f * std::fabs(r))
        return i < 0.0f ? -std::numbers::pi_v<float> / 2 : std::numbers::pi_v<float> / 2;
    return std::atan2(i, r);
}

void TFFT::SetMagnitude(int k, float aM) noexcept
{
    if (!InRange(k))
        return;
    // A positive magnitude keeps the bin's phase; an empty bin set to 2 gets re near 0 and im 2.
    // Zero, negative or NaN empties the bin, and its old phase is lost.
    if (aM > 0.0f) {
        const float phase = GetPhase(k);
        re[size_t(k)] = aM * std::cos(phase);
        im[size_t(k)] = aM * std::sin(phase);
        magnitudeValid[size_t(k)] = false;
    } else {
        re[size_t(k)] = 0.0f;
        im[size_t(k)] = 0.0f;
        magnitudes[size_t(k)] = 0.0f;
        magnitudeValid[size_t(k)] = true;
    }
}
