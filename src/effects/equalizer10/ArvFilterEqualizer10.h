#pragma once
// The ten-band equalizer as a filter of the catalogue: its settings are the equalizer's presets
// (the profile names the preset, and the built-in ones head the list), its configuration is the
// equalizer's window shown modally, and its run is the equalizer's engine over the range, reading
// past its end until the delayed output has caught up.
#include "effects/effectfilter/ArvEffectFilterForm.h"

TEffectFilterKind Equalizer10FilterKind();
