#pragma once
// The spectrum analyser's arithmetic without a window: the analysis with its averaging and pacing,
// the frequency and level axes with their zoom, the hold curves, the LED levels, the readout
// under the mouse and the tick rule of the grid. Positions are screen pixels from the top left.
#include "dsp/StereoSample.h"
#include "dsp/fft.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The grid's ticks over lo..hi: up to eight round values above lo, a row of steps chosen by the
// first two digits of the span.
std::vector<double> NiceTicks(double aLo, double aHi);

// A value as a short label: up to three decimals, trailing zeros and a trailing point removed.
std::string ShortNumber(double aValue);

// A float sample as the analysis takes it: not a number or infinite counts as silence.
inline float FiniteSample(float aValue) noexcept { return aValue - aValue == 0.0f ? aValue : 0.0f; }

struct TFFTDisplaySettings {
    int Size = 4096;   // outside LED mode
    int Speed = 30;    // 1..50
    int Range = 9;     // 2..10: the level axis spans Range x 20 dB
    bool LED = false;
    bool Correction = true;
    bool Log = true;
    bool MinMax = false;
    bool Black = true;
    bool Stereo = true;
    bool operator==(const TFFTDisplaySettings&) const = default;
};
// Values out of their ranges are taken to the nearest one; the size to a power of two.
TFFTDisplaySettings ClampSettings(TFFTDisplaySettings aSettings);

class TCustomIniFile;
class TCustomIniReader;

inline constexpr char FFTDisplaySection[] = "FFTDisplay";
// The settings in [FFTDisplay], clamped; a value that is not there keeps its default.
TFFTDisplaySettings ReadFFTDisplaySettings(const TCustomIniReader& aIni);
void WriteFFTDisplaySettings(TCustomIniFile& aIni, const TFFTDisplaySettings& aSettings);

class TFFTDisplayEngine {
public:
    static constexpr int MaxBins = 2048;
    static constexpr int LEDSize = 256;

    TFFTDisplayEngine();

    // Clears the curves; the spectra too. LED mode analyses with 256 points.
    void Apply(const TFFTDisplaySettings& aSettings);
    const TFFTDisplaySettings& Settings() const { return settings; }
    int Size() const { return fft.Size(); }
    int Bins() const { return fft.Size() / 2; }
    int Frequency() const { return frequency; }
    // A new rate returns the zoom to the full view (true then); a rate of 0 or less is ignored.
    bool SetFrequency(int aRate);
    // The pacing starts again and a hold reset is scheduled; the spectra are cleared when asked.
    void Reset(bool aClearSpectra, int64_t aNow);
    void ClearSpectra();
    // Size frames analysed into curve 0 (and 1 for a stereo source with Stereo on); false, with
    // nothing changed, for fewer frames.
    bool Analyse(const TStereoSample* aFrames, int64_t aCount, bool aStereo, bool aAverage);
    int Curves() const { return curves; }
    float Spectrum(int aCurve, int aBin) const { return spectrum[size_t(aCurve)][size_t(aBin)]; }

    // Once a second: the measured analysis rate and the averaging weight follow the feeds.
    void RefreshTick();
    int Rate() const { return rate; }
    float Weight() const { return weight; }
    // The pacing of a freshly shown window.
    void StartPacing();

    // Positions of bin j and of a spectrum value; -1 or size + 1 off the zoomed view.
    int FrequencyPos(double aBinFraction, int aWidth) const;
    int BinPos(int aBin, int aWidth) const { return FrequencyPos(double(aBin) / Bins(), aWidth); }
    int LevelPos(double aValue, int aHeight) const;
    // The level that the top line shows: 40 dB with the correction, 0 without.
    double CorrectionDb() const;

    // Holds: the maximum sinks and the minimum rises by height/10000 a paint; reset puts them at
    // the bottom and the top.
    void ResetHolds(int aHeight);
    void UpdateHolds(const std::vector<int>& aCurveY, int aHeight);
    const std::vector<float>& MaxHold() const { return maxHold; }
    const std::vector<float>& MinHold() const { return minHold; }
    void SeedHolds(const std::vector<int>& aCurveY);

    // LED rows lit for column i of Rows rows.
    int LEDLevel(int aColumn, int aRows) const;

    // The mouse position in the full view: frequency in Hz and level in dB.
    struct TReadout {
        double Frequency;
        double Level;
    };
    TReadout ReadoutAt(int aX, int aY, int aWidth, int aHeight) const;
    // A drag from A to B on a picture of Width x Height; a leftward drag returns to the full view.
    void ZoomDrag(int aAX, int aAY, int aBX, int aBY, int aWidth, int aHeight);
    void ResetZoom();
    struct TView {
        double X0 = 0, Y0 = 0, X1 = 1, Y1 = 1;
    };
    const TView& View() const { return view; }
    double XScale() const { return 1.0 / (view.X1 - view.X0); }
    double YScale() const { return 1.0 / (view.Y1 - view.Y0); }

    // A hold reset is due a second after the curves were cleared.
    void ScheduleHoldReset(int64_t aNow) { resetTime = aNow; }
    bool HoldResetDue(int64_t aNow);

private:
    void FullView(double& aFrom, double& aTo, int aA, int aB, int aExtent, bool aX) const;

    TFFTDisplaySettings settings;
    TFFT fft;
    int frequency = 44100;
    int curves = 1;
    std::array<std::vector<float>, 2> spectrum;
    std::vector<float> maxHold, minHold;
    int count = 0;
    int rate = 40;
    float weight = 5.0f;
    TView view;
    int64_t resetTime = 0;
};
