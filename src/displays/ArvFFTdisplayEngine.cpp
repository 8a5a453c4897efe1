/*
 * Turns stereo frames into averaged spectra and converts between spectrum values and picture
 * positions. Apply sets the transform length, Analyse fills the spectra and counts its calls, and
 * RefreshTick turns that count into the averaging weight for later calls. FrequencyPos and
 * LevelPos lead from data to pixels through the zoomed view; ReadoutAt and FullView lead back, so
 * a change to an axis formula must be made in both directions. The hold curves are kept in pixel
 * rows, not levels, and so belong to one picture height.
 */
#include "displays/ArvFFTdisplayEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The rows of step multiples by the first two digits of the span, the lowest two digits first.
struct TTickRow {
    int FromDigits;
    int Largest;
    int Smallest;
    int Step;
};
constexpr TTickRow TickRows[] = {
    {10, 10, 2, 2},   {12, 12, 2, 2},   {14, 14, 2, 2},   {16, 16, 2, 2}, {20, 20, 5, 5},
    {25, 25, 5, 5},   {30, 30, 5, 5},   {35, 35, 5, 5},   {40, 40, 5, 5}, {50, 50, 10, 10},
    {60, 60, 10, 10}, {70, 70, 10, 10}, {80, 80, 10, 10},
};

// A pixel position: off the picture at the low end -1, at the high end Extent + 1.
int PixelOf(double aE, int aExtent)
{
    // The negated test also sends a NaN to -1, before the conversion to int.
    if (!(aE >= 0))
        return -1;
    if (aE > aExtent)
        return aExtent + 1;
    return int(std::nearbyint(aE));
}

// Where F of the full view lies in the zoomed view (0..1); below it -1, above it 2.
double ZoomedFraction(double aF, double aFrom, double aTo, double aScale)
{
    // In the full view the fraction passes unchanged, even outside 0..1, so callers still test
    // both ends.
    if (aScale <= 1)
        return aF;
    if (aF < aFrom)
        return -1;
    if (aF > aTo)
        return 2;
    return aScale * (aF - aFrom);
}

}   // namespace

// The span is scaled to two digits, which choose the row. For 0..22050 the unit is 1000 and the
// digits are 22, so the row from 20 applies with a step of 5000, giving 20000, 15000, 10000 and
// 5000, in descending order.
std::vector<double> NiceTicks(double aLo, double aHi)
{
    const double span = aHi - aLo;
    if (!(span > 0) || !std::isfinite(span))
        return {};
    const int e = int(std::floor(std::log10(span)));
    const double unit = std::pow(10.0, e - 1);
    // The small addition keeps a quotient just under a whole number, such as 29.9999999999, from
    // dropping to the row below.
    const int digits = std::clamp(int(std::floor(span / unit + 1e-9)), 10, 99);
    const TTickRow* row = &TickRows[0];
    for (const TTickRow& r : TickRows)
        if (digits >= r.FromDigits)
            row = &r;
    const double step = row->Smallest * unit;
    // The base is the first multiple of the step at or above aLo; no tick is placed on the base
    // itself.
    const double base = std::ceil(aLo / step - 1e-9) * step;
    std::vector<double> ticks;
    for (int entry = row->Largest; entry >= row->Smallest; entry -= row->Step)
        ticks.push_back(base + entry * unit);
    return ticks;
}

std::string ShortNumber(double aValue)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", aValue);
    std::string s = text;
    // The three decimals guarantee a point, which stops the loop: 1000 goes from "1000.000" to
    // "1000." and keeps its own zeros.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // A tiny negative value such as -0.0001 prints as "-0.000" and is stripped to "-0".
    return s == "-0" ? "0" : s;
}

TFFTDisplaySettings ClampSettings(TFFTDisplaySettings aSettings)
{
    // Clamping comes first so that a negative size never reaches the unsigned conversion. The
    // power of two is the one at or below the value: 3000 becomes 2048. The upper limit of 4096
    // gives 2048 bins, which is MaxBins.
    aSettings.Size = int(std::bit_floor(unsigned(std::clamp(aSettings.Size, 128, 4096))));
    aSettings.Speed = std::clamp(aSettings.Speed, 1, 50);
    aSettings.Range = std::clamp(aSettings.Range, 2, 10);
    return aSettings;
}

TFFTDisplaySettings ReadFFTDisplaySettings(const TCustomIniReader& aIni)
{
    TFFTDisplaySettings s;
    s.Size = aIni.ReadInteger(FFTDisplaySection, "Size", s.Size);
    s.Speed = aIni.ReadInteger(FFTDisplaySection, "Speed", s.Speed);
    s.Range = aIni.ReadInteger(FFTDisplaySection, "Range", s.Range);
    s.LED = aIni.ReadBool(FFTDisplaySection, "LED", s.LED);
    s.Correction = aIni.ReadBool(FFTDisplaySection, "Correction", s.Correction);
    s.Log = aIni.ReadBool(FFTDisplaySection, "Log", s.Log);
    s.MinMax = aIni.ReadBool(FFTDisplaySection, "MinMax", s.MinMax);
    s.Black = aIni.ReadBool(FFTDisplaySection, "Black", s.Black);
    s.Stereo = aIni.ReadBool(FFTDisplaySection, "Stereo", s.Stereo);
    return ClampSettings(s);
}

void WriteFFTDisplaySettings(TCustomIniFile& aIni, const TFFTDisplaySettings& aSettings)
{
    aIni.WriteInteger(FFTDisplaySection, "Size", aSettings.Size);
    aIni.WriteInteger(FFTDisplaySection, "Speed", aSettings.Speed);
    aIni.WriteInteger(FFTDisplaySection, "Range", aSettings.Range);
    aIni.WriteBool(FFTDisplaySection, "LED", aSettings.LED);
    aIni.WriteBool(FFTDisplaySection, "Correction", aSettings.Correction);
    aIni.WriteBool(FFTDisplaySection, "Log", aSettings.Log);
    aIni.WriteBool(FFTDisplaySection, "MinMax", aSettings.MinMax);
    aIni.WriteBool(FFTDisplaySection, "Black", aSettings.Black);
    aIni.WriteBool(FFTDisplaySection, "Stereo", aSettings.Stereo);
}

TFFTDisplayEngine::TFFTDisplayEngine()
{
    fft.SetFilter(true);
    // The curves have room for the largest transform from the start, so a change of size needs no
    // new allocation.
    for (auto& s : spectrum)
        s.assign(MaxBins, 0.0f);
    maxHold.assign(MaxBins, 0.0f);
    minHold.assign(MaxBins, 0.0f);
    Apply(settings);
}

void TFFTDisplayEngine::Apply(const TFFTDisplaySettings& aSettings)
{
    settings = ClampSettings(aSettings);
    // LED mode overrides only the transform length; settings.Size is kept and applies again once
    // LED is off.
    const int size = settings.LED ? LEDSize : settings.Size;
    if (size != fft.Size())
        fft.SetSize(size);
    ClearSpectra();
}

void TFFTDisplayEngine::ClearSpectra()
{
    for (auto& s : spectrum)
        std::fill(s.begin(), s.end(), 0.0f);
}

bool TFFTDisplayEngine::SetFrequency(int aRate)
{
    if (aRate <= 0 || aRate == frequency)
        return false;
    frequency = aRate;
    // The view holds fractions of half the sample rate, so the old zoom would show other
    // frequencies: 0.5 is 11025 Hz at 44100 and 12000 Hz at 48000.
    ResetZoom();
    return true;
}

void TFFTDisplayEngine::Reset(bool aClearSpectra, int64_t aNow)
{
    count = 0;
    rate = 40;
    weight = 5.0f;
    if (aClearSpectra)
        ClearSpectra();
    ScheduleHoldReset(aNow);
}

void TFFTDisplayEngine::StartPacing()
{
    count = 0;
    rate = 40;
    weight = 40.0f / float(settings.Speed);
}

// Both curves share one transform, so its input is refilled for each. The count rises once per
// call, whatever the number of curves.
bool TFFTDisplayEngine::Analyse(const TStereoSample* aFrames, int64_t aCount, bool aStereo, bool aAverage)
{
    const int size = fft.Size();
    if (!aFrames || aCount < size)
        return false;
    ++count;
    curves = aStereo && settings.Stereo ? 2 : 1;
    const std::span<float> input = fft.TimeBuffer();
    for (int c = 0; c < curves; ++c) {
        for (int i = 0; i < size; ++i) {
            const TStereoSample& f = aFrames[i];
            const float l = FiniteSample(f.Left), r = FiniteSample(f.Right);
            input[size_t(i)] = curves == 2 ? (c == 0 ? l : r) : (l + r) * 0.5f;
        }
        fft.Forward(false);
        std::vector<float>& s = spectrum[size_t(c)];
        for (int k = 0; k < size / 2; ++k) {
            const float m = 5.0f * fft.GetMagnitude(k);
            // A weight of 5 keeps five sixths of the old value and adds one sixth of the new one.
            s[size_t(k)] = aAverage ? (s[size_t(k)] * weight + m) / (weight + 1.0f) : m;
        }
    }
    return true;
}

void TFFTDisplayEngine::RefreshTick()
{
    // A second without feeds leaves the rate and weight as they were, so a pause does not upset
    // the averaging.
    if (count == 0)
        return;
    // Halving the sum smooths the rate: 20 calls after a rate of 40 give 30, and with a Speed of
    // 30 a weight of 1.
    rate = (count + rate) / 2;
    weight = float(rate) / float(settings.Speed);
    count = 0;
}

int TFFTDisplayEngine::FrequencyPos(double aBinFraction, int aWidth) const
{
    const double b = ZoomedFraction(aBinFraction, view.X0, view.X1, XScale());
    if (b < 0)
        return -1;
    if (b > 1)
        return aWidth + 1;
    // The logarithm is taken after the zoom and maps 0 to 0 and 1 to 1. At b = 0.1 it gives 0.279,
    // pixel 279 of 1000.
    const double g = settings.Log ? std::log10(9.0 * b + 1.0) : b;
    return PixelOf(aWidth * g, aWidth);
}

double TFFTDisplayEngine::CorrectionDb() const { return settings.Correction ? 3.0 * std::log2(double(Size())) : 0.0; }

int TFFTDisplayEngine::LevelPos(double aValue, int aHeight) const
{
    // Zero and NaN leave here, before the logarithm.
    if (!(aValue >= std::pow(10.0, -settings.Range - 3)))
        return aHeight + 1;
    double n = -std::log10(aValue);
    // The factor 0.05 turns decibels into decades. With 4096 points 4 dB become 0.2, so at Range 9
    // a value of 0.001 gives 3.2 / 9 = 0.356, row 107 of 300.
    if (settings.Correction)
        n += (40.0 - 3.0 * std::log2(double(Size()))) * 0.05;
    n /= settings.Range;
    n = ZoomedFraction(n, view.Y0, view.Y1, YScale());
    if (n < 0)
        return -1;
    if (n > 1)
        return aHeight + 1;
    return PixelOf(aHeight * n, aHeight);
}

void TFFTDisplayEngine::ResetHolds(int aHeight)
{
    std::fill(maxHold.begin(), maxHold.end(), float(aHeight));
    std::fill(minHold.begin(), minHold.end(), 0.0f);
}

void TFFTDisplayEngine::SeedHolds(const std::vector<int>& aCurveY)
{
    for (size_t j = 0; j < aCurveY.size() && j < maxHold.size(); ++j)
        maxHold[j] = minHold[j] = float(aCurveY[j]);
}

void TFFTDisplayEngine::UpdateHolds(const std::vector<int>& aCurveY, int aHeight)
{
    const float drift = float(aHeight) / 10000.0f;
    for (size_t j = 0; j < aCurveY.size() && j < maxHold.size(); ++j) {
        const float y = float(aCurveY[j]);
        // A smaller y is a higher level. The drift, 0.03 pixels at height 300, needs the float to
        // add up, and the curve takes the hold over again once the drift has passed it.
        maxHold[j] = y < maxHold[j] ? y : maxHold[j] + drift;
        minHold[j] = y > minHold[j] ? y : minHold[j] - drift;
    }
}

bool TFFTDisplayEngine::HoldResetDue(int64_t aNow)
{
    // Zero means that no reset is pending. A scheduled one is reported once and then forgotten.
    if (resetTime == 0 || aNow - resetTime <= 999)
        return false;
    resetTime = 0;
    return true;
}

int TFFTDisplayEngine::LEDLevel(int aColumn, int aRows) const
{
    // With one curve the second spectrum holds nothing current: curve 0 alone counts then.
    const double v = curves == 2 ? (double(spectrum[0][size_t(aColumn)]) + spectrum[1][size_t(aColumn)]) / 2.0
                                 : double(spectrum[0][size_t(aColumn)]);
    if (!(v >= std::pow(10.0, -settings.Range)))
        return 0;
    // With 30 rows and Range 9 a value of 0.01 gives 30 - 7 = 23 rows; values above 1 are held at
    // the full column.
    const double level = aRows + std::nearbyint(std::log10(v) * aRows / settings.Range);
    return int(std::clamp(level, 0.0, double(aRows)));
}

// Undoes the steps of FrequencyPos in reverse order: the logarithm first, then the zoom. In the
// full logarithmic view at 44100 Hz the middle of the width reads about 5298 Hz, not 11025.
TFFTDisplayEngine::TReadout TFFTDisplayEngine::ReadoutAt(int aX, int aY, int aWidth, int aHeight) const
{
    double q = double(aX) / std::max(1, aWidth);
    if (settings.Log)
        q = (std::pow(10.0, q) - 1.0) / 9.0;
    q = q / XScale() + view.X0;
    const double p = double(aY) / std::max(1, aHeight) / YScale() + view.Y0;
    return {q * frequency / 2.0, -20.0 * settings.Range * p + (settings.Correction ? 40.0 : 0.0)};
}

void TFFTDisplayEngine::FullView(double& aFrom, double& aTo, int aA, int aB, int aExtent, bool aX) const
{
    // The mouse positions as fractions of the full view, as the readout converts them.
    auto fraction = [&](int aPos) {
        if (aX) {
            double q = double(aPos) / std::max(1, aExtent);
            if (settings.Log)
                q = (std::pow(10.0, q) - 1.0) / 9.0;
            return q / XScale() + view.X0;
        }
        return double(aPos) / std::max(1, aExtent) / YScale() + view.Y0;
    };
    aFrom = fraction(aA);
    aTo = fraction(aB);
}

void TFFTDisplayEngine::ZoomDrag(int aAX, int aAY, int aBX, int aBY, int aWidth, int aHeight)
{
    // A drag that reaches within 3 pixels of both edges, in either direction, leaves that axis as
    // it is, so the other can be zoomed alone.
    const auto wholeSpan = [](int aA, int aB, int aExtent) {
        return (aA <= 3 && aB >= aExtent - 3) || (aB <= 3 && aA >= aExtent - 3);
    };
    // FullView still reads the old view while it writes the new limits, so the work is done on a
    // copy.
    TView next = view;
    if (!wholeSpan(aAX, aBX, aWidth))
        FullView(next.X0, next.X1, aAX, aBX, aWidth, true);
    // A drag with no height keeps the level range: it would divide by nothing.
    if (!wholeSpan(aAY, aBY, aHeight) && aAY != aBY)
        FullView(next.Y0, next.Y1, aAY, aBY, aHeight, false);
    next.X0 = std::max(next.X0, 0.0);
    next.Y0 = std::max(next.Y0, 0.0);
    next.X1 = std::min(next.X1, 1.0);
    next.Y1 = std::min(next.Y1, 1.0);
    if (next.Y1 < next.Y0)
        std::swap(next.Y0, next.Y1);
    // XScale and YScale divide by these spans, so a view with an empty or reversed one is never
    // stored. A drag without width ends here too and resets both axes.
    if (next.X1 <= next.X0 || next.Y1 <= next.Y0)
        next = TView{};
    view = next;
}

void TFFTDisplayEngine::ResetZoom() { view = TView{}; }
