#pragma once
// The echo as a filter over a range of a document.
#include "effects/effectfilter/ArvEffectFilterForm.h"

TEffectFilterKind EchoFilterKind();
