#pragma once
// The plain half of the de-esser window: its settings as the settings file keeps them, the
// built-in presets, and the de-esser with its two detection meters, run live block by block or
// offline over a range with its delay made up for.
#include "effects/deesser/DeEsser.h"
#include "dsp/Fifo.h"
#include "filterengines/base/FilterDocumentWork.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class TCustomIniFile;
class TCustomIniReader;

// Section "DeHissFilter" and its profiles; each value within its control's range.
struct TDeEsserSettings {
    int CutFrequency = 4000;   // Hz
    int Depth = 15;            // dB
    bool ExtractHiss = false;
    bool AutoGain = true;
    bool AutoOffset = true;
    int Gain = 30;         // dB
    int Offset = 0;        // percent
    int Soft = 150;        // ms of the depth's decay
    int DBPerOctave = 9;   // slope of the split filters
    bool operator==(const TDeEsserSettings&) const = default;
};
struct TDeEsserRange {
    int Low, High;
};
inline constexpr TDeEsserRange DeEsserCutRange{1000, 10000}, DeEsserSlopeRange{6, 12}, DeEsserDepthRange{0, 50},
    DeEsserGainRange{0, 60}, DeEsserSoftRange{50, 500};
// The trigger bar's positions 0 .. 40 stand for 0 .. 100 %.
inline constexpr int DeEsserOffsetSteps = 40;
int DeEsserOffsetPosition(int aPercent);
int DeEsserOffsetPercent(int aPosition);
// 6 .. 12 dB per octave make the filter order 1.00 .. 2.00.
float DeEsserFilterOrder(int aDBPerOctave);

TDeEsserSettings ReadDeEsserSettings(const TCustomIniReader& aIni, const std::string& aSection);
// The settings as the window's controls hold them: the offset on one of the trigger bar's steps.
TDeEsserSettings DeEsserSettingsAsShown(TDeEsserSettings aSettings);
void WriteDeEsserSettings(TCustomIniFile& aIni, const std::string& aSection, const TDeEsserSettings& aSettings);

// The built-in presets in the order they are offered: the text key of the name, then the values
// of the keys they set (empty: the key keeps its default).
struct TDeEsserPreset {
    const char* Key;
    const char* Depth;
    const char* DBPerOctave;
    const char* Soft;
    const char* AutoOffset;
};
extern const std::array<TDeEsserPreset, 6> DeEsserPresets;

class TDeEsserFilterEngine {
public:
    // The meter levels of both channels, 0.01 (-40 dB) .. 1.
    using TMeterEvent = std::function<void(const std::array<float, 2>& aLevels)>;

    TDeEsserStereo& Engine() noexcept { return engine; }
    const TDeEsserStereo& Engine() const noexcept { return engine; }
    // Every setting but Bypass, which is no setting.
    void Apply(const TDeEsserSettings& aSettings);
    void SetSampleRate(int32_t aRate);
    void SetStereo(bool aValue) noexcept { engine.SetStereo(aValue); }
    // Frames of one output buffer: the meters lag by as much, so they move with what is heard.
    void SetBufferLength(int32_t aFrames);
    int32_t MeterTicks() const noexcept { return meterTicks; }
    int32_t MeterDelaySteps() const noexcept { return meterDelays[0].Size(); }

    // The de-esser starts over, the meters with it.
    void Reset();
    void ProcessBlock(std::span<TStereoSample> aFrames);
    // Each sample runs as a frame of two equal channels.
    void ProcessMonoBlock(std::span<float> aSamples);
    // Reset, then the range and the delay's frames after it, each result written the delay
    // earlier. Frames from DocumentLength on are silence.
    TTaskResult Run(TFilterRun& aRun, int64_t aDocumentLength, std::string_view aText);

    TMeterEvent OnMeter;

private:
    void ResizeMeterDelays();
    // Counts a frame; every MeterTicks frames the meters are told.
    void CountMeterFrame();
    // Counts the frames from the first up to the next that tells the meters (at most Left), the
    // first told when due: they run as one block.
    size_t CountMeterRun(size_t aLeft);

    TDeEsserStereo engine;
    int32_t sampleRate = 44100;
    int32_t bufferLength = 0;
    int32_t meterTicks = 441;
    int32_t count = 0;
    std::array<TSingleFifo, 2> meterDelays;
};

// The offline run with Settings over a document of Rate and Stereo, without meters; ByPass only
// listens. Every run starts afresh.
TDocumentWork DeEsserFilterWork(const TDeEsserSettings& aSettings, bool aByPass, int32_t aRate, bool aStereo,
                                std::string aText);
