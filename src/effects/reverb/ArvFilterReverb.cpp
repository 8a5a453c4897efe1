/*
 * Pairs the reverb engine with its settings window in one effect filter kind, made anew by each
 * call.
 */
#include "effects/reverb/ArvFilterReverb.h"

#include "effects/reverb/ArvReverbProcessor.h"
#include "effects/reverb/ReverbProcessor.h"

TEffectFilterKind ReverbFilterKind()
{
    return EffectProcessorFilterKind<TReverbProcessor, TReverbProcessorForm>("ArvReverbFilterForm", "#ReverbFilter",
                                                                             "Reverb", "arvfilterreverb.txr", true);
}
