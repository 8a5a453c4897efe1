#pragma once
// The plain half of the DC offset filter: it follows each channel's running mean with a one-pole
// smoother whose time constant follows from a corner frequency, and subtracts it. It works on
// both channels of a stereo document or on the one channel of a mono document.
#include "filterengines/base/FilterEngine.h"

#include <cstdint>
#include <string>

class TCustomIniFile;
class TCustomIniReader;

// Section "DCOffsetFilter" of the settings file.
struct TDCOffsetSettings {
    int Frequency = 10;   // Hz, 5..100
    bool operator==(const TDCOffsetSettings&) const = default;
};
// A stored frequency outside 5..100 is clamped into it.
TDCOffsetSettings ReadDCOffsetSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteDCOffsetSettings(TCustomIniFile& aIni, const std::string& aSection, const TDCOffsetSettings& aSettings);

class TDCOffsetEngine {
public:
    void SetSampleRate(int32_t aRate) { sampleRate = aRate; }
    void SetSettings(const TDCOffsetSettings& aValue) { settings = aValue; }
    const TDCOffsetSettings& Settings() const { return settings; }
    void SetProcessingText(std::string aValue) { processingText = std::move(aValue); }

    // Frames the mean follows: the rate over three times the frequency, at least one.
    int64_t WindowLength() const;
    // Why a channel choice is refused, or empty when it can be filtered.
    static std::string RefusedChoice(const TChannelChoice& aChannels);
    TTaskResult Run(TFilterRun& aRun);

private:
    TDCOffsetSettings settings;
    int32_t sampleRate = 44100;
    std::string processingText = "Processing";
};

// The filter with Settings for a document of Rate; every run starts afresh.
TFilterEngine DCOffsetFilterEngine(const TDCOffsetSettings& aSettings, int32_t aRate, std::string aProcessingText);
