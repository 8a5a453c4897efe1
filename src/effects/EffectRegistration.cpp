#include "effects/EffectRegistration.h"

#include "effects/echo/ArvEchoProcessor.h"
#include "effects/echo/ArvFilterEcho.h"
#include "effects/reverb/ArvFilterReverb.h"
#include "effects/reverb/ArvReverbProcessor.h"
#include "filters/catalogue/EffectRegistry.h"

void RegisterEffects()
{
    RegisterEffect("fiReverb", {[](QWidget* aOwner) { return std::make_unique<TArvReverbFilterForm>(aOwner); },
                                [](QWidget* aOwner) { return std::make_unique<TReverbProcessorForm>(aOwner); }});
    RegisterEffect("fiEcho", {[](QWidget* aOwner) { return std::make_unique<TArvEchoFilterForm>(aOwner); },
                              [](QWidget* aOwner) { return std::make_unique<TEchoProcessorForm>(aOwner); }});
}
