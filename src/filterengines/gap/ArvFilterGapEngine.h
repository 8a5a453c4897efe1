#pragma once
// The plain half of the gap filter: it finds drop-outs, stretches in which a channel's absolute
// values stay flat (digital silence, a stuck value), and bridges each one: the waveform before
// the gap is continued forward period by period, the waveform after it backward, and the two
// are cross-faded across the gap and faded into the original at both edges.
#include "filterengines/base/ArvFilterFormRun.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

// Section "GapFilter" of the settings file.
struct TGapFilterSettings {
    int DetectLimit = -70;   // dB, -80..-40: the largest deviation that still counts as flat
    int MinGapWidth = 30;    // window length in tenths of a millisecond, 1..100
    bool operator==(const TGapFilterSettings&) const = default;
};
TGapFilterSettings ReadGapFilterSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteGapFilterSettings(TCustomIniFile& aIni, const std::string& aSection, const TGapFilterSettings& aSettings);

class TGapFilterEngine {
public:
    // The lengths of a run at a sample rate, in frames.
    struct TLengths {
        int64_t Fade = 0;      // each edge fade
        int64_t CorrWin = 0;   // the stretches compared in the period search
        int64_t MaxGap = 0;    // furthest period tried; longest signal run examined after a gap
        int32_t Window = 1;    // the flatness window
        double Limit = 0;      // flatness limit, linear
    };
    static TLengths Lengths(int32_t aRate, const TGapFilterSettings& aSettings);

    void SetSampleRate(int32_t aRate) { sampleRate = aRate; }
    void SetSettings(const TGapFilterSettings& aValue) { settings = aValue; }
    const TGapFilterSettings& Settings() const { return settings; }
    // Status texts of channel 0 and 1.
    void SetTexts(std::array<std::string, 2> aValue) { texts = std::move(aValue); }

    TTaskResult Run(TFilterRun& aRun);
    // Gaps bridged in the last run.
    int BridgedGaps() const { return bridged; }

private:
    void ScanChannel(TFilterRun& aRun, int aChannel, int64_t& aIterations);
    void BridgeGap(TFilterRun& aRun, int aChannel, int64_t aGapStart, int64_t aAfter, int64_t aGapEnd);
    double X(int64_t aIndex) const;

    TGapFilterSettings settings;
    int32_t sampleRate = 44100;
    std::array<std::string, 2> texts{"Processing channel 1", "Processing channel 2"};
    TLengths lengths;
    TFilterRun* run = nullptr;
    int channel = 0;
    int bridged = 0;
    std::vector<double> forward, backward;
};
