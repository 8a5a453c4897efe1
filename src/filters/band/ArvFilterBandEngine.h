#pragma once
// The plain half of the band filters (band-pass, low-pass, high-pass, band-stop): a 64-point
// magnitude response from the corner frequencies and a slope in steps of 6 dB per octave, one
// linear-phase FIR per channel built from it, and the run over a range with the FIR's delay
// compensated.
#include "filters/base/ArvFilterFormRun.h"

#include <array>
#include <memory>
#include <string>

class TCustomIniFile;
class TCustomIniReader;
class TFaltung;

// Which corners a filter of the family has; a band-stop adds its two falls instead of
// multiplying them, with the corners exchanged.
struct TBandFilterShape {
    bool HasLo = true;
    bool HasHi = true;
    bool IsBandStop = false;
};

struct TBandFilterSettings {
    int FrequencyLo = 100;     // Hz; 0 without a lower corner
    int FrequencyHi = 16000;   // Hz; 0 without an upper corner
    int Filtergrad = 10;       // slope in steps of 6 dB per octave
    bool operator==(const TBandFilterSettings&) const = default;
};
// A corner the shape lacks reads as 0; values outside what the window offers are taken as the
// nearest one it offers.
TBandFilterSettings ReadBandFilterSettings(const TCustomIniReader& aIni, const std::string& aSection,
                                           const TBandFilterShape& aShape);
void WriteBandFilterSettings(TCustomIniFile& aIni, const std::string& aSection, const TBandFilterSettings& aSettings);

constexpr int BandResponsePoints = 64;
using TBandResponse = std::array<float, BandResponsePoints>;
// The response at i / 64 of half the rate, i = 0 .. 63.
TBandResponse BandFilterResponse(const TBandFilterShape& aShape, const TBandFilterSettings& aSettings, int32_t aRate);

class TBandFilterEngine {
public:
    TBandFilterEngine(const TBandResponse& aResponse);
    ~TBandFilterEngine();

    // Frames by which the FIR delays: the 128-tap FIR centres its impulse response 63 samples
    // behind the newest input.
    static constexpr int32_t Delay() { return BandResponsePoints - 1; }
    // Runs the run's range through the FIRs (fresh ones each run, fed from the 64 frames before
    // the range where they exist); past the range's end the store's frames flush them. Frames
    // written stay written when the run stops.
    TTaskResult Run(TFilterRun& aRun, const std::string& aText);

private:
    TBandResponse response;
    std::array<std::unique_ptr<TFaltung>, 2> fir;
};
