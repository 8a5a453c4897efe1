#include "effects/EffectRegistration.h"

namespace {

// The program registers its effects as it starts; the test programs of the windows that run
// them do so before their main.
[[maybe_unused]] const bool effectsRegistered = (RegisterEffects(), true);

}   // namespace
