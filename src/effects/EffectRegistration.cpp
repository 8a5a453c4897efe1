#include "effects/EffectRegistration.h"

#include "filters/catalogue/EffectRegistry.h"

void RegisterEffects()
{
}
