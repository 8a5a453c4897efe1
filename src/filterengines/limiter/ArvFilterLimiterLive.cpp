/*
 * Picks up fresh settings, if there are any, before it limits a block and redesigns the curve from
 * them, so that one curve holds for the whole block.
 */
#include "filterengines/limiter/ArvFilterLimiterLive.h"

TLimiterLiveEngine::TLimiterLiveEngine(const TLimiterSettings& aSettings) : TSettingsLiveEngine(aSettings)
{
    engine.SetSettings(aSettings);
}

void TLimiterLiveEngine::TakeSettings()
{
    if (const TLimiterSettings* fresh = FreshSettings())
        engine.SetSettings(*fresh);
}

void TLimiterLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    TakeSettings();
    engine.ProcessBlock(aFrames, stereo);
}

void TLimiterLiveEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    TakeSettings();
    engine.ProcessMonoBlock(aSamples);
}
