/*
 * Wraps the de-esser's filter engine for live use. Each call from outside first applies settings
 * posted since the last one, if there are any, then passes the call on, so it acts with the newest
 * settings. Meter levels go the other way, through a callback into shared atomics that a reader
 * can hold beyond the engine's life.
 */
#include "effects/deesser/DeEsserLiveEngine.h"

namespace {

void Apply(TDeEsserFilterEngine& aDeEsser, const TDeEsserLiveSettings& aSettings)
{
    aDeEsser.Apply(aSettings.Settings);
    aDeEsser.Engine().SetBypass(aSettings.Bypass);
}

}   // namespace

TDeEsserLiveEngine::TDeEsserLiveEngine(const TDeEsserLiveSettings& aSettings)
    : TSettingsLiveEngine(aSettings), deEsser(std::make_unique<TDeEsserFilterEngine>()),
      meter(std::make_shared<TDeEsserMeter>())
{
    for (std::atomic<float>& level : *meter)
        level.store(0.01f);
    Apply(*deEsser, aSettings);
    deEsser->SetSampleRate(44100);
    deEsser->SetStereo(true);
    // A plain pointer is enough here, since the engine's own shared pointer holds the levels.
    // Relaxed stores do because each level is read by itself.
    deEsser->OnMeter = [levels = meter.get()](const std::array<float, 2>& aLevels) {
        for (size_t c = 0; c < aLevels.size(); ++c)
            (*levels)[c].store(aLevels[c], std::memory_order_relaxed);
    };
}

void TDeEsserLiveEngine::TakeSettings() const
{
    if (const TDeEsserLiveSettings* fresh = FreshSettings())
        Apply(*deEsser, *fresh);
}

void TDeEsserLiveEngine::SetSampleRate(int32_t aValue)
{
    TakeSettings();
    deEsser->SetSampleRate(aValue);
}

void TDeEsserLiveEngine::SetStereo(bool aValue)
{
    TakeSettings();
    deEsser->SetStereo(aValue);
}

void TDeEsserLiveEngine::SetBufferLength(int32_t aFrames)
{
    TakeSettings();
    deEsser->SetBufferLength(aFrames);
}

void TDeEsserLiveEngine::ResetRealTime()
{
    TakeSettings();
    deEsser->Reset();
}

int32_t TDeEsserLiveEngine::GetSampleDelay() const
{
    // Const only on the surface: this may reconfigure the filter engine behind the pointer.
    TakeSettings();
    return deEsser->Engine().SampleDelay();
}

void TDeEsserLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    TakeSettings();
    deEsser->ProcessBlock(aFrames);
}

void TDeEsserLiveEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    TakeSettings();
    deEsser->ProcessMonoBlock(aSamples);
}
