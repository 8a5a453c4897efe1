#pragma once
// The multiband dynamics as a filter over a range, without its dialog: the dialog's profile or
// built-in preset is read as the dialog reads it, and a fresh compressor runs over the range and
// its look-ahead beyond.
#include "effects/multiband/MultiBandDynamicCompressor.h"
#include "filterengines/base/FilterDocumentWork.h"

#include <cstdint>
#include <string>

// The built-in presets: the texts "Preset0" .. "Preset9" of the dialog's language file that exist.
TMultiBandPresetNames MultiBandPresetNames();

// The run with the settings of Profile (empty: the preset stored as in use, else the settings in
// use) over a document of Rate and Stereo; every run starts afresh.
TDocumentWork MultiBandFilterWork(const std::string& aProfile, int32_t aRate, bool aStereo, std::string aText);

// The settings of Profile (empty as above) as the dialog shows them.
TMultiBandSettings ReadMultiBandSettings(const std::string& aProfile);
