#pragma once
// The 3-D spectrum's arithmetic without a window: a history of up to 200 spectra taken every
// Interval milliseconds, their pacing, the frequency band shown, the logarithmic frequency
// positions and the tick rule of the box's axes.
#include "dsp/StereoSample.h"
#include "dsp/fft.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TFFT3DSettings {
    int Size = 256;
    int NumGraph = 100;
    bool FrequencyLog = false;
    bool AmplitudeLog = false;
    int FrequencyLow = 0;
    int FrequencyHigh = 22000;
    int Gain = 20;       // dB
    int Interval = 50;   // ms between two spectra
    bool operator==(const TFFT3DSettings&) const = default;
};
// Values out of their ranges are taken to the nearest one; the size down to a power of two and
// the row count down to a multiple of 50.
TFFT3DSettings Clamp3DSettings(TFFT3DSettings aSettings);

class TCustomIniFile;
class TCustomIniReader;

inline constexpr char Display3DSection[] = "FFTlDisplay3D";
// The settings in [FFTlDisplay3D], clamped; a value that is not there keeps its default.
TFFT3DSettings Read3DSettings(const TCustomIniReader& aIni);
void Write3DSettings(TCustomIniFile& aIni, const TFFT3DSettings& aSettings);

// The axis ticks over Start .. Start + Span: multiples of a round step, at most 20.
std::vector<double> Ticks3D(double aSpan, double aStart);
// "1.5 kHz", and "2.0 s" (two decimals when the whole time axis is below a second).
std::string FrequencyTickLabel(double aHz);
std::string TimeTickLabel(double aSeconds, double aSpan);

// The bins shown between two frequencies, and where they lie on the axis (0 .. 1).
struct TBand3D {
    double From = 0, To = 0;   // Hz, as limited
    int First = 0, Last = 1;
};

class TFFTDisplay3DEngine {
public:
    static constexpr int MaxRows = 200;
    static constexpr int MaxBins = 2048;
    // The level a silent bin gets on the logarithmic scale reaches down this far.
    static constexpr double RangeDb = 120;

    TFFTDisplay3DEngine();

    int Size() const { return fft.Size(); }
    // Each of these empties the history.
    void SetSize(int aSize);
    void SetNumPlots(int aRows);
    int NumPlots() const { return numPlots; }
    // A rate of 0 or less is ignored.
    void SetFrequency(int aRate);
    int Frequency() const { return frequency; }
    // Gain and the level scale apply to spectra taken from now on.
    void SetGain(int aDb);
    void SetAmplitudeLog(bool aOn) { amplitudeLog = aOn; }
    void SetInterval(int aMs);
    int Interval() const { return interval; }

    // Zeroes the history and unsets the time mark.
    void Clear();
    // Whether a spectrum is due at Now (device time or the clock, in ms). While the picture is
    // not seen the mark follows the clock, so nothing piles up; an unset mark starts at Now, and
    // so does a mark that Now lies before or more than the whole history after.
    bool Due(int64_t aNow, bool aPaintable);
    // The mark moves on by exactly one Interval, so late feeds catch up one spectrum each.
    void Advance() { mark += interval; }
    int64_t Mark() const { return mark; }

    // Size frames as the newest spectrum (the mean of both sides of a stereo source, the left
    // of a mono one); false, with nothing changed, for fewer frames.
    bool Analyse(const TStereoSample* aFrames, int64_t aCount, bool aStereo);
    int Newest() const { return newest; }
    // Row K back from the newest (0 = newest).
    const float* Row(int aK) const;
    // The time axis in seconds.
    double TimeSpan() const { return interval / 1000.0 * numPlots; }

    TBand3D Band(double aFrom, double aTo) const;
    // Axis positions of Count bins on the logarithmic frequency scale, rebuilt when Count changes.
    const std::vector<float>& LogTable(int aCount);

private:
    TFFT fft;
    std::vector<std::array<float, MaxBins>> history;
    std::array<float, 81> gainTable{};
    int numPlots = 100;
    int newest = 0;
    int frequency = 44100;
    int interval = 50;
    float gain = 10.0f;
    bool amplitudeLog = false;
    int64_t mark = -1;
    std::vector<float> logTable;
};
