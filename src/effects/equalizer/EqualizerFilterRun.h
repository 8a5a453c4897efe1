#pragma once
// The graphic equalizer as a filter over a range, without its window: the preset (built in or
// the user's) read as the equalizer reads it, a fresh engine on the run's channels, and the run
// over the range and the engine's delay beyond it.
#include "effects/equalizer/EqualizerEngine.h"
#include "filterengines/base/FilterDocumentWork.h"

#include <cstdint>
#include <string>

// The settings of Preset (empty: the current settings) as the equalizer reads them at Rate.
TEqualizerCfg EqualizerPresetCfg(const std::string& aPreset, int32_t aRate);
// The engine with the settings of Preset (empty: the current settings) for a run over a document
// of Rate and Stereo on Channels.
TEqualizerEngine EqualizerFilterEngine(const std::string& aPreset, int32_t aRate, bool aStereo,
                                       const TChannelChoice& aChannels);
// The run of that engine; every run starts afresh.
TDocumentWork EqualizerFilterWork(const std::string& aPreset, int32_t aRate, bool aStereo, std::string aText);
