#pragma once
// The shared face of the pitch transposers: one sample in, one sample out, the pitch changed by
// Ratio and the duration kept, behind a fixed delay that GetSampleDelay reports. Users set the
// quality, rate (and stereo flag), then the ratio, Reset, and process every frame, dropping the
// first GetSampleDelay frames of the output.
#include "dsp/StereoSample.h"

#include <array>
#include <memory>
#include <string>

enum class TWavTransposerQuality { wtqPreview = 0, wtqGood = 1, wtqBetter = 2, wtqBest = 3 };

// [Flags] TransposerQuality as a quality: a value outside 0..3 reads as preview.
TWavTransposerQuality TransposerQualityFromSetting(int aValue) noexcept;

class TWavTransposerBase {
public:
    virtual ~TWavTransposerBase() = default;

    int Frequency() const noexcept { return frequency; }
    double Ratio() const noexcept { return ratio; }
    TWavTransposerQuality Quality() const noexcept { return quality; }
    int SampleDelay() const { return GetSampleDelay(); }

    virtual void SetQuality(TWavTransposerQuality aQuality) { quality = aQuality; }
    virtual void SetRatio(double aRatio) = 0;
    virtual void SetFrequency(int aRate) = 0;
    virtual int GetSampleDelay() const = 0;
    virtual void Reset() = 0;
    virtual float ProcessSample(float x) = 0;
    // The input delayed exactly as ProcessSample delays it, without the pitch change: for the
    // channels that bypass the transposer.
    virtual float DelaySample(float x) = 0;
    // Why the transposer only delays its input since the last Reset; empty while it transposes.
    virtual std::string Failure() const { return {}; }

protected:
    int frequency = 44100;
    double ratio = 1.0;
    TWavTransposerQuality quality = TWavTransposerQuality::wtqPreview;
};

// One mono transposer per channel; the second exists only while Stereo is on, and a mono
// companion writes the left result into both sides.
class TWavTransposerBaseStereo {
public:
    virtual ~TWavTransposerBaseStereo();

    int Frequency() const noexcept { return frequency; }
    double Ratio() const noexcept { return ratio; }
    TWavTransposerQuality Quality() const noexcept { return quality; }
    bool Stereo() const noexcept { return transposers[1] != nullptr; }
    int SampleDelay() const { return GetSampleDelay(); }

    virtual void SetQuality(TWavTransposerQuality aQuality);
    virtual void SetRatio(double aRatio);
    virtual void SetFrequency(int aRate);
    virtual int GetSampleDelay() const;
    virtual void SetStereo(bool aStereo);
    virtual void Reset();
    virtual void ProcessFrame(const TStereoSample& aIn, TStereoSample& aOut);
    virtual void DelayFrame(const TStereoSample& aIn, TStereoSample& aOut);
    // The first channel's failure (see TWavTransposerBase::Failure).
    std::string Failure() const;

protected:
    explicit TWavTransposerBaseStereo(std::unique_ptr<TWavTransposerBase> aLeft);
    // A new mono transposer of the companion's kind.
    virtual std::unique_ptr<TWavTransposerBase> NewTransposer() const = 0;

private:
    std::array<std::unique_ptr<TWavTransposerBase>, 2> transposers;
    int frequency = 44100;
    double ratio = 1.0;
    TWavTransposerQuality quality = TWavTransposerQuality::wtqPreview;
};

// [Flags] TransposerMode 1 gives the time-stretch kit's transposer, any other value our own.
std::unique_ptr<TWavTransposerBaseStereo> CreateStereoTransposer(int aTransposerMode);
