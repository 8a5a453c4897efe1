/*
 * Wraps one effect object for live use: each call first takes over settings posted since the last
 * one and then forwards, so a change lands between blocks and not inside one.
 */
#include "effects/vibrato/VibratoTremoloLiveEngine.h"

TVibratoTremoloLiveEngine::TVibratoTremoloLiveEngine(const TVibratoTremoloSettings& aSettings)
    : TSettingsLiveEngine(aSettings), effect(std::make_unique<TVibratoTremolo>())
{
    effect->SetSettings(aSettings);
    effect->Setup();
}

void TVibratoTremoloLiveEngine::TakeSettings() const
{
    // Null means nothing new was posted: Setup is skipped and the phases run on from block to
    // block.
    if (const TVibratoTremoloSettings* fresh = FreshSettings()) {
        effect->SetSettings(*fresh);
        effect->Setup();
    }
}

void TVibratoTremoloLiveEngine::SetSampleRate(int32_t aValue)
{
    TakeSettings();
    // The new rate counts only from the Setup that follows.
    effect->SetSampleRate(aValue);
    effect->Setup();
}

void TVibratoTremoloLiveEngine::SetStereo(bool aValue)
{
    TakeSettings();
    // No Setup here, so the phases keep running.
    effect->SetChannels(0, aValue ? 1 : 0);
}

void TVibratoTremoloLiveEngine::ResetRealTime()
{
    TakeSettings();
    // Both phases start over with empty lines.
    effect->Setup();
}

int32_t TVibratoTremoloLiveEngine::GetSampleDelay() const
{
    TakeSettings();
    return effect->GetSampleDelay();
}

void TVibratoTremoloLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    TakeSettings();
    effect->ProcessBlock(aFrames);
}

void TVibratoTremoloLiveEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    TakeSettings();
    effect->ProcessMonoBlock(aSamples);
}
