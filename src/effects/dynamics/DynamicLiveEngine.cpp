/*
 * Keeps a compressor in step with settings posted from elsewhere. Every override first lets
 * TakeSettings fetch any fresh settings, then forwards its call, so a change lands between blocks
 * and not inside one. After each block the compressor's level goes into the shared meter.
 */
#include "effects/dynamics/DynamicLiveEngine.h"

// The meter starts from compressor->Level(), so compressor must stay declared ahead of meter in
// the class.
TDynamicLiveEngine::TDynamicLiveEngine(const TDynamicSettings& aSettings)
    : TSettingsLiveEngine(aSettings), compressor(std::make_unique<TDynamicCompressor>()),
      meter(std::make_shared<TDynamicMeter>(compressor->Level()))
{
    compressor->SetSettings(aSettings);
}

void TDynamicLiveEngine::TakeSettings() const
{
    if (const TDynamicSettings* fresh = FreshSettings())
        compressor->SetSettings(*fresh);
}

void TDynamicLiveEngine::SetSampleRate(int32_t aValue)
{
    TakeSettings();
    compressor->SetSampleRate(aValue);
}

void TDynamicLiveEngine::SetStereo(bool aValue)
{
    TakeSettings();
    compressor->Stereo = aValue;
}

void TDynamicLiveEngine::ResetRealTime()
{
    TakeSettings();
    compressor->ResetRealTime();
}

int32_t TDynamicLiveEngine::GetSampleDelay() const
{
    TakeSettings();
    return compressor->GetSampleDelay();
}

void TDynamicLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    TakeSettings();
    compressor->ProcessBlock(aFrames);
    meter->store(compressor->Level(), std::memory_order_relaxed);
}

void TDynamicLiveEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    TakeSettings();
    compressor->ProcessMonoBlock(aSamples);
    meter->store(compressor->Level(), std::memory_order_relaxed);
}
