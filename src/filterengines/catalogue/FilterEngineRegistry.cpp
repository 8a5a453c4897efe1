#include "filterengines/catalogue/FilterEngineRegistry.h"

#include "filterengines/catalogue/BuiltInFilterEngines.h"
#include "filterengines/catalogue/CaselessTable.h"
#include "filterengines/vst/ArvFilterPluginVSTEngine.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/Txtrsc.h"

namespace {

// Made on first use, with the filters of this library: effects may register before main, from
// another file's static object.
TCaselessTable<TFilterEngineEntry>& Entries()
{
    static TCaselessTable<TFilterEngineEntry> entries = [] {
        TCaselessTable<TFilterEngineEntry> builtIn;
        for (auto& [id, entry] : BuiltInFilterEngines())
            builtIn.Set(id, std::move(entry));
        return builtIn;
    }();
    return entries;
}

}   // namespace

void RegisterFilterEngine(const std::string& aId, TFilterEngineEntry aEntry) { Entries().Set(aId, std::move(aEntry)); }

const TFilterEngineEntry* RegisteredFilterEngine(const std::string& aId) { return Entries().Find(aId); }

TFilterEngine PluginFilterEngine(const std::string& aPath, int32_t aRate, bool aStereo, std::string& aWhy)
{
    if (IsUriText(aPath))
        return StoredVstEngine(aPath, aRate, aStereo, FilterUnitText("arvgeneral.txr", "Processing"), aWhy);
    // Such a library keeps one state for all its users and expects every call on the window thread.
    aWhy = "the plug-in " + aPath + " runs on the window thread only, with its window";
    return {};
}

std::string FilterUnitText(const std::string& aTxrFile, const std::string& aKey)
{
    const std::string text = TTxtRsc(GetAppLanguage(), GetProgramFolder() + aTxrFile).GetText(aKey);
    return text.rfind('?', 0) == 0 ? aKey : text;
}

TFilterPreset FilterPresetOf(const std::string& aTxrFile, const std::string& aKey,
                             std::initializer_list<std::pair<const char*, const char*>> aValues)
{
    TFilterPreset preset{FilterUnitText(aTxrFile, aKey), {}};
    for (const auto& [key, value] : aValues)
        if (*value)
            preset.Values.emplace_back(key, value);
    return preset;
}

TFilterCfgProfiles FilterProfilesOf(const std::string& aSection, const std::vector<TFilterPreset>& aPresets)
{
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = aSection;
    for (const TFilterPreset& preset : aPresets) {
        const int index = profiles.AddPreset(preset.Name);
        for (const auto& [key, value] : preset.Values)
            profiles.SetPresetValue(index, key, value);
    }
    return profiles;
}

std::string SettledProfile(const std::string& aSection, const std::string& aProfile)
{
    TFilterCfgProfiles profiles = FilterProfilesOf(aSection, {});
    profiles.OnLoad = [](const TCustomIniReader&, const std::string&) {};
    profiles.LoadChosenProfile(aProfile, false);
    return profiles.UserProfile();
}
