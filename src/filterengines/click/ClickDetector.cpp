#include "filterengines/click/ClickDetector.h"

#include "dsp/fft.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundToInt(double x) { return int32_t(std::lrint(x)); }

}   // namespace

namespace {

int32_t OuterCount(int32_t n) { return (4 * n / 10 + 1) + (n - 6 * n / 10); }

// The ratio of a click band history of n entries: its centre entry (n div 2) over the mean of its
// outer entries, 0 .. 4n div 10 and 6n div 10 .. n - 1; 0 when that mean is not positive.
float ClickRatio(float aCentre, double aOuterSum, int32_t n)
{
    const int32_t count = OuterCount(n);
    if (n <= 0 || count <= 0)
        return 0;
    const double mean = aOuterSum / count;
    if (!(mean > 0))
        return 0;
    const double r = aCentre / mean;
    return std::isfinite(r) ? float(r) : 0.0f;
}

}   // namespace

TVirtualClickDetector::TVirtualClickDetector() { TVirtualClickDetector::SetLevel(10.0f); }

void TVirtualClickDetector::SetLevel(float aValue)
{
    level = aValue;
    threshold = aValue;
}

void TVirtualClickDetector::SetFrequency(int32_t aRate)
{
    if (aRate == frequency)
        return;
    frequency = aRate;
    Build(aRate);
}

void TVirtualClickDetector::SetMeasureOnly(bool aOn)
{
    measureOnly = aOn;
    SetFrequency(frequency);
}

void TVirtualClickDetector::ResetBase(int64_t aPosition)
{
    position = aPosition;
    count = 0;
    inSpan = false;
    ratio = 0;
    peakRatio = 0;
}

bool TVirtualClickDetector::Evaluate()
{
    const int64_t p = position + count - delay;
    if (!inSpan && ratio > threshold) {
        inSpan = true;
        peakPos = startPos = p;
        peakRatio = ratio;
        return false;
    }
    if (inSpan && ratio > 0.75f * threshold) {
        if (ratio > peakRatio) {
            peakRatio = ratio;
            peakPos = p;
        }
        return false;
    }
    const bool closing = inSpan;
    inSpan = false;
    if (!closing)
        return false;
    // The span reaches half its measure before the peak and the whole measure after it.
    int64_t d = std::min<int64_t>(2 * (p - peakPos), maxLength);
    d = std::max<int64_t>(d, minLength);
    startPos = std::max<int64_t>(peakPos - d / 2, 0);
    endPos = peakPos + d;
    return true;
}

TClickDetector::TClickDetector()
{
    SetLevel(10.0f);
    SetFrequency(44100);
    Reset(0);
}

void TClickDetector::Build(int32_t aRate)
{
    analyzer.SetSize(FftSize, FirstBand, LastBand, RangeWindow(FftSize, 0, FftSize - 1));
    step = measureOnly ? 1 : FftSize / 8;
    stepMask = step - 1;
    historyLength = std::max(RoundToInt(aRate * 0.01 / step), 1);
    bandHistory.assign(size_t(historyLength), TBands{});
    latencyLength = RoundToInt(historyLength * 1.25 * step);
    analysisDelay = FftSize - FftSize / 2;
    delay = analysisDelay + historyLength * step / 2;
    minLength = RoundToInt(aRate * 0.0005);
    maxLength = RoundToInt(aRate * 0.005);
    Reset(position);
}

void TClickDetector::Reset(int64_t aPosition)
{
    ResetBase(aPosition);
    std::ranges::fill(bandHistory, TBands{});
    historyOldest = 0;
    outerSum.fill(0.0);
    analyzer.Clear();
    analysisCount = 0;
}

bool TClickDetector::ProcessSample(float aX)
{
    analyzer.PushSample(aX);
    ++count;
    if (!measureOnly && (count & stepMask) != 0)
        return false;
    analyzer.Compute();

    const int32_t n = historyLength, oldEnd = 4 * n / 10, newStart = 6 * n / 10;
    TBands power;
    double levelSum = 0;
    for (int b = 0; b < BandCount; ++b) {
        power[size_t(b)] = std::max(analyzer.Power(FirstBand + b), 1e-12f);
        levelSum += power[size_t(b)];
    }
    if (!measureOnly) {
        // The oldest entry leaves and one enters the old part; one leaves the new part and the
        // new value enters it.
        const TBands &oldest = HistoryEntry(0), &agingOld = HistoryEntry(oldEnd + 1),
                     &leavingNew = HistoryEntry(newStart);
        for (size_t b = 0; b < BandCount; ++b)
            outerSum[b] += double(agingOld[b]) - oldest[b] + double(power[b]) - leavingNew[b];
        bandHistory[size_t(historyOldest)] = power;
        historyOldest = historyOldest + 1 < n ? historyOldest + 1 : 0;
        // The outer sums are summed afresh once per history length, so rounding cannot pile up.
        // In double: the same small value repeated then gives an exact mean, so silence (every
        // power at the floor) yields a ratio of exactly 1.
        if (analysisCount % n == 0) {
            outerSum.fill(0.0);
            const auto add = [&](int32_t aAge) {
                const TBands& entry = HistoryEntry(aAge);
                for (size_t b = 0; b < BandCount; ++b)
                    outerSum[b] += entry[b];
            };
            for (int32_t i = 0; i <= oldEnd; ++i)
                add(i);
            for (int32_t i = newStart; i < n; ++i)
                add(i);
        }
    }
    signalLevel = float(levelSum / BandCount);
    ++analysisCount;
    if (measureOnly)
        return false;
    if (analysisCount < historyLength && WaitForHistory) {
        ratio = 0;
        return false;
    }

    std::array<float, BandCount> r{};
    const TBands& c = HistoryEntry(n / 2);
    double ratioSum = 0;
    float cMax = 0;
    for (size_t i = 0; i < BandCount; ++i) {
        r[i] = ClickRatio(c[i], outerSum[i], n);
        ratioSum += r[i];
        cMax = std::max(cMax, c[i]);
    }
    const double mean = ratioSum / BandCount;
    ratio = std::isfinite(mean) ? float(mean) : 0.0f;
    // A click is broadband: a ratio carried by one or two bands is a tone, not a click.
    // Counted without a branch per band: which bands carry it is as good as random.
    const float ratioFloor = 0.333f * ratio, powerFloor = 0.02f * cMax;
    int bands = 0;
    for (size_t i = 0; i < BandCount; ++i)
        bands += int(r[i] > ratioFloor) & int(c[i] > powerFloor);
    if (bands < 3)
        ratio = 0;
    return Evaluate();
}

TPopDetector::TPopDetector()
{
    SetLevel(10.0f);
    SetFrequency(44100);
    Reset(0);
}

void TPopDetector::SetLevel(float aValue)
{
    TVirtualClickDetector::SetLevel(aValue);
    threshold = float(std::pow(10.0, aValue * 0.125 - 0.25));
}

void TPopDetector::Build(int32_t aRate)
{
    fftSize = aRate >= 30000 ? 512 : 256;
    const int32_t halfWidth = aRate >= 30000 ? 176 : 88;
    inputScale = float(fftSize);
    analyzer.SetSize(fftSize, FirstBin(), LastBin(),
                     RangeWindow(fftSize, fftSize / 2 - halfWidth, fftSize / 2 + halfWidth));
    step = measureOnly ? 1 : fftSize / 16;
    stepMask = step - 1;
    historyLength = std::max(RoundToInt(aRate * 0.2 / step), 1);
    productHistory.SetSize(historyLength);
    olderMaximum.SetWidth(4 * historyLength / 10);
    newerMaximum.SetWidth(historyLength - 1 - 6 * historyLength / 10);
    latencyLength = step * historyLength * 2;
    minLength = RoundToInt(aRate * 0.002);
    maxLength = RoundToInt(aRate * 0.03);
    analysisDelay = fftSize - fftSize / 2;
    delay = analysisDelay + (historyLength / 2) * step;
    Reset(position);
}

void TPopDetector::Reset(int64_t aPosition)
{
    ResetBase(aPosition);
    productHistory.Clear();
    olderMaximum.Clear();
    newerMaximum.Clear();
    analyzer.Clear();
    analysisCount = 0;
    skipFirst = true;
}

float TPopDetector::PopRatio() const
{
    const int32_t n = productHistory.Size();
    const float centre = productHistory.GetItem(n / 2);
    const float outer = std::max(olderMaximum.Maximum(), newerMaximum.Maximum());
    if (!(outer > 0))
        return 0;
    const float r = centre / outer / 10.0f;
    return std::isfinite(r) ? r : 0.0f;
}

bool TPopDetector::ProcessSample(float aX)
{
    analyzer.PushSample(aX * inputScale);
    ++count;
    if (!measureOnly && (count & stepMask) != 0)
        return false;
    analyzer.Compute();
    if (skipFirst) {
        if (count >= fftSize - delay)
            skipFirst = false;
        return false;
    }
    double product = 1;
    for (int k = FirstBin(); k <= LastBin(); ++k)
        product *= std::sqrt(analyzer.Power(k));
    if (!std::isfinite(product) || product < 1e-99)
        product = 0;
    productHistory.Push(float(product));
    newerMaximum.Push(float(product));
    // The entry that has just aged into the oldest 40 %.
    olderMaximum.Push(productHistory.GetItem(olderMaximum.Width() - 1));
    signalLevel = float(product);
    ++analysisCount;
    if (!measureOnly && (analysisCount >= historyLength || !WaitForHistory)) {
        ratio = PopRatio();
        return Evaluate();
    }
    return false;
}
