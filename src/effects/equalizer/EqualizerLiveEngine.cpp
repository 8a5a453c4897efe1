#include "effects/equalizer/EqualizerLiveEngine.h"

#include "effects/equalizer/EqualizerFilterRun.h"

namespace {

// The rate a window assumes until the chain tells it one.
constexpr int32_t UntoldRate = 44100;

}   // namespace

void ApplyLiveEqualizerCfg(TEqualizerEngine& aEngine, const TEqualizerCfg& aCfg, bool aRestart)
{
    if (aRestart)
        aEngine.SetCfg(aCfg);
    else
        aEngine.SetPoints(aCfg);
}

std::unique_ptr<TEqualizerLiveEngine> MakeEqualizerLive(const std::string& aPreset)
{
    return std::make_unique<TEqualizerLiveEngine>(EqualizerPresetCfg(aPreset, UntoldRate));
}
