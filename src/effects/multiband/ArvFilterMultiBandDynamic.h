#pragma once
// The multiband compressor as a filter over a range: the settings are the multiband dialog's own
// (its section, profiles and presets), which this filter shows as its settings dialog. A run
// drives a fresh engine frame by frame over the range and its latency beyond, and writes each
// frame back where it came from.
#include "effects/effectfilter/ArvEffectFilterForm.h"

TEffectFilterKind MultiBandDynamicFilterKind();
