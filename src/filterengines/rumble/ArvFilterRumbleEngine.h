#pragma once
// The plain half of the rumble and notch filters: which MDCT bins each clears, their settings
// (sections "RumblingFilter" and "NotchFilter"), and the block pass that runs a range through an
// MDCT engine, clears those bins in every processed channel and writes the result back with the
// engine's one-block delay compensated.
#include "filterengines/base/FilterEngine.h"

#include <cstdint>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

constexpr int RumbleMdctSize = 8192;
constexpr int NotchMdctSize = 16384;

struct TRumbleSettings {
    int Frequency = 30;   // Hz, 5..300
    bool operator==(const TRumbleSettings&) const = default;
};
TRumbleSettings ReadRumbleSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteRumbleSettings(TCustomIniFile& aIni, const std::string& aSection, const TRumbleSettings& aSettings);

struct TNotchSettings {
    int LoFrequency = 45;   // Hz, 10..150
    int HiFrequency = 55;   // Hz, above LoFrequency
    int Harmonics = 1;      // cleared besides the fundamental, 0..99
    bool operator==(const TNotchSettings&) const = default;
};
TNotchSettings ReadNotchSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteNotchSettings(TCustomIniFile& aIni, const std::string& aSection, const TNotchSettings& aSettings);

// Bins First..Last (both included) of an MDCT of N bins.
struct TBinRange {
    int First = 0;
    int Last = -1;
    bool operator==(const TBinRange&) const = default;
};

// Bins 0 .. k - 1 with k = Frequency / (Rate / 2) x N to the nearest integer, at most all N.
TBinRange RumbleBins(int aFrequency, int32_t aRate, int aN);
// The band Lo..Hi and the same width around each of the Harmonics multiples of its centre;
// a band that starts above half the rate is left out and one that reaches past it is cut there.
std::vector<TBinRange> NotchBins(const TNotchSettings& aSettings, int32_t aRate, int aN);

// Runs the run's range through an MDCT of N bins and clears Bins in each processed channel.
// Frames written stay written when the run stops.
TTaskResult ClearBinsPass(TFilterRun& aRun, int aN, const std::vector<TBinRange>& aBins, const std::string& aText);
// That pass as an engine.
TFilterEngine ClearBinsEngine(int aN, std::vector<TBinRange> aBins, std::string aText);
