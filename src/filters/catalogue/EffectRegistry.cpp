#include "filters/catalogue/EffectRegistry.h"

#include <QString>

#include <map>

namespace {

struct TCaseless {
    bool operator()(const std::string& aLeft, const std::string& aRight) const
    {
        return QString::fromStdString(aLeft).compare(QString::fromStdString(aRight), Qt::CaseInsensitive) < 0;
    }
};

// Made on first use: effects may register before main, from another file's static object.
std::map<std::string, TEffectMakers, TCaseless>& Registry()
{
    static std::map<std::string, TEffectMakers, TCaseless> registry;
    return registry;
}

}   // namespace

void RegisterEffect(const std::string& aId, TEffectMakers aMakers) { Registry()[aId] = std::move(aMakers); }

const TEffectMakers* RegisteredEffect(const std::string& aId)
{
    const auto found = Registry().find(aId);
    return found == Registry().end() ? nullptr : &found->second;
}
