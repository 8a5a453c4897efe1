#include "effects/EffectRegistration.h"

#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/ArvFilterEqualizer.h"
#include "filters/catalogue/EffectRegistry.h"

void RegisterEffects()
{
    RegisterEffect("fiEqu", {[](QWidget* aOwner) { return std::make_unique<TEqualizerFilter>(aOwner); },
                             [](QWidget* aOwner) { return std::make_unique<TEqualizerFormRealTime>(aOwner); }});
}
