#include "filterengines/click/ClickRepair.h"

#include "filterengines/click/ClickDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

float PeakToPeak(const std::vector<float>& x, size_t aFirst, size_t aLast)
{
    const auto [lo, hi] = std::minmax_element(x.begin() + ptrdiff_t(aFirst), x.begin() + ptrdiff_t(aLast) + 1);
    return *hi - *lo;
}

// Rising half of a raised cosine over `length` steps; a fade of no length is no fade.
double FadeIn(int32_t j, int32_t aLength)
{
    if (aLength <= 0)
        return 1.0;
    return (1.0 - std::cos(Pi * j / aLength)) / 2.0;
}

}   // namespace

TClickRepair::TClickRepair() { SetFrequency(44100); }

void TClickRepair::SetFrequency(int32_t aValue)
{
    if (aValue == frequency)
        return;
    frequency = aValue;
    if (aValue < 25000) {
        clickFFTSize = 1024;
        popFFTSize = 4096;
    } else if (aValue < 50000) {
        clickFFTSize = 2048;
        popFFTSize = 8192;
    } else if (aValue < 100000) {
        clickFFTSize = 4096;
        popFFTSize = 16384;
    } else {
        clickFFTSize = 8192;
        popFFTSize = 32768;
    }
    clickAnalyzer.reset();
    popAnalyzer.reset();
}

void TClickRepair::SetBufferSize(int32_t aValue)
{
    bufferSize = std::max(aValue, 0);
    if (buffer.size() < size_t(bufferSize))
        buffer.resize(size_t(bufferSize), 0.0f);
}

float TClickRepair::GetSample(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < bufferSize ? buffer[size_t(aIndex)] : 0.0f;
}

void TClickRepair::SetSample(int32_t aIndex, float aValue)
{
    if (aIndex >= 0 && aIndex < bufferSize)
        buffer[size_t(aIndex)] = aValue;
}

TFFT& TClickRepair::Analyzer()
{
    std::unique_ptr<TFFT>& fft = Pop ? popAnalyzer : clickAnalyzer;
    if (!fft) {
        fft = std::make_unique<TFFT>();
        fft->SetSize(AnalysisSize());
        fft->SetFilter(true);
    }
    return *fft;
}

bool TClickRepair::RepairRange(int32_t aFirst, int32_t aLast)
{
    const int32_t n = AnalysisSize(), h = n / 2, m = n / 64;
    changedFirst = 0;
    changedLast = -1;
    // A buffer shorter than the block would be read past its end.
    if (bufferSize < n || aFirst > aLast || aLast < 0 || aFirst >= bufferSize)
        return false;

    // The block around the span and a backup of it.
    int32_t b = std::max((aFirst + aLast) / 2 - h, 0);
    if (b + n > bufferSize)
        b = bufferSize - n;
    float* x = buffer.data() + b;
    backup.assign(x, x + n);

    // The span in block coordinates, widened by the margin.
    const int32_t a = std::clamp(aFirst - b, 0, n - 1), l = std::clamp(aLast - b, 0, n - 1);
    const int32_t c = std::max(a - m, 0), d = std::min(l + m, n - 1);

    const float p0 = PeakToPeak(backup, size_t(c), size_t(d));

    // The spectrum of the block, kept for the subtraction below.
    TFFT& fft = Analyzer();
    std::copy(backup.begin(), backup.end(), fft.TimeBuffer().begin());
    fft.Forward(false);
    savedRe.assign(fft.Re().begin(), fft.Re().end());
    savedIm.assign(fft.Im().begin(), fft.Im().end());
    savedMag.resize(size_t(h));
    for (int32_t k = 0; k < h; ++k)
        savedMag[size_t(k)] = fft.GetMagnitude(k);

    // Without DC and the lowest bins the span's disturbance stands out from the block.
    fft.SetMagnitude(0, 0.0f);
    const float lowScale[] = {0.2f, 0.5f, 0.8f};
    for (int k = 1; k <= 3; ++k)
        fft.SetMagnitude(k, fft.GetMagnitude(k) * lowScale[k - 1]);
    fft.Inverse();
    isolated.assign(fft.TimeBuffer().begin(), fft.TimeBuffer().end());

    // Only the widened span, faded in and out, is the disturbance.
    std::fill(isolated.begin(), isolated.begin() + c + 1, 0.0f);
    std::fill(isolated.begin() + d, isolated.end(), 0.0f);
    for (int32_t j = 0; j <= a - c; ++j)
        isolated[size_t(c + j)] *= float(FadeIn(j, a - c));
    for (int32_t j = 0; j <= d - l; ++j)
        isolated[size_t(l + j)] *= float(1.0 - FadeIn(j, d - l));

    std::copy(isolated.begin(), isolated.end(), fft.TimeBuffer().begin());
    fft.Forward(false);

    // Content below the corner is never taken off.
    const double f = frequency / 2;
    const double low = Pop ? 45.0 : 450.0, high = Pop ? 55.0 : 550.0;
    const int32_t k1 = int32_t(std::lrint(h * low / f));
    int32_t k2 = int32_t(std::lrint(h * high / f));
    if (k2 <= k1)
        k2 = k1 + 1;
    std::vector<float>& disturbance = isolated;   // reused: |Y(k)| weighted
    for (int32_t k = 0; k < h; ++k) {
        double w = 1.0;
        if (k < k1)
            w = 0.0;
        else if (k < k2)
            w = (1.0 - std::cos(Pi * (k - k1) / (k2 - k1))) / 2.0;
        disturbance[size_t(k)] = float(fft.GetMagnitude(k) * w);
    }

    // The block's spectrum less the disturbance's magnitudes, with the block's phases.
    const std::span<float> re = fft.Re(), im = fft.Im();
    for (int32_t k = 0; k < h; ++k) {
        const size_t i = size_t(k);
        const float mag = savedMag[i] - disturbance[i];
        if (mag > 0.0f && savedMag[i] > 0.0f) {
            const float s = mag / savedMag[i];
            re[i] = savedRe[i] * s;
            im[i] = savedIm[i] * s;
        } else {
            re[i] = 0.0f;
            im[i] = 0.0f;
        }
    }
    fft.Inverse();
    const std::span<const float> z = fft.TimeBuffer();

    // Blend in over the widened span: no weight at its ends, full weight in its middle.
    if (d > c)
        for (int32_t j = 0; j <= d - c; ++j) {
            const double w = (1.0 - std::cos(2.0 * Pi * j / (d - c))) / 2.0;
            const size_t i = size_t(c + j);
            x[i] = float((1.0 - w) * x[i] + w * z[i]);
        }

    // A repair that makes the span louder is no repair.
    const float p1 = *std::max_element(x + c, x + d + 1) - *std::min_element(x + c, x + d + 1);
    if (p1 <= 1.02f * p0) {
        changedFirst = b + c;
        changedLast = b + d;
        return true;
    }
    std::copy(backup.begin(), backup.end(), x);
    return false;
}

bool TClickRepair::DetectAndRepair()
{
    std::unique_ptr<TVirtualClickDetector> detector;
    if (Pop)
        detector = std::make_unique<TPopDetector>();
    else
        detector = std::make_unique<TClickDetector>();
    detector->SetFrequency(frequency);
    detector->SetMeasureOnly(true);
    detector->WaitForHistory = false;
    detector->Reset(0);

    // The level curve, aligned with the buffer.
    const int32_t lag = detector->AnalysisDelay();
    std::vector<float> level(size_t(bufferSize), 0.0f);
    for (int32_t i = 0; i < bufferSize + lag; ++i) {
        detector->ProcessSample(i < bufferSize ? buffer[size_t(i)] : 0.0f);
        if (i >= lag)
            level[size_t(i - lag)] = detector->SignalLevel();
    }

    const int32_t m = popFFTSize / 64, e = bufferSize - m;
    if (e < m)
        return false;
    double sum = 0;
    float lMax = 0;
    int32_t peak = bufferSize / 2;
    for (int32_t i = m; i <= e; ++i) {
        sum += level[size_t(i)];
        if (level[size_t(i)] > lMax) {
            lMax = level[size_t(i)];
            peak = i;
        }
    }
    // A level that nowhere rises above its mean (silence sits at the detector's floor
    // everywhere) leaves nothing to repair.
    const double mean = sum / (e - m + 1);
    if (lMax <= 0 || lMax <= mean)
        return false;
    // The span is where the level stands out by a tenth of the peak over the mean.
    const double t = mean + 0.1 * (lMax - mean);
    int32_t s = peak;
    while (s > m && level[size_t(s)] > t)
        --s;
    s = std::max(s - m, m);
    int32_t r = peak;
    while (r < e && level[size_t(r)] > t)
        ++r;
    r = std::min(r + m, e);

    // Long spans are repaired with the pop analysis, whatever the mode.
    const bool wasPop = Pop;
    Pop = Pop || double(r - s) / frequency > 0.01;
    const bool repaired = RepairRange(s, r);
    Pop = wasPop;
    return repaired;
}
