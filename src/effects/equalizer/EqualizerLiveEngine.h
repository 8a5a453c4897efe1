#pragma once
// The graphic equalizer running live: new points, range or volume in the same mode and size go
// on unbroken in a transform; a restart builds the filters afresh from silence.
#include "effects/equalizer/EqualizerEngine.h"
#include "effects/equalizer/LiveEqualizer.h"

#include <memory>
#include <string>

void ApplyLiveEqualizerCfg(TEqualizerEngine& aEngine, const TEqualizerCfg& aCfg, bool aRestart);

using TEqualizerLiveSettings = TLiveEqualizerSettings<TEqualizerCfg>;
using TEqualizerLiveEngine = TLiveEqualizer<TEqualizerEngine, TEqualizerCfg, ApplyLiveEqualizerCfg>;

// The live equalizer with the settings of Preset (empty: the current settings), read as a window
// that has no rate yet reads them.
std::unique_ptr<TEqualizerLiveEngine> MakeEqualizerLive(const std::string& aPreset);
