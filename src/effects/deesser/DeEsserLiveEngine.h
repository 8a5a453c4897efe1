#pragma once
// The de-esser running live in playback, the recorder's slots and the effects rack, with the
// settings and the bypass its window hands over. It takes the output device's buffer length so
// its two detection meters move with what is heard, and leaves their levels where the window
// reads them: the audio thread never touches the window.
#include "effects/deesser/ArvFilterDeEsserEngine.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <array>
#include <atomic>
#include <memory>

// What the live de-esser runs with; the bypass only listens and is kept in no profile.
struct TDeEsserLiveSettings {
    TDeEsserSettings Settings;
    bool Bypass = false;
    bool operator==(const TDeEsserLiveSettings&) const = default;
};

// The meter levels of both channels, 0.01 (-40 dB) .. 1, written by the engine and read by the
// window.
using TDeEsserMeter = std::array<std::atomic<float>, 2>;

class TDeEsserLiveEngine final : public TSettingsLiveEngine<TDeEsserLiveSettings> {
public:
    explicit TDeEsserLiveEngine(const TDeEsserLiveSettings& aSettings);

    void SetSampleRate(int32_t aValue) override;
    void SetStereo(bool aValue) override;
    void SetBufferLength(int32_t aFrames) override;
    void ResetRealTime() override;
    int32_t GetSampleDelay() const override;
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;

    std::shared_ptr<const TDeEsserMeter> Meter() const { return meter; }

private:
    // The delay asked for is the one of the settings posted last, so even that call takes them.
    void TakeSettings() const;

    std::unique_ptr<TDeEsserFilterEngine> deEsser;
    std::shared_ptr<TDeEsserMeter> meter;
};
