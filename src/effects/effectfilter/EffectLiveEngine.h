#pragma once
// An effect engine (reverb, echo, the multiband compressor) running live with the settings its
// window hands over: the chain owns it and calls it on the audio thread; each call first takes
// the settings posted since the last one.
#include "effects/effectfilter/EffectEngine.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <memory>

template <class TProcessor, class TSettings>
class TEffectLiveEngine final : public TSettingsLiveEngine<TSettings> {
public:
    explicit TEffectLiveEngine(const TSettings& aSettings)
        : TSettingsLiveEngine<TSettings>(aSettings), processor(std::make_unique<TProcessor>())
    {
        processor->SetSettings(aSettings);
    }

    void SetSampleRate(int32_t aValue) override
    {
        TakeSettings();
        processor->SetSampleRate(aValue);
    }
    void SetStereo(bool aValue) override
    {
        TakeSettings();
        processor->SetStereo(aValue);
    }
    void ResetRealTime() override
    {
        TakeSettings();
        processor->Reset();
    }
    int32_t GetSampleDelay() const override
    {
        TakeSettings();
        return processor->GetDelay();
    }
    void ProcessBlock(std::span<TStereoSample> aFrames) override
    {
        TakeSettings();
        processor->ProcessBlock(aFrames);
    }
    void ProcessMonoBlock(std::span<float> aSamples) override
    {
        TakeSettings();
        processor->ProcessMonoBlock(aSamples);
    }

    const TProcessor& Processor() const { return *processor; }

private:
    // The delay asked for is the one of the settings the window posted last, so even that call
    // takes them.
    void TakeSettings() const
    {
        if (const TSettings* fresh = this->FreshSettings())
            processor->SetSettings(*fresh);
    }

    std::unique_ptr<TProcessor> processor;
};
