#pragma once
// Vibrato and tremolo without a window. The vibrato reads a delay line at a sine-swept position
// through a six-point spline, so the pitch wobbles; the tremolo dips the level along a raised
// cosine. Both run at their own period.
#include "dsp/Fifo.h"
#include "dsp/WavSpline.h"
#include "filterengines/base/FilterDocumentWork.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TCustomIniFile;
class TCustomIniReader;

// Section "VibratoTremoloFilter".
struct TVibratoTremoloSettings {
    bool Vibrato = true;
    int VibratoDepth = 20;     // tenths of a percent, 0 .. 200
    int VibratoPeriod = 333;   // ms, 50 .. 10,000
    bool Tremolo = false;
    int TremoloDepth = 50;     // percent, 0 .. 100
    int TremoloPeriod = 200;   // ms, 50 .. 10,000
    bool operator==(const TVibratoTremoloSettings&) const = default;
};
constexpr int VibratoDepthMaximum = 200;
constexpr int VibratoTremoloShortestPeriod = 50;
constexpr int VibratoTremoloLongestPeriod = 10000;
// The stored values held to the controls' ranges.
TVibratoTremoloSettings ReadVibratoTremoloSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteVibratoTremoloSettings(TCustomIniFile& aIni, const std::string& aSection,
                                 const TVibratoTremoloSettings& aSettings);

// The built-in presets in the order they are offered: the text key of the name, then the values
// of the keys they set (empty: the key keeps its default).
struct TVibratoTremoloPreset {
    const char* Key;
    const char* Vibrato;
    const char* VibratoDepth;
    const char* VibratoPeriod;
    const char* Tremolo;
    const char* TremoloDepth;
};
extern const std::array<TVibratoTremoloPreset, 10> VibratoTremoloPresets;

class TVibratoTremolo {
public:
    // Neither takes effect before Setup.
    void SetSettings(const TVibratoTremoloSettings& aValue) { settings = aValue; }
    const TVibratoTremoloSettings& Settings() const noexcept { return settings; }
    // A rate below 1 counts as 1.
    void SetSampleRate(int aRate);
    int SampleRate() const noexcept { return sampleRate; }
    // The channels processed, of 0 (left) and 1 (right); the others pass unchanged.
    void SetChannels(int aFirst, int aLast) noexcept;

    // Sizes the delay lines and restarts both phases for the settings and rate in force.
    void Setup();
    // Empties the delay lines; the phases go on.
    void ResetRealTime();
    // Frames by which the vibrato's centre trails the input; 0 without vibrato.
    int GetSampleDelay() const noexcept;

    void ProcessFrame(TStereoSample& aFrame);
    void ProcessBlock(std::span<TStereoSample> aFrames);
    // Each sample runs as the left channel of a frame.
    void ProcessMonoBlock(std::span<float> aSamples);
    // The offline run: Setup, then the range and the frames after it that the delay needs, each
    // result written GetSampleDelay frames earlier. Frames from DocumentLength on are silence.
    TTaskResult Run(TFilterRun& aRun, std::string_view aProcessingText, int64_t aDocumentLength);

    double VibratoAmplitude() const noexcept { return amplitude; }
    int Centre() const noexcept { return centre; }
    int DelayLineSize() const noexcept { return lines[0].Size(); }
    double TremoloFactor() const noexcept { return tremoloFactor; }

private:
    bool VibratoActive() const noexcept { return centre > 0 && settings.Vibrato; }
    // The step of a phase that turns once in Period ms: at least one frame a turn.
    double PhaseStep(int aPeriod) const;

    TVibratoTremoloSettings settings;
    int sampleRate = 44100;
    int firstChannel = 0, lastChannel = 1;
    double vibratoStep = 0, vibratoPhase = 0, amplitude = 0;
    int centre = 0;
    std::array<TSingleFifo, 2> lines;
    TWavSpline spline;
    double tremoloStep = 0, tremoloPhase = 0, tremoloFactor = 0;
};

// The offline run with Settings over a document of Rate; every run starts afresh.
TDocumentWork VibratoTremoloWork(const TVibratoTremoloSettings& aSettings, int32_t aRate, std::string aProcessingText);
