#pragma once
// The dynamics processor as a filter over a range: the settings are the dynamics window's own
// (its section and profiles), which this filter shows as its settings dialog. A run drives a
// compressor over the range and the look-ahead beyond it, and writes each frame back where it
// came from, on the channels the filter is given.
#include "effects/effectfilter/ArvEffectFilterForm.h"

TEffectFilterKind DynamicFilterKind();
