#pragma once
// The reverb as a filter over a range of a document.
#include "effects/effectfilter/ArvEffectFilterForm.h"

TEffectFilterKind ReverbFilterKind();
