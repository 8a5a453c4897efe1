#include "filters/base/LiveEffect.h"

namespace {

// The engine face of a window that runs its effect itself, owned apart from the window so that
// every owner holds engines alone. The window outlives it.
class TWindowEngine final : public TLiveEngine {
public:
    explicit TWindowEngine(TLiveEngine& aWindow) : window(aWindow) {}

    void SetSampleRate(int32_t aValue) override { window.SetSampleRate(aValue); }
    void SetStereo(bool aValue) override { window.SetStereo(aValue); }
    void SetBufferLength(int32_t aFrames) override { window.SetBufferLength(aFrames); }
    void ResetRealTime() override { window.ResetRealTime(); }
    void EndRealTime() override { window.EndRealTime(); }
    bool RunsLive() const override { return window.RunsLive(); }
    std::string LiveFailure() const override { return window.LiveFailure(); }
    std::string LiveName() const override { return window.LiveName(); }
    int32_t GetSampleDelay() const override { return window.GetSampleDelay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override { window.ProcessBlock(aFrames); }
    void ProcessMonoBlock(std::span<float> aSamples) override { window.ProcessMonoBlock(aSamples); }

private:
    TLiveEngine& window;
};

}   // namespace

std::unique_ptr<TLiveEngine> WindowEngine(TLiveEngine& aWindow) { return std::make_unique<TWindowEngine>(aWindow); }
