#pragma once
// The plain half of the noise-profile filter: its settings (section "FFTNoiseFilter") and
// presets, and the run over a range: the profiler finds the background noise of the range and
// builds its profiles, then the reduction pass removes it (or, in extraction mode, keeps only
// what it removes). The window may wait for the user between the two steps.
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/base/FilterEngine.h"
#include "filterengines/fftnoise/FFTNoiseProfiler.h"
#include "filterengines/fftnoise/FFTNoiseReductionPass.h"
#include "dsp/mdctpro2.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

struct TFFTNoiseSettings {
    int ReductionFactor = 100;   // percent, 50..150
    int Size = 0;                // MDCT size; 0 Auto, else 512, 1024, 2048, 4096 or 8192
    int AvgNoiseProfile = 3;     // smoothing weight across frequency
    int Lowpass = 20;            // kHz
    bool LowpassEnabled = true;
    bool NoiseLimitEnabled = true;
    int NoiseLimit = -30;      // dB
    int NoiseMinimum = -100;   // dB
    bool DynamicFloorEnabled = true;
    int DynamicFloor = 1;   // dB
    bool Notch = false;
    int NotchLoFrequency = 47;   // Hz
    int NotchHiFrequency = 53;   // Hz
    bool Rumbling = false;
    int RumblingFrequency = 30;   // Hz
    bool NoChangeLoFrequencyEnabled = true;
    int NoChangeLoFrequency = 1000;   // Hz
    bool InterpolateLoFrequency = true;
    int InterpolationFrequency = 5000;   // Hz
    int ProfileLoFrequency = 5000;       // Hz
    int ProfileHiFrequency = 12000;      // Hz
    bool ExtractNoise = false;
    bool Query = false;   // wait for the user once the profile is found
    bool operator==(const TFFTNoiseSettings&) const = default;
};

// ProgramVersion is the running program's version number (major * 100 + minor). Settings
// written by an older version (or without a version, as the presets are) start with the Auto
// size and the low-pass off.
TFFTNoiseSettings ReadFFTNoiseSettings(const TCustomIniReader& aIni, const std::string& aSection, int aProgramVersion);
void WriteFFTNoiseSettings(TCustomIniFile& aIni, const std::string& aSection, const TFFTNoiseSettings& aSettings,
                           int aProgramVersion);

// The MDCT sizes offered, after "Auto".
constexpr std::array<int, 5> FFTNoiseSizes{512, 1024, 2048, 4096, 8192};
// The size a stored value selects: 0 Auto; others limited to 512..8192, and one missing from
// the list selects 1024.
int FFTNoiseSizeSetting(int aStored);
// The size Auto chooses for a sample rate.
int FFTNoiseAutoSize(int aSampleRate);

// The built-in presets: their names are the texts of these keys; only the keys listed are stored.
struct TFFTNoisePreset {
    std::string Key;
    std::vector<std::pair<std::string, std::string>> Values;
};
extern const std::array<TFFTNoisePreset, 3> FFTNoisePresets;

class TFFTNoiseFilterEngine {
public:
    struct TTexts {
        std::string ProgressVolume = "Measuring levels";
        std::string ProgressRandom = "Looking for noise";
        std::string ProgressOptimize = "Optimising";
        std::string ProgressNoise = "Refining the noise profile";
        std::string ProgressProfile = "Building the profile";
        std::string ProgressExtract = "Extracting noise";
        std::string ProgressReduce = "Reducing noise";
        std::string Channel = "Channel";
    };

    TFFTNoiseFilterEngine();

    const TFFTNoiseSettings& Settings() const { return settings; }
    void SetSettings(const TFFTNoiseSettings& aValue);
    void SetSampleRate(int32_t aRate);
    int32_t SampleRate() const { return sampleRate; }
    void SetTexts(TTexts aValue) { texts = std::move(aValue); }
    const TTexts& Texts() const { return texts; }
    // The MDCT size in use: the chosen one, or the one Auto chose for the sample rate.
    int MdctSize() const { return mdct.Size(); }
    // The shortest range the filter can run on: two MDCT blocks.
    int64_t MinimumFrames() const { return 2 * int64_t(MdctSize()); }
    // Why the filter cannot run on Range (shorter than MinimumFrames), or empty when it can.
    std::string RefusedRange(const TFrameRange& aRange) const;

    TFFTNoiseProfiler& Profiler() { return profiler; }
    const TFFTNoiseProfiler& Profiler() const { return profiler; }
    std::span<const double> FrequencyMask() const { return pass.FrequencyMask(); }
    void BuildFrequencyMask();

    // The share of the gauge (0..100) a phase fills: the extraction the lower half, the pass
    // the upper half.
    std::function<void(int aLow, int aHigh)> OnProgressRange;

    // Learns the noise of the run's range; a run that stops (Cancelled or Failed) leaves zero
    // profiles.
    TTaskResult ExtractProfile(TFilterRun& aRun);
    // Removes the learned noise from the run's range (which may be another range than the
    // one the profile was learned from).
    TTaskResult Reduce(TFilterRun& aRun);
    // Both in a row, for callers without a user. Failed when the range is shorter than
    // MinimumFrames: nothing is then read or written.
    TTaskResult Run(TFilterRun& aRun);

private:
    void ApplySize();

    TFFTNoiseSettings settings;
    TTexts texts;
    int32_t sampleRate = 44100;
    TMDCTpro2Stereo mdct;
    TFFTNoiseProfiler profiler;
    TFFTNoiseReductionPass pass;
};

// The filter without a user, for a document of Rate: the profile is learned from the whole range
// and removed from it at once. Every call draws its blocks from a copy of Generator, so the same
// track comes out the same each time.
TFilterEngine FFTNoiseFilterEngine(const TFFTNoiseSettings& aSettings, int32_t aRate,
                                   const TFFTNoiseFilterEngine::TTexts& aTexts, const std::mt19937& aGenerator);
