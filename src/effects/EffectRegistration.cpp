#include "effects/EffectRegistration.h"

#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/dynamics/ArvFilterDynamic.h"
#include "filters/catalogue/EffectRegistry.h"

void RegisterEffects()
{
    RegisterEffect("fiDynamic", {[](QWidget* aOwner) { return std::make_unique<TArvDynamicFilterForm>(aOwner); },
                                 [](QWidget* aOwner) { return std::make_unique<TDynamicProcessorForm>(aOwner); }});
}
