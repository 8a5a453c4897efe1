/*
 * Keeps the table of filter engines by id and holds the helpers the entries are built with.
 * Entries fills the table from BuiltInFilterEngines on first use; registering and looking up both
 * go through it, so either may come first. Plug-ins are not in the table but are made from their
 * path, by separate functions for the window thread and for other threads. The helpers turn
 * language texts and presets into the profiles from which settings are read.
 */
#include "filterengines/catalogue/FilterEngineRegistry.h"

#include "filterengines/catalogue/BuiltInFilterEngines.h"
#include "filterengines/catalogue/CaselessTable.h"
#include "filterengines/plugin/ArvFilterPluginEngine.h"
#include "filterengines/plugin/FilterPluginLiveEngine.h"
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
        // Filled through a local table: a call to RegisterFilterEngine here would enter Entries
        // again while its static is still being made, which the language does not allow.
        TCaselessTable<TFilterEngineEntry> builtIn;
        // Bound by plain reference so that the entries can be moved out of the temporary list,
        // which lives until the loop ends.
        for (auto& [id, entry] : BuiltInFilterEngines())
            builtIn.Set(id, std::move(entry));
        return builtIn;
    }();
    return entries;
}

// A plug-in's parameter -1 held at 0 for a run without its window, given back on every way out
// of the run.
class THiddenPluginParameter {
public:
    // With no plug-in this object does nothing, so an attended run can create it all the same.
    explicit THiddenPluginParameter(const TFilterPluginEngine* aPlugin)
        : plugin(aPlugin), saved(aPlugin ? aPlugin->GetParameter(-1) : 0)
    {
        if (plugin)
            plugin->SetParameter(-1, 0);
    }
    ~THiddenPluginParameter()
    {
        if (plugin)
            plugin->SetParameter(-1, saved);
    }
    // A copy would give the saved value back twice, the first time while the run may still be
    // going.
    THiddenPluginParameter(const THiddenPluginParameter&) = delete;
    THiddenPluginParameter& operator=(const THiddenPluginParameter&) = delete;

private:
    const TFilterPluginEngine* plugin;
    int32_t saved;
};

}   // namespace

void RegisterFilterEngine(const std::string& aId, TFilterEngineEntry aEntry) { Entries().Set(aId, std::move(aEntry)); }

// The pointer leads into a map node, so it stays valid while other ids are added; registering the
// same id again changes the entry behind it.
const TFilterEngineEntry* RegisteredFilterEngine(const std::string& aId) { return Entries().Find(aId); }

TFilterEngine PluginFilterEngine(const std::string& aPath, int32_t aRate, bool aStereo, std::string& aWhy)
{
    if (IsUriText(aPath))
        return StoredVstEngine(aPath, aRate, aStereo, FilterUnitText("arvgeneral.txr", "Processing"), aWhy);
    // Such a library keeps one state for all its users and expects every call on the window thread.
    aWhy = "the plug-in " + aPath + " runs on the window thread only, with its window";
    return {};
}

std::unique_ptr<TLiveEngine> PluginLiveEngine(const std::string& aPath, std::string& aWhy)
{
    auto engine = std::make_unique<TFilterPluginLiveEngine>();
    if (!engine->Load(TLoadedPlugins::Instance(), aPath, PluginConfigFileName(aPath, ".ini"), aWhy))
        return nullptr;
    return engine;
}

TFilterEngine WindowThreadPluginEngine(const std::string& aPath, int32_t aRate, bool aStereo, int64_t aDocumentLength,
                                       bool aUnattended, std::string& aWhy)
{
    // Shared because a std::function must be copyable: all copies of the returned engine use this
    // one loaded plug-in, and the last copy releases it.
    auto plugin = std::make_shared<TFilterPluginEngine>();
    if (!plugin->Load(TLoadedPlugins::Instance(), aPath, PluginConfigFileName(aPath, ".ini"), aWhy))
        return {};
    plugin->SetTexts(FilterUnitText("arvgeneral.txr", "Processing"), FilterUnitText("arvgeneral.txr", "ScanningData"));
    return [plugin, aRate, aStereo, aDocumentLength, aUnattended](TFilterRun& aRun) {
        // Must be a named object: a temporary would give the parameter back before Run starts.
        const THiddenPluginParameter hidden(aUnattended ? plugin.get() : nullptr);
        return plugin->Run(aRun, aRate, aStereo, aDocumentLength);
    };
}

std::string FilterUnitText(const std::string& aTxrFile, const std::string& aKey)
{
    const std::string text = TTxtRsc(GetAppLanguage(), GetProgramFolder() + aTxrFile).GetText(aKey);
    // A leading question mark is taken as the sign of a missing text, so a real text must not
    // begin with one.
    return text.rfind('?', 0) == 0 ? aKey : text;
}

TFilterPreset FilterPresetOf(const std::string& aTxrFile, const std::string& aKey,
                             std::initializer_list<std::pair<const char*, const char*>> aValues)
{
    TFilterPreset preset{FilterUnitText(aTxrFile, aKey), {}};
    // Tests the first character, not the number: "0" is kept, "" is skipped. A null pointer is not
    // allowed.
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
    // Loads nothing: the call is made for the name it settles on, which UserProfile then returns.
    profiles.OnLoad = [](const TCustomIniReader&, const std::string&) {};
    profiles.LoadChosenProfile(aProfile, false);
    return profiles.UserProfile();
}
