#pragma once
// The plain half of the dynamic noise reduction: its settings and the run over a range, one
// TWavDNRFilter per channel.
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/dnr/WavDnr.h"

#include <array>
#include <cstdint>
#include <string>

class TCustomIniFile;
class TCustomIniReader;

// Section "DNRFilter" of the settings file.
struct TDNRSettings {
    int32_t Degree = 10;          // "Filtergrad", 1..20
    double TriggerLevel = 0.05;   // fraction of full scale, 0.001..0.5
    int32_t AttackTime = 1;       // ms, 0..50
    int32_t DecayTime = 100;      // ms, 10..1000
    bool operator==(const TDNRSettings&) const = default;
};
// The trigger level is stored in thousandths; 1000 or more reads as the default.
TDNRSettings ReadDNRSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteDNRSettings(TCustomIniFile& aIni, const std::string& aSection, const TDNRSettings& aSettings);

class TDNRFilterEngine {
public:
    void SetSampleRate(int32_t aRate) { sampleRate = aRate; }
    void SetSettings(const TDNRSettings& aValue);
    const TDNRSettings& Settings() const { return settings; }
    void SetProcessingText(std::string aValue) { processingText = std::move(aValue); }

    // Both channel filters start from silence; the followed level goes on from the last run.
    TTaskResult Run(TFilterRun& aRun);
    const TWavDNRFilter& Channel(int aChannel) const { return filters[size_t(aChannel)]; }

private:
    void Apply();

    TDNRSettings settings;
    int32_t sampleRate = 44100;
    std::string processingText = "Processing";
    std::array<TWavDNRFilter, 2> filters;
};
