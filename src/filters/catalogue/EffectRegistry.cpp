#include "filters/catalogue/EffectRegistry.h"

#include "filterengines/catalogue/CaselessTable.h"

namespace {

// Made on first use: effects may register before main, from another file's static object.
TCaselessTable<TEffectMakers>& Registry()
{
    static TCaselessTable<TEffectMakers> registry;
    return registry;
}

}   // namespace

void RegisterEffect(const std::string& aId, TEffectMakers aMakers) { Registry().Set(aId, std::move(aMakers)); }

const TEffectMakers* RegisteredEffect(const std::string& aId) { return Registry().Find(aId); }
