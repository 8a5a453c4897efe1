#include "effects/EffectRegistration.h"

#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/dynamics/ArvFilterDynamic.h"
#include "effects/echo/ArvEchoProcessor.h"
#include "effects/echo/ArvFilterEcho.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/ArvFilterEqualizer.h"
#include "effects/expander/ArvFilterStereoExpander.h"
#include "effects/reverb/ArvFilterReverb.h"
#include "effects/reverb/ArvReverbProcessor.h"
#include "effects/vibrato/ArvFilterVibratoTremolo.h"
#include "filters/catalogue/EffectRegistry.h"

void RegisterEffects()
{
    RegisterEffect("fiStereoExpander",
                   {[](QWidget* aOwner) { return std::make_unique<TStereoExpanderFilter>(aOwner); },
                    [](QWidget* aOwner) { return std::make_unique<TStereoExpanderRealTime>(aOwner); }});

    RegisterEffect("fiVibratoTremolo",
                   {[](QWidget* aOwner) { return std::make_unique<TVibratoTremoloFilterForm>(aOwner); },
                    [](QWidget* aOwner) { return std::make_unique<TVibratoTremoloFilterForm>(aOwner); }});

    RegisterEffect("fiDynamic", {[](QWidget* aOwner) { return std::make_unique<TArvDynamicFilterForm>(aOwner); },
                                 [](QWidget* aOwner) { return std::make_unique<TDynamicProcessorForm>(aOwner); }});

    RegisterEffect("fiEqu", {[](QWidget* aOwner) { return std::make_unique<TEqualizerFilter>(aOwner); },
                             [](QWidget* aOwner) { return std::make_unique<TEqualizerFormRealTime>(aOwner); }});

    RegisterEffect("fiReverb", {[](QWidget* aOwner) { return std::make_unique<TArvReverbFilterForm>(aOwner); },
                                [](QWidget* aOwner) { return std::make_unique<TReverbProcessorForm>(aOwner); }});
    RegisterEffect("fiEcho", {[](QWidget* aOwner) { return std::make_unique<TArvEchoFilterForm>(aOwner); },
                              [](QWidget* aOwner) { return std::make_unique<TEchoProcessorForm>(aOwner); }});
}
