#pragma once
// The limiter running live in playback, the recorder's slots and the effects rack, with the
// settings its window hands over. It holds no state and no frames back.
#include "filterengines/base/SettingsLiveEngine.h"
#include "filterengines/limiter/ArvFilterLimiterEngine.h"

class TLimiterLiveEngine final : public TSettingsLiveEngine<TLimiterSettings> {
public:
    explicit TLimiterLiveEngine(const TLimiterSettings& aSettings);

    void SetSampleRate(int32_t) override {}
    void SetStereo(bool aValue) override { stereo = aValue; }
    void ResetRealTime() override {}
    int32_t GetSampleDelay() const override { return 0; }
    // In a mono document the right side takes the limited left value.
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;

private:
    void TakeSettings();

    TLimiterEngine engine;
    bool stereo = true;
};
