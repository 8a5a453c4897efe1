#pragma once
// The FFT noise reduction running live in playback, the recorder's slots and the effects rack,
// with the settings its window hands over. The levels it measured last are left where the
// window's meters read them, so the audio thread never touches the window.
#include "filterengines/base/SettingsLiveEngine.h"
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"
#include "filterengines/fftdnr/FFTDNRFilter.h"

#include <array>
#include <atomic>
#include <memory>

struct TFFTDNRLiveSettings {
    TFFTDNRSettings Settings;
    // Listening to the input as it came: a way of listening, never stored.
    bool ByPass = false;
    bool operator==(const TFFTDNRLiveSettings&) const = default;
};

// What the engine measured in its last block, in dB of full scale: the noise floor left and
// right, then the noise level left and right; the right ones mean nothing after a mono block.
struct TFFTDNRMeter {
    std::array<std::atomic<float>, 4> Levels{};
    std::atomic<bool> Stereo{false};
};

class TFFTDNRLiveEngine final : public TSettingsLiveEngine<TFFTDNRLiveSettings> {
public:
    explicit TFFTDNRLiveEngine(const TFFTDNRLiveSettings& aSettings);

    void SetSampleRate(int32_t aValue) override;
    void SetStereo(bool aValue) override;
    void ResetRealTime() override;
    int32_t GetSampleDelay() const override { return engine.GetDelaySize(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;

    std::shared_ptr<const TFFTDNRMeter> Meter() const { return meter; }

private:
    void TakeSettings();
    void Measure(bool aStereo);

    TFFTDNRFilter engine;
    TFFTDNRLiveSettings inForce;
    std::shared_ptr<TFFTDNRMeter> meter;
};
