#pragma once
// The dynamics processor running live in playback, the recorder's slots and the effects rack,
// with the settings its window hands over. The level its follower measured last is left where
// the window's meter reads it, so the audio thread never touches the window.
#include "effects/dynamics/DynamicCompressor.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <atomic>
#include <memory>

// The follower's level in dB attenuation, written by the engine and read by the window.
using TDynamicMeter = std::atomic<float>;

class TDynamicLiveEngine final : public TSettingsLiveEngine<TDynamicSettings> {
public:
    explicit TDynamicLiveEngine(const TDynamicSettings& aSettings);

    void SetSampleRate(int32_t aValue) override;
    void SetStereo(bool aValue) override;
    void ResetRealTime() override;
    int32_t GetSampleDelay() const override;
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;

    std::shared_ptr<const TDynamicMeter> Meter() const { return meter; }

private:
    // The look-ahead asked for is the one of the settings posted last, so even that call takes
    // them.
    void TakeSettings() const;

    std::unique_ptr<TDynamicCompressor> compressor;
    std::shared_ptr<TDynamicMeter> meter;
};
