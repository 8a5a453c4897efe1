#pragma once
// An equalizer running live in playback, the recorder's slots and the effects rack, with the
// settings its window hands over. The window counts the changes that start the equalizer afresh
// (a preset loaded; for the graphic equalizer also a new size, mode, range or point count); the
// others go on unbroken. The rate the chain gave and whether the output went above full scale are
// left where the window reads them, so the audio thread never touches the window.
#include "filterengines/base/SettingsLiveEngine.h"

#include <atomic>
#include <memory>
#include <type_traits>

struct TEqualizerLiveReport {
    std::atomic<int> SampleRate{0};   // 0 until the chain gives one
    std::atomic<bool> Over{false};    // since the window last looked
};

template <class TSettings>
struct TLiveEqualizerSettings {
    TSettings Settings;
    unsigned Restarts = 0;   // counted by the window
};

// TEngine takes settings through Apply, told whether they start it afresh; its blocks tell
// whether they went above full scale.
template <class TEngine, class TSettings, void (*Apply)(TEngine& aEngine, const TSettings& aSettings, bool aRestart)>
class TLiveEqualizer final : public TSettingsLiveEngine<TLiveEqualizerSettings<TSettings>> {
public:
    explicit TLiveEqualizer(const TSettings& aSettings)
        : TSettingsLiveEngine<TLiveEqualizerSettings<TSettings>>({aSettings, 0}), engine(std::make_unique<TEngine>()),
          report(std::make_shared<TEqualizerLiveReport>())
    {
        Apply(*engine, aSettings, true);
    }

    void SetSampleRate(int32_t aValue) override
    {
        TakeSettings();
        if (aValue <= 0)
            return;
        engine->SetSampleRate(aValue);
        report->SampleRate.store(aValue, std::memory_order_relaxed);
    }
    void SetStereo(bool aValue) override
    {
        TakeSettings();
        engine->SetStereo(aValue);
    }
    void ResetRealTime() override
    {
        TakeSettings();
        engine->ResetRealTime();
    }
    int32_t GetSampleDelay() const override
    {
        TakeSettings();
        return engine->GetSampleDelay();
    }
    void ProcessBlock(std::span<TStereoSample> aFrames) override
    {
        TakeSettings();
        TellOver(engine->ProcessBlock(aFrames));
    }
    void ProcessMonoBlock(std::span<float> aSamples) override
    {
        TakeSettings();
        // An engine that does not tell leaves the alarm to its stereo output.
        if constexpr (std::is_void_v<decltype(engine->ProcessMonoBlock(aSamples))>)
            engine->ProcessMonoBlock(aSamples);
        else
            TellOver(engine->ProcessMonoBlock(aSamples));
    }

    const std::shared_ptr<TEqualizerLiveReport>& Report() const { return report; }

private:
    // The delay asked for is the one of the settings posted last, so even that call takes them.
    void TakeSettings() const
    {
        const TLiveEqualizerSettings<TSettings>* fresh = this->FreshSettings();
        if (!fresh)
            return;
        Apply(*engine, fresh->Settings, fresh->Restarts != restarts);
        restarts = fresh->Restarts;
    }
    void TellOver(bool aOver)
    {
        if (aOver)
            report->Over.store(true, std::memory_order_relaxed);
    }

    std::unique_ptr<TEngine> engine;
    mutable unsigned restarts = 0;
    std::shared_ptr<TEqualizerLiveReport> report;
};
