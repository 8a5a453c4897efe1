#pragma once
// The ten-band equalizer as a filter over a range, without its window: the preset (built in or
// the user's) read as the equalizer reads it and a fresh engine run over the range.
#include "filterengines/base/FilterDocumentWork.h"

#include <cstdint>
#include <string>

// The run with the settings of Preset (empty: the current settings) over a document of Rate and
// Stereo; a preset that does not exist fails every run, saying so. Every run starts afresh.
TDocumentWork Equalizer10FilterWork(const std::string& aPreset, int32_t aRate, bool aStereo, std::string aText);
