#pragma once
// The multiband compressor running live in playback, the recorder's slots and the effects rack,
// with the settings its dialog hands over.
#include "effects/effectfilter/EffectLiveEngine.h"
#include "effects/multiband/MultiBandDynamicCompressor.h"

using TMultiBandLiveEngine = TEffectLiveEngine<TMultiBandDynamicCompressor, TMultiBandSettings>;
