#pragma once
// The stereo expander running live in playback, the recorder's slots and the effects rack, with
// the slider position its window hands over. It holds no state and no frames back; a mono block
// has no image to widen and passes as it is.
#include "effects/expander/StereoExpander.h"
#include "filterengines/base/SettingsLiveEngine.h"

class TStereoExpanderLiveEngine final : public TSettingsLiveEngine<int> {
public:
    explicit TStereoExpanderLiveEngine(int aPosition);

    void SetSampleRate(int32_t) override {}
    void SetStereo(bool) override {}
    void ResetRealTime() override {}
    int32_t GetSampleDelay() const override { return 0; }
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float>) override {}

private:
    TStereoExpander expander;
};
