#pragma once
// The plain half of the limiter: every sample whose magnitude is at most the limit passes
// unchanged; larger magnitudes are mapped onto a logarithmic knee that starts with slope 1 at
// the limit and reaches limit + saturation at full scale.
#include "filterengines/base/ArvFilterFormRun.h"

#include <cstdint>
#include <span>
#include <string>

class TCustomIniFile;
class TCustomIniReader;

// Section "LimiterFilter" of the settings file, both in percent of full scale.
struct TLimiterSettings {
    int Limit = 70;       // 2..100 - Saturation
    int Saturation = 5;   // 0..25
    bool operator==(const TLimiterSettings&) const = default;
};
// The values within the controls' ranges, the limit at most 100 - saturation.
TLimiterSettings ReadLimiterSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteLimiterSettings(TCustomIniFile& aIni, const std::string& aSection, const TLimiterSettings& aSettings);

// The curve, designed once for a limit and a saturation.
class TLimiterCurve {
public:
    TLimiterCurve() { Design(TLimiterSettings{}); }
    void Design(const TLimiterSettings& aSettings);
    float LimitSample(float x) const;

    double LimitLevel() const { return limitLevel; }
    double CeilingLevel() const { return ceilingLevel; }
    double KneeStart() const { return kneeStart; }
    // No knee: magnitudes above the limit are cut to it.
    bool HardLimit() const { return hardLimit; }

private:
    double limitLevel = 0, ceilingLevel = 0, kneeScale = 0, kneeStart = 1, kneeOffset = 0, headroom = 0;
    double saturationLevel = 0;
    bool hardLimit = false;
};

class TLimiterEngine {
public:
    void SetSettings(const TLimiterSettings& aValue);
    const TLimiterSettings& Settings() const { return settings; }
    const TLimiterCurve& Curve() const { return curve; }
    void SetProcessingText(std::string aValue) { processingText = std::move(aValue); }

    TTaskResult Run(TFilterRun& aRun);
    // Live blocks, in place. In a mono document the right side takes the limited left value.
    void ProcessBlock(std::span<TStereoSample> aFrames, bool aStereo) const;
    void ProcessMonoBlock(std::span<float> aSamples) const;

private:
    TLimiterSettings settings;
    TLimiterCurve curve;
    std::string processingText = "Processing";
};
