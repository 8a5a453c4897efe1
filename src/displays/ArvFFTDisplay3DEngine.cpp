/*
 * Keeps a ring of recent spectra for a waterfall picture and does the sums around it: when the
 * next spectrum is due, how a magnitude becomes a height, which bins a frequency band covers and
 * where axis ticks fall. A caller asks Due, hands frames to Analyse, which writes over the oldest
 * row, and moves the time mark on with Advance; Row then reads backwards from the newest. Changing
 * the size or the row count clears both ring and mark, so rows of different layouts never mix.
 */
#include "displays/ArvFFTDisplay3DEngine.h"

#include "displays/ArvFFTdisplayEngine.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <span>

TFFT3DSettings Clamp3DSettings(TFFT3DSettings aSettings)
{
    // The clamp comes before the cast, so a negative size cannot turn into a huge unsigned one;
    // 300 becomes 256.
    aSettings.Size = int(std::bit_floor(unsigned(std::clamp(aSettings.Size, 128, 4096))));
    // The integer division rounds down before the clamp: 130 gives 100, and 49 gives 0, which is
    // then raised to 50.
    aSettings.NumGraph = std::clamp(aSettings.NumGraph / 50 * 50, 50, 200);
    aSettings.FrequencyLow = std::clamp(aSettings.FrequencyLow, 0, 96000);
    aSettings.FrequencyHigh = std::clamp(aSettings.FrequencyHigh, 100, 22000);
    aSettings.Gain = std::clamp(aSettings.Gain, -40, 40);
    aSettings.Interval = std::clamp(aSettings.Interval, 1, 100);
    return aSettings;
}

TFFT3DSettings Read3DSettings(const TCustomIniReader& aIni)
{
    TFFT3DSettings s;
    s.Size = aIni.ReadInteger(Display3DSection, "Size", s.Size);
    s.NumGraph = aIni.ReadInteger(Display3DSection, "NumGraph", s.NumGraph);
    s.FrequencyLog = aIni.ReadBool(Display3DSection, "FrequencyLog", s.FrequencyLog);
    s.AmplitudeLog = aIni.ReadBool(Display3DSection, "AmplitudeLog", s.AmplitudeLog);
    s.FrequencyLow = aIni.ReadInteger(Display3DSection, "FrequencyLow", s.FrequencyLow);
    s.FrequencyHigh = aIni.ReadInteger(Display3DSection, "FrequencyHigh", s.FrequencyHigh);
    s.Gain = aIni.ReadInteger(Display3DSection, "Gain", s.Gain);
    s.Interval = aIni.ReadInteger(Display3DSection, "Interval", s.Interval);
    return Clamp3DSettings(s);
}

void Write3DSettings(TCustomIniFile& aIni, const TFFT3DSettings& aSettings)
{
    aIni.WriteInteger(Display3DSection, "Size", aSettings.Size);
    aIni.WriteInteger(Display3DSection, "NumGraph", aSettings.NumGraph);
    aIni.WriteBool(Display3DSection, "FrequencyLog", aSettings.FrequencyLog);
    aIni.WriteBool(Display3DSection, "AmplitudeLog", aSettings.AmplitudeLog);
    aIni.WriteInteger(Display3DSection, "FrequencyLow", aSettings.FrequencyLow);
    aIni.WriteInteger(Display3DSection, "FrequencyHigh", aSettings.FrequencyHigh);
    aIni.WriteInteger(Display3DSection, "Gain", aSettings.Gain);
    aIni.WriteInteger(Display3DSection, "Interval", aSettings.Interval);
}

// Scales the span by tens into 1 .. 10 and picks the step from that leading part. A span of 22000
// becomes 2.2 with unit 10000, so the step is 5000 and the ticks from 0 are 0, 5000 .. 20000. A
// zero, negative, infinite or NaN span gives no ticks.
std::vector<double> Ticks3D(double aSpan, double aStart)
{
    std::vector<double> ticks;
    if (!(aSpan > 0) || !std::isfinite(aSpan))
        return ticks;
    double e = aSpan;
    int c = 0;
    for (; e < 1; --c)
        e *= 10;
    for (; e > 10; ++c)
        e /= 10;
    const double unit = std::pow(10.0, c);
    const double step = (e <= 1 ? 0.1 : e < 2 ? 0.2 : e < 5 ? 0.5 : e < 6 ? 1.0 : 2.0) * unit;
    // The small excess over the span keeps a tick that falls exactly on the end, such as 1.0 on an
    // axis from 0 to 1.
    const double end = aStart + 1.0001 * aSpan;
    // The tiny allowance keeps a start that is a multiple of the step from being lost to rounding.
    for (double k = std::ceil(aStart / step - 1e-9); ticks.size() < 20; ++k) {
        const double t = k * step;
        if (t >= end)
            break;
        ticks.push_back(t == 0 ? 0.0 : t);   // never "-0.0"
    }
    return ticks;
}

std::string FrequencyTickLabel(double aHz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f kHz", aHz / 1000);
    return text;
}

std::string TimeTickLabel(double aSeconds, double aSpan)
{
    char text[32];
    // Short axes have steps such as 0.05 s, which one decimal would round into its neighbours.
    std::snprintf(text, sizeof text, aSpan < 1 ? "%.2f s" : "%.1f s", aSeconds);
    return text;
}

TFFTDisplay3DEngine::TFFTDisplay3DEngine() : history(MaxRows)
{
    // One factor for each whole dB from -40 to 40, with index 40 being 0 dB. It must be filled
    // before SetGain reads it below.
    for (int g = -40; g <= 40; ++g)
        gainTable[size_t(g + 40)] = float(std::pow(10.0, g / 20.0));
    fft.SetFilter(true);
    SetSize(256);
    SetGain(20);
}

void TFFTDisplay3DEngine::SetSize(int aSize)
{
    TFFT3DSettings s;
    s.Size = aSize;
    fft.SetSize(Clamp3DSettings(s).Size);
    Clear();
}

// The Clear also puts the newest index back to 0, so it stays inside the ring when the row count
// shrinks.
void TFFTDisplay3DEngine::SetNumPlots(int aRows)
{
    TFFT3DSettings s;
    s.NumGraph = aRows;
    numPlots = Clamp3DSettings(s).NumGraph;
    Clear();
}

void TFFTDisplay3DEngine::SetFrequency(int aRate)
{
    if (aRate > 0)
        frequency = aRate;
}

void TFFTDisplay3DEngine::SetGain(int aDb) { gain = gainTable[size_t(std::clamp(aDb, -40, 40) + 40)]; }

void TFFTDisplay3DEngine::SetInterval(int aMs) { interval = std::clamp(aMs, 1, 100); }

void TFFTDisplay3DEngine::Clear()
{
    for (auto& row : history)
        row.fill(0.0f);
    newest = 0;
    mark = -1;
}

// A fresh mark starts at Now, so the first spectrum falls due one whole interval later. With 50 ms
// and 100 rows, a gap of more than 5000 ms restarts the mark. The mark is not moved past a due
// spectrum here; that is left to Advance.
bool TFFTDisplay3DEngine::Due(int64_t aNow, bool aPaintable)
{
    if (!aPaintable) {
        mark = aNow;
        return false;
    }
    // Device feeds count on the device's time, the others on the clock: a time that goes back, or
    // jumps further than the whole history, starts the mark again instead of catching up for ever.
    if (mark < 0 || aNow < mark || aNow - mark > int64_t(interval) * numPlots)
        mark = aNow;
    return aNow - mark >= interval;
}

bool TFFTDisplay3DEngine::Analyse(const TStereoSample* aFrames, int64_t aCount, bool aStereo)
{
    const int size = fft.Size();
    if (!aFrames || aCount < size)
        return false;
    const std::span<float> input = fft.TimeBuffer();
    for (int i = 0; i < size; ++i) {
        const float l = FiniteSample(aFrames[i].Left);
        input[size_t(i)] = aStereo ? (l + FiniteSample(aFrames[i].Right)) * 0.5f : l;
    }
    fft.Forward(false);
    // Only the first numPlots rows of the history take part in the ring.
    newest = (newest + 1) % numPlots;
    std::array<float, MaxBins>& row = history[size_t(newest)];
    for (int i = 0; i < size / 2; ++i) {
        double d = double(gain) * fft.GetMagnitude(i);
        // The floor of 1e-15 keeps the logarithm finite for a silent bin, which gets a negative
        // level; a product of 1 gives 0.515 here.
        if (amplitudeLog)
            d = (20 * std::log10(std::max(d, 1e-15)) + RangeDb) / RangeDb * 0.5 * 1.03;
        row[size_t(i)] = float(1.03 * d);
    }
    return true;
}

const float* TFFTDisplay3DEngine::Row(int aK) const
{
    // Adding numPlots keeps the index from going negative: with newest 3 of 100 rows, K = 5 reads
    // row 98.
    return history[size_t((newest + numPlots - aK % numPlots) % numPlots)].data();
}

// Limits both ends to half the sample rate and keeps them at least 10 Hz and one bin apart. At
// 44100 Hz and size 256, 0 .. 22000 Hz gives bins 0 .. 127, as the rounded 128 is cut to the last
// bin.
TBand3D TFFTDisplay3DEngine::Band(double aFrom, double aTo) const
{
    const double half = frequency / 2.0;
    const int bins = fft.Size() / 2;
    TBand3D band;
    band.From = std::min(aFrom, half);
    band.To = std::min(aTo, half);
    if (band.To - 10 < band.From)
        band.From = band.To - 10;
    band.First = int(std::nearbyint(band.From / half * bins));
    band.Last = std::min(int(std::nearbyint(band.To / half * bins)), bins - 1);
    if (band.First >= band.Last)
        band.First = band.Last - 1;
    if (band.First < 0) {
        band.First = 0;
        band.Last = 1;
    }
    return band;
}

// Position 0 belongs to bin 0, and the last bin stays just short of 1; of 100 bins, bin 50 lies
// near 0.70. The returned table is overwritten by a call with another count.
const std::vector<float>& TFFTDisplay3DEngine::LogTable(int aCount)
{
    if (int(logTable.size()) != aCount) {
        logTable.resize(size_t(std::max(aCount, 0)));
        for (int j = 0; j < aCount; ++j)
            logTable[size_t(j)] = float(std::log10(5.0 * j / aCount + 1) / std::log10(6.0));
    }
    return logTable;
}
