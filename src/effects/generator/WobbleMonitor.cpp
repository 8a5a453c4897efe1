#include "effects/generator/WobbleMonitor.h"

#include <algorithm>

namespace {

constexpr double MagnitudeScale = 5.0 / 32768;
constexpr double WeakestPeak = 0.0001;
constexpr int JitterBins = 3;
// A response this small (below the lowest monitor range, -140 dB) was never measured: it keeps
// factor 1.0 instead of an infinite one that would turn the live curve into NaN.
constexpr double UnmeasuredResponse = 1e-7;
// The generated samples are scaled to the 16-bit values the magnitude scale and the peak
// threshold are made for; at full scale 1.0 no peak would ever register.
constexpr float OutputScale = 32768.0f;

}   // namespace

TWobbleMonitor::TWobbleMonitor() : live(WobbleBins, 0.0), response(WobbleBins, 0.0), calibration(WobbleBins, 1.0)
{
    fft.SetSize(WobbleFftSize);
    fft.SetFilter(true);
    output.SetSize(WobbleFftSize);
    input.SetSize(WobbleFftSize);
}

void TWobbleMonitor::ClearFifos()
{
    output.Clear();
    input.Clear();
}

void TWobbleMonitor::Clear()
{
    std::ranges::fill(live, 0.0);
    std::ranges::fill(response, 0.0);
    ResetCalibration();
    lastPeak = previousPeak = -1;
}

void TWobbleMonitor::ResetCalibration() { std::ranges::fill(calibration, 1.0); }

void TWobbleMonitor::Calibrate(double aVolumeFactor)
{
    for (int i = 0; i < WobbleBins; ++i)
        calibration[size_t(i)] = response[size_t(i)] < UnmeasuredResponse ? 1.0 : aVolumeFactor / response[size_t(i)];
}

TWobbleStep TWobbleMonitor::Analyse(bool aCaptured, bool aCalibrate, double aVolumeFactor)
{
    std::span<float> time = fft.TimeBuffer();
    for (int i = 0; i < WobbleFftSize; ++i)
        time[size_t(i)] = aCaptured ? float(input.GetItem(i)) : output.GetItem(i) * OutputScale;
    fft.Forward(false);

    // Bin 0 takes part in the search only to be refused: a signal that is mostly DC is no sweep.
    int s = 0;
    double largest = fft.GetMagnitude(0) * MagnitudeScale;
    for (int i = 1; i < WobbleBins; ++i) {
        const double a = fft.GetMagnitude(i) * MagnitudeScale;
        live[size_t(i)] = a * calibration[size_t(i)];
        if (a > largest) {
            largest = a;
            s = i;
        }
    }
    if (s == 0 || largest < WeakestPeak)
        return TWobbleStep::None;
    const double q = largest * calibration[size_t(s)];

    TWobbleStep result = TWobbleStep::Updated;
    int j = lastPeak;
    if (j - s > JitterBins) {
        // The peak jumped back: a new sweep began.
        std::fill(response.begin() + j + 1, response.end(), response[size_t(j)]);
        lastPeak = previousPeak = j = -1;
        if (aCalibrate) {
            if (waiting) {
                waiting = false;
                ResetCalibration();
                return TWobbleStep::CalibrationStarted;
            }
            Calibrate(aVolumeFactor);
            result = TWobbleStep::Calibrated;
        }
    }
    if (j > s)
        return TWobbleStep::None;   // jitter of at most JitterBins
    if (j == s) {
        response[size_t(s)] = (3 * response[size_t(s)] + q) / 4;
    } else if (j == -1) {
        std::fill(response.begin(), response.begin() + s + 1, q);
    } else {
        const double from = response[size_t(j)];
        for (int m = 1; m <= s - j; ++m)
            response[size_t(j + m)] = from + m * (q - from) / (s - j + 1);
    }
    previousPeak = j;
    lastPeak = s;
    return result;
}
