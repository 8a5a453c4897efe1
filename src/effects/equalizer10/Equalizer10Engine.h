#pragma once
// The ten-band equalizer without its window: ten band gains joined by a natural cubic spline on a
// logarithmic frequency axis, applied as gains on the coefficient pairs of a 4096-point MDCT.
// The live window, the rack and the offline filter all run this engine.
#include "dsp/mdctpro.h"
#include "dsp/StereoSample.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;
class TFilterRun;
class TTaskResult;

// A natural cubic spline through points with rising X; outside them the end cubics extrapolate.
class TEqualizer10Spline {
public:
    TEqualizer10Spline(std::span<const double> aX, std::span<const double> aY);
    // 0 with fewer than three points.
    double Evaluate(double aX) const noexcept;

private:
    std::vector<double> x, y, y2;
};

// Slider positions in tenths of a dB, -120 .. 120.
struct TEqualizer10Settings {
    std::array<int, 10> Sliders{};
    int Volume = 0;
    bool operator==(const TEqualizer10Settings&) const = default;
};

class TEqualizer10Engine {
public:
    static constexpr int BandCount = 10;
    static constexpr int BlockSize = 4096;
    static constexpr int SliderLimit = 120;
    static constexpr int ResponsePoints = 4801;   // every 10 Hz from 0 to 48 kHz
    static constexpr std::array<float, BandCount> BandFrequencies{60,   170,  310,  600,   800,
                                                                  1000, 3000, 6000, 12000, 16000};

    TEqualizer10Engine();

    const TEqualizer10Settings& Settings() const noexcept { return settings; }
    // The sliders held to their range, then the whole curve computed again.
    void SetSettings(const TEqualizer10Settings& aSettings);
    int SampleRate() const noexcept { return sampleRate; }
    // The bin gains follow the rate at once; a rate below 1 counts as 1.
    void SetSampleRate(int aRate);
    bool Stereo() const noexcept { return mdct.Stereo(); }
    void SetStereo(bool aStereo);
    void ResetRealTime() noexcept;
    // One block of buffering and the transform's block of delay.
    int GetSampleDelay() const noexcept { return 2 * BlockSize; }

    // Each frame becomes the frame of GetSampleDelay frames earlier, equalized; a mono stream
    // carries the left result on both sides. True when an output value went above full scale.
    bool ProcessBlock(std::span<TStereoSample> aFrames) noexcept;
    bool ProcessMonoBlock(std::span<float> aSamples) noexcept;

    // The band gain in dB of band -1 .. 10 (the outer two extrapolated from their neighbours).
    double BandGain(int aBand) const noexcept { return gain[size_t(aBand + 1)]; }
    // The fractional band index of every 10 Hz step, -1 at 30 Hz and below, 10 at 32 kHz.
    std::span<const float> BandPos() const noexcept { return bandPos; }
    // The linear gain at every 10 Hz step, without the volume.
    std::span<const float> Response() const noexcept { return response; }
    // The gain of every coefficient pair, with the volume.
    std::span<const float> BinGains() const noexcept { return binGain; }

private:
    bool ProcessFrame(TStereoSample& aFrame) noexcept;
    void ComputeCurve();
    void ComputeBinGains();

    TEqualizer10Settings settings;
    int sampleRate = 44100;
    double volumeGain = 1.0;
    std::array<double, BandCount + 2> gain{};   // bands -1 .. 10
    std::vector<float> bandPos;
    std::vector<float> response;
    std::vector<float> binGain;
    TMDCTproStereo mdct;
    int blockPos = 0;
};

// The offline run: the engine over the run's range in blocks of Equalizer10OfflineBlockFrames, read on past
// the range by its delay so that every frame of the range is written, each result as many frames
// earlier; frames from DocumentEnd on read as silence. The engine is reset first.
inline constexpr int64_t Equalizer10OfflineBlockFrames = 1024;
TTaskResult RunEqualizer10(TFilterRun& aRun, TEqualizer10Engine& aEngine, int64_t aDocumentEnd, std::string_view aText);

// [Section] Slider0 .. Slider9 and Volume, held to the sliders' range; a missing or malformed
// value reads 0.
TEqualizer10Settings ReadEqualizer10Settings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteEqualizer10Settings(TCustomIniFile& aIni, const std::string& aSection, const TEqualizer10Settings& aSettings);

// The built-in presets in the order of their name keys.
struct TEqualizer10Preset {
    const char* NameKey;
    TEqualizer10Settings Settings;
};
std::span<const TEqualizer10Preset> Equalizer10BuiltInPresets() noexcept;
