#pragma once
// The de-esser's ear: every 10 ms it looks at four bands between 5.3 and 12 kHz in a windowed
// FFT, averages the three loudest band peaks and turns that into a detection signal of 0 .. 1,
// scaled by a gain that follows the peaks (or a fixed one) and shifted by a trigger offset.
#include "dsp/fft.h"

#include <cstdint>
#include <functional>
#include <span>

class TDeEsserDetect {
public:
    using TSignalEvent = std::function<void(float aSignal)>;
    using TDebugSignalEvent = std::function<void(float aSignal, float aMean, float aPeak)>;

    TDeEsserDetect();
    TDeEsserDetect(const TDeEsserDetect&) = delete;
    TDeEsserDetect& operator=(const TDeEsserDetect&) = delete;

    int32_t Frequency() const noexcept { return frequency; }
    // Sizes the analysis: 10 ms in the smallest power of two that holds them.
    void SetFrequency(int32_t aValue);
    bool AutoGain() const noexcept { return autoGain; }
    void SetAutoGain(bool aValue);
    bool AutoOffset() const noexcept { return autoOffset; }
    void SetAutoOffset(bool aValue);
    // dB; a manual gain is used only while AutoGain is off.
    double Gain() const;
    void SetGain(double aDb);
    // 0 .. 1; a manual offset is used only while AutoOffset is off.
    double Offset() const noexcept { return offset; }
    void SetOffset(double aValue);
    // The FFT size: frames from a block's first sample to its detection.
    int32_t SampleDelay() const noexcept { return fft.Size(); }

    // Forgets what it heard: the analysis ring, the peak and the mean.
    void Reset();
    // One sample; every FFT size samples the block is analysed and the events fire.
    void Process(float aX);
    // Process over every sample in turn.
    void Process(std::span<const float> aX);
    // Samples up to and including the one whose push completes the next analysis.
    int32_t FramesToAnalysis() const noexcept { return fft.Size() - count; }

    TSignalEvent OnSignal;
    TDebugSignalEvent OnDebugSignal;

private:
    void Analyse();

    int32_t frequency = 0;
    TFFT fft;
    int32_t count = 0;
    double peak = 0.0001;
    double mean = 0;
    bool autoOffset = true;
    bool autoGain = true;
    double gainLinear = 1.0;
    double gainDb = 1.0;
    double offset = 0;
    double manualOffset = 0;
};
