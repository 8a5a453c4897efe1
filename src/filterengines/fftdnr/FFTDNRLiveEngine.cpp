/*
 * Runs the hiss reducer on live audio and publishes its measured levels. Every entry point takes
 * up waiting settings first, so a change applies at the start of a block and not in the middle of
 * one. Both block methods then pass frames through the one filter and end by storing its levels in
 * the shared meter.
 */
#include "filterengines/fftdnr/FFTDNRLiveEngine.h"

TFFTDNRLiveEngine::TFFTDNRLiveEngine(const TFFTDNRLiveSettings& aSettings)
    : TSettingsLiveEngine(aSettings), inForce(aSettings), meter(std::make_shared<TFFTDNRMeter>())
{
    ApplyFFTDNRSettings(engine, aSettings.Settings);
    engine.ByPass = aSettings.ByPass;
}

void TFFTDNRLiveEngine::TakeSettings()
{
    // Null means there is nothing new to take, and the values in force stay.
    const TFFTDNRLiveSettings* fresh = FreshSettings();
    if (!fresh)
        return;
    // Only what changed is set: setting the hold time again would restart a hold under way.
    const TFFTDNRSettings& was = inForce.Settings;
    const TFFTDNRSettings& now = fresh->Settings;
    engine.Lowpass = now.Lowpass;
    if (now.LowpassFrequency != was.LowpassFrequency)
        engine.SetLowpassFrequency(now.LowpassFrequency);
    if (now.BandPassAttackTimeX10 != was.BandPassAttackTimeX10)
        engine.SetBandPassAttackTime(now.BandPassAttackTimeX10 / 10.0f);
    if (now.BandPassDecayTimeX10 != was.BandPassDecayTimeX10)
        engine.SetBandPassDecayTime(now.BandPassDecayTimeX10 / 10.0f);
    if (now.BandPassHoldTimeX10 != was.BandPassHoldTimeX10)
        engine.SetBandPassHoldTime(now.BandPassHoldTimeX10 / 10.0f);
    if (now.NoiseMinimum != was.NoiseMinimum)
        engine.SetNoiseMinimumDB(float(now.NoiseMinimum));
    engine.ExtractNoise = now.ExtractNoise;
    engine.ByPass = fresh->ByPass;
    // Copied last: was refers into inForce, so an earlier copy would make every comparison above
    // find no change.
    inForce = *fresh;
}

void TFFTDNRLiveEngine::SetSampleRate(int32_t aValue)
{
    TakeSettings();
    engine.SetFrequency(aValue);
}

void TFFTDNRLiveEngine::SetStereo(bool aValue)
{
    TakeSettings();
    engine.SetStereo(aValue);
}

void TFFTDNRLiveEngine::ResetRealTime()
{
    TakeSettings();
    engine.Reset();
}

void TFFTDNRLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    TakeSettings();
    for (TStereoSample& f : aFrames)
        f = engine.ProcessFrame(f);
    Measure(engine.Stereo());
}

void TFFTDNRLiveEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    TakeSettings();
    const bool wasStereo = engine.Stereo();
    // The filter runs as mono for this block only, and its former mode is put back before the
    // levels are stored.
    engine.SetStereo(false);
    for (float& x : aSamples)
        x = engine.ProcessFrame({x, x}).Left;
    engine.SetStereo(wasStereo);
    Measure(false);
}

void TFFTDNRLiveEngine::Measure(bool aStereo)
{
    for (int c = 0; c < 2; ++c) {
        // Each level is atomic by itself only, so a reader may see levels of two successive blocks
        // together.
        meter->Levels[size_t(c)].store(engine.GetNoiseFloorDB(c), std::memory_order_relaxed);
        meter->Levels[size_t(c + 2)].store(engine.GetNoiseLevelDB(c), std::memory_order_relaxed);
    }
    meter->Stereo.store(aStereo, std::memory_order_relaxed);
}
