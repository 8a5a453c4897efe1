#pragma once
// The ten-band equalizer running live: a slider move goes on unbroken; a restart also clears what
// the transform holds.
#include "effects/equalizer/LiveEqualizer.h"
#include "effects/equalizer10/Equalizer10Engine.h"

#include <memory>
#include <string>

void ApplyLiveEqualizer10Settings(TEqualizer10Engine& aEngine, const TEqualizer10Settings& aSettings, bool aRestart);

using TEqualizer10LiveSettings = TLiveEqualizerSettings<TEqualizer10Settings>;
using TEqualizer10LiveEngine = TLiveEqualizer<TEqualizer10Engine, TEqualizer10Settings, ApplyLiveEqualizer10Settings>;

// The live equalizer with the sliders of Preset (empty: the current settings); a preset that is
// gone reads as every slider at 0.
std::unique_ptr<TEqualizer10LiveEngine> MakeEqualizer10Live(const std::string& aPreset);
