#pragma once
// The plain half of the band filters (band-pass, low-pass, high-pass, band-stop): a magnitude
// response from the corner frequencies and a slope in steps of 6 dB per octave, with as many
// points as the lowest corner needs, one linear-phase FIR per channel built from it, and the run
// over a range with the FIR's delay compensated.
#include "filterengines/base/FilterEngine.h"

#include <cstdint>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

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

// Points of a response: 64, doubled until they lie no further apart than a third of the lowest
// corner the shape has, so that the FIR can follow the slope below a low corner.
int BandResponsePoints(const TBandFilterShape& aShape, const TBandFilterSettings& aSettings, int32_t aRate);
using TBandResponse = std::vector<float>;
// The response at i / BandResponsePoints of half the rate, i = 0 .. BandResponsePoints - 1; point
// 0 counts as the lower of 0.3125 % of half the rate and half a point.
TBandResponse BandFilterResponse(const TBandFilterShape& aShape, const TBandFilterSettings& aSettings, int32_t aRate);

class TBandFilterEngine {
public:
    TBandFilterEngine(const TBandResponse& aResponse);
    ~TBandFilterEngine();

    // Frames by which the FIR of a response delays: the FIR of twice as many taps as points
    // centres its impulse response one frame less than the points behind the newest input.
    static int32_t Delay(const TBandResponse& aResponse) { return int32_t(aResponse.size()) - 1; }
    // Runs the run's range through the FIRs (fed from the frames before the range where they
    // exist); past the range's end the store's frames flush them. Frames written stay written
    // when the run stops.
    TTaskResult Run(TFilterRun& aRun, const std::string& aText);

private:
    TBandResponse response;
};

// The run of Response's FIRs as an engine; every run starts afresh.
TFilterEngine BandFilterEngine(TBandResponse aResponse, std::string aText);
