#pragma once
// The graphic equalizer as a filter over a range: it runs one of the equalizer's presets (the
// profile name, a built-in or the user's own) and has no settings of its own; Configure opens
// the equalizer's window to choose and edit the preset.
#include "effects/effectfilter/ArvEffectFilterForm.h"

TEffectFilterKind EqualizerFilterKind();
