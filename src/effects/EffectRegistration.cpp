#include "effects/EffectRegistration.h"

#include "effects/equalizer10/ArvEqualizer10.h"
#include "effects/equalizer10/ArvFilterEqualizer10.h"
#include "filters/catalogue/EffectRegistry.h"

void RegisterEffects()
{
    RegisterEffect("fiEqu10", {[](QWidget* aOwner) { return std::make_unique<TEqualizerFilter10>(aOwner); },
                               [](QWidget* aOwner) { return std::make_unique<TEqualizer10FormRealTime>(aOwner); }});
}
