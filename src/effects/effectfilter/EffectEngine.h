#pragma once
// The plain engine under an effect's window: the live window, the recorder's slots and the
// offline filter all drive it through this face, so none of them needs a hidden window.
#include "dsp/StereoSample.h"

#include <cmath>
#include <span>
#include <string>

class TCustomIniReader;

class TEffectEngine {
public:
    virtual ~TEffectEngine() = default;

    int SampleRate() const noexcept { return sampleRate; }
    // A rate below 1 counts as 1.
    virtual void SetSampleRate(int aRate) = 0;
    bool Stereo() const noexcept { return stereo; }
    void SetStereo(bool aValue) noexcept { stereo = aValue; }
    // Silence, every setting kept.
    virtual void Reset() = 0;
    // Frames by which the output lags the input.
    virtual int GetDelay() const = 0;
    virtual void ProcessBlock(std::span<TStereoSample> aFrames) = 0;
    virtual void ProcessMonoBlock(std::span<float> aSamples) = 0;
    // Takes the settings of Section, each held to the range its control offers.
    virtual void ReadSettings(const TCustomIniReader& aIni, const std::string& aSection) = 0;

protected:
    explicit TEffectEngine(bool aStereo) noexcept : stereo(aStereo) {}

    int sampleRate = 44100;
    bool stereo;
};

// The gain of a level in whole dB, as the effects' level controls give it.
inline float DbGain(int aDb) { return float(std::pow(10.0, aDb / 20.0)); }
