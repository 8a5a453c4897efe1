#pragma once
// Vibrato and tremolo running live in playback, the recorder's slots and the effects rack, with
// the settings their window hands over. Every fresh value sets the effect up anew, so both phases
// restart and the delay line empties, as a change of the controls always did. A mono run
// processes its one channel, a stereo run both.
#include "effects/vibrato/VibratoTremolo.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <memory>

class TVibratoTremoloLiveEngine final : public TSettingsLiveEngine<TVibratoTremoloSettings> {
public:
    explicit TVibratoTremoloLiveEngine(const TVibratoTremoloSettings& aSettings);

    void SetSampleRate(int32_t aValue) override;
    void SetStereo(bool aValue) override;
    void ResetRealTime() override;
    int32_t GetSampleDelay() const override;
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;

private:
    // The delay asked for is the one of the settings posted last, so even that call takes them.
    void TakeSettings() const;

    std::unique_ptr<TVibratoTremolo> effect;
};
