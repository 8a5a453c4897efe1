#include "effects/deesser/DeEsserDetect.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

struct TBand {
    double Low, High;   // Hz
};
constexpr std::array<TBand, 4> Bands = {{{5300, 6400}, {6400, 7700}, {7700, 9500}, {9500, 12000}}};

// Anything that is not a number at least 0 counts as 0.
double Limited(double aX) { return aX >= 0 ? std::min(aX, 1.0) : 0.0; }

}   // namespace

TDeEsserDetect::TDeEsserDetect()
{
    fft.SetFifo(true);
    fft.SetFilter(true);
    SetFrequency(44100);
    Reset();
}

void TDeEsserDetect::SetFrequency(int32_t aValue)
{
    if (aValue == frequency)
        return;
    frequency = std::max(aValue, 1);
    const auto fftLength = int32_t(std::lrint(frequency * 0.01));
    // A transform of a few points still has bins to look at.
    fft.SetSize(int(std::bit_ceil(unsigned(std::max(fftLength, 4)))));
    count = 0;
}

void TDeEsserDetect::SetAutoGain(bool aValue)
{
    autoGain = aValue;
    if (!autoGain) {
        gainLinear = std::pow(10.0, gainDb / 20);
        offset = manualOffset;
    }
}

void TDeEsserDetect::SetAutoOffset(bool aValue)
{
    autoOffset = aValue;
    if (!autoOffset)
        offset = manualOffset;
}

double TDeEsserDetect::Gain() const { return 20 * std::log10(gainLinear); }

void TDeEsserDetect::SetGain(double aDb)
{
    gainDb = aDb;
    if (!autoGain)
        gainLinear = std::pow(10.0, aDb / 20);
}

void TDeEsserDetect::SetOffset(double aValue)
{
    manualOffset = aValue;
    if (!autoOffset)
        offset = aValue;
}

void TDeEsserDetect::Reset()
{
    fft.Clear();
    count = 0;
    peak = 0.0001;
    mean = 0;
}

void TDeEsserDetect::Process(float aX)
{
    fft.PushSample(aX);
    if (++count < fft.Size())
        return;
    count = 0;
    Analyse();
}

void TDeEsserDetect::Process(std::span<const float> aX)
{
    while (!aX.empty()) {
        const size_t run = std::min(aX.size(), size_t(fft.Size() - count));
        fft.PushSamples(aX.first(run));
        aX = aX.subspan(run);
        count += int32_t(run);
        if (count < fft.Size())
            return;
        count = 0;
        Analyse();
    }
}

void TDeEsserDetect::Analyse()
{
    fft.Forward(true);
    const int hSize = fft.HSize();
    const double nyquist = frequency / 2.0;
    std::array<double, Bands.size()> bandPeaks{};
    for (size_t b = 0; b < Bands.size(); ++b) {
        const int first = int(std::nearbyint(Bands[b].Low / nyquist * hSize));
        // Below 24 kHz the upper bands reach past the last bin; the scan stops there.
        const int last = std::min(int(std::nearbyint(Bands[b].High / nyquist * hSize)) - 1, hSize - 1);
        // The root rises with the power, so the loudest bin's magnitude is the root of the
        // greatest power: one root a band instead of one a bin.
        float power = 0;
        for (int k = first; k <= last; ++k)
            power = std::max(power, fft.GetPower(k));
        bandPeaks[b] = std::sqrt(power);
    }
    // The three loudest of four: all but the quietest (of equal ones the last goes).
    size_t quietest = 0;
    for (size_t b = 1; b < bandPeaks.size(); ++b)
        if (bandPeaks[b] <= bandPeaks[quietest])
            quietest = b;
    double sum = 0;
    for (size_t b = 0; b < bandPeaks.size(); ++b)
        if (b != quietest)
            sum += bandPeaks[b];
    const double loud = sum / 3;

    double s = 0, p = 1, m = 0;
    if (autoGain) {
        peak = loud > peak ? (peak * 5 + loud) / 6 : (peak * 1000 + loud) / 1001;
        mean = (mean * 100 + loud) / 101;
        gainLinear = 1 / peak;
        m = mean * gainLinear;
        p = peak * gainLinear;
        s = loud * gainLinear;
        if (autoOffset) {
            s = (s - m) / (p - m + 0.01);
            p = 1;
            m = 0;
        } else if (offset > 0) {
            const double k = 1 / (p - offset + 0.01);
            s = (s - offset) * k;
            p = (p - offset) * k;
            m = (m - offset) * k;
        }
    } else {
        s = loud * gainLinear;
        if (offset > 0)
            s = (s - offset) / (1 - offset + 0.01);
    }
    s = Limited(s);
    p = Limited(p);
    m = Limited(m);
    if (OnDebugSignal)
        OnDebugSignal(float(s), float(m), float(p));
    if (OnSignal)
        OnSignal(float(s));
}
