#pragma once
// The compressor and expander without its window: the input delayed by the attack time (look-
// ahead) while a level follower (attack, hold, decay) drives the gain read from a ten-point
// transfer curve. The dynamics window and filter run it, and the multiband compressor runs one
// per band and channel.
#include "dsp/Fifo.h"
#include "dsp/FollowerStep.h"
#include "dsp/HoldCounter.h"
#include "dsp/StereoSample.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

class TCustomIniFile;
class TCustomIniReader;

// Levels are attenuations in dB below full scale: 0 full scale, 90 is -90 dB.
struct TDynamicPoint {
    float In = 0, Out = 0;
    bool operator==(const TDynamicPoint&) const = default;
};
using TDynamicCurve = std::array<TDynamicPoint, 10>;   // In rising from 0 (point 1) to 90

constexpr int DynamicCurveCount = 10;
constexpr int DynamicUserCurve = 1;
// The built-in curve of the index (0 the identity, 2 .. 9 boosts, compressions, automatic);
// the user's curve (1) and indexes outside 0 .. 9 give the identity.
TDynamicCurve DynamicBuiltInCurve(int aIndex);

struct TDynamicSettings {
    int Attack = 5;    // ms, 1 .. 100
    int Hold = 10;     // ms, 1 .. 100 (the settings' "Sustain")
    int Decay = 100;   // ms, 10 .. 1000
    int Index = 4;     // the curve
    TDynamicCurve Points = DynamicBuiltInCurve(4);
    bool operator==(const TDynamicSettings&) const = default;
};

// The section of the settings file that holds the dynamics settings and their profiles.
inline constexpr char DynamicSection[] = "DynamicCompressor";
// The section's times and curve held to the controls' ranges; a user curve whose points leave
// 0 .. 90 or whose In does not rise strictly gives the identity. Current supplies the user
// points a section does not name.
TDynamicSettings ReadDynamicSettings(const TCustomIniReader& aIni, const std::string& aSection,
                                     const TDynamicSettings& aCurrent);
void WriteDynamicSettings(TCustomIniFile& aIni, const std::string& aSection, const TDynamicSettings& aSettings);

// 20 log10(1 / x), x at least 2^-15: 0 .. about 90.3.
float AttenuationDb(float aX) noexcept;

class TDynamicCompressor {
public:
    TDynamicCompressor();

    const TDynamicSettings& Settings() const noexcept { return settings; }
    // Times and curve; the delay lines follow the attack time.
    void SetSettings(const TDynamicSettings& aSettings);
    int SampleRate() const noexcept { return sampleRate; }
    void SetSampleRate(int aRate);
    bool Stereo = true;
    // The channels whose gain is applied; the others pass delayed only.
    void SetChannels(int aFirst, int aLast) noexcept;

    // The follower starts anew; the delay lines keep what they hold.
    void ResetRealTime() noexcept;
    // The level follower: the level it follows (linear) and the frames it has held that level.
    struct TFollower {
        float Envelope = 0;
        int32_t HoldCount = 0;
    };
    TFollower Follower() const noexcept { return {envelope, hold.Count()}; }
    void SetFollower(const TFollower& aFollower) noexcept;
    // The look-ahead: the delay line's oldest entry is one frame younger than its size.
    int GetSampleDelay() const noexcept { return delays[0].Size() - 1; }

    // The curve's output level for an input level; 90 beyond the curve.
    float CurveOut(float aLevel) const noexcept;
    // The input level the follower last measured, in dB attenuation (for the window's meter).
    float Level() const noexcept { return level; }

    void ProcessFrame(TStereoSample& aFrame) noexcept;
    void ProcessBlock(std::span<TStereoSample> aFrames) noexcept;
    void ProcessMonoBlock(std::span<float> aSamples) noexcept;

private:
    // The frames of a run of at most RunFrames in two arrays (Right unused in mono), in place.
    void ProcessRun(std::span<float> aLeft, std::span<float> aRight) noexcept;

    TDynamicSettings settings;
    int sampleRate = 0;
    TFollowerStep attack, decay;
    int holdFrames = 0;
    std::array<TFifo<float>, 2> delays;
    float envelope = 0;
    THoldCounter hold;
    float level = 90;
    int firstChannel = 0, lastChannel = 1;
};
