#pragma once
// The master effects of playback: eleven live engines in processing order, each on while it
// exists. The rack hands every effect the document's rate, channels and the device's buffer
// length, resets them before a run, adds their latencies and runs each block through them in row
// order. An effect switched on during a run is reset before its first block, so it joins the run
// afresh. While its window is closing, it passes nothing on and processes nothing.
#include "dsp/StereoSample.h"
#include "filterengines/base/LiveEngine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class TWavTmp;

class TEffectsRack {
public:
    static constexpr int Count = 11;
    static constexpr int ReverbRow = 2;
    static constexpr int EchoRow = 3;
    static constexpr int StereoExpanderRow = 4;
    // Makes the live engine of Row; none when it cannot be made.
    using TMakeEffect = std::function<std::unique_ptr<TLiveEngine>(int aRow)>;

    explicit TEffectsRack(TMakeEffect aMake);
    TEffectsRack(const TEffectsRack&) = delete;
    TEffectsRack& operator=(const TEffectsRack&) = delete;
    ~TEffectsRack();   // frees the effects in row order

    static bool ValidRow(int aRow) { return aRow >= 0 && aRow < Count; }
    // The rows whose effects size their work by the device's buffer.
    static bool TakesBufferLength(int aRow);

    // Unless closing: store the value and give it to every effect that is on.
    void SetFrequency(int32_t aRate);
    void SetStereo(bool aValue);
    void SetWavTmp(TWavTmp* aStore);
    void SetWaveLength(int64_t aFrames);
    // Always stored; passed on unless closing.
    void SetBufferLength(int32_t aFrames);
    int32_t GetSampleDelay() const;
    void ResetEffects();
    void ProcessBlock(std::span<TStereoSample> aFrames);
    // The stereo expander has nothing to widen in one channel and is passed over.
    void ProcessMonoBlock(std::span<float> aSamples);
    bool HasActiveEffects() const;

    // The effect of Row, none while it is off or Row is outside the rack.
    TLiveEngine* Effect(int aRow) const { return ValidRow(aRow) ? effects[size_t(aRow)].get() : nullptr; }
    // Makes Row's effect when it is off; the effect, none when it cannot be made.
    TLiveEngine* SwitchOn(int aRow);
    // Frees Row's effect.
    void SwitchOff(int aRow);
    // Hands Row's effect over to the caller: the rack no longer runs it.
    std::unique_ptr<TLiveEngine> Forget(int aRow);
    // Gives Row's effect the rate, the channels and, where it takes it, the buffer length.
    void Refresh(int aRow) const;

    bool Closing() const { return closing; }
    void SetClosing(bool aValue) { closing = aValue; }
    int32_t SampleRate() const { return sampleRate; }
    bool Stereo() const { return stereo; }
    int32_t BufferLength() const { return bufferLength; }
    TWavTmp* WavTmp() const { return wavTmp; }
    int64_t WaveLength() const { return waveLength; }

private:
    void RefreshAll() const;
    // Row's effect, reset first when it has not been since it was switched on.
    TLiveEngine* Running(int aRow);
    template <class T>
    void SetDocumentValue(T& aField, T aValue)
    {
        if (closing)
            return;
        aField = aValue;
        RefreshAll();
    }

    TMakeEffect make;
    std::array<std::unique_ptr<TLiveEngine>, Count> effects;
    std::array<bool, Count> unreset{};   // switched on since the effects were last reset
    int32_t sampleRate = 44100;
    bool stereo = true;
    int32_t bufferLength = 0;
    TWavTmp* wavTmp = nullptr;
    int64_t waveLength = 0;
    bool closing = false;
};
