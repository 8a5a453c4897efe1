#pragma once
// Every filter and effect of the catalogue as its engine, with no window: the entry of an id
// (such as "fiDCOffs") reads the filter's typed settings from a profile and makes the engine for
// a document's rate and channels, and for an effect that runs live, its live engine. A batch
// builds its plan from here, on any thread.
#include "filterengines/base/FilterEngine.h"
#include "filterengines/base/LiveEngine.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "platform/IniFile.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TFilterEngineEntry {
    // The engine with the settings of the user profile or preset Profile (empty: the settings in
    // use), for a document of Rate and Stereo with both channels on.
    std::function<TFilterEngine(const std::string& aProfile, int32_t aRate, bool aStereo)> MakeEngine;
    // The live engine with the settings of Profile (empty: those in use), for playback, the
    // recorder's slots and the effects rack; empty for a filter that does not run live.
    std::function<std::unique_ptr<TLiveEngine>(const std::string& aProfile)> MakeLive = {};
};

// A built-in preset of a filter: its name (in the program's language, as its window shows it) and
// the keys it sets.
struct TFilterPreset {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
};

// The preset whose name is the text of Key in the unit's language file TxrFile, setting each key
// of Values that has a value (an empty one keeps its default).
TFilterPreset FilterPresetOf(const std::string& aTxrFile, const std::string& aKey,
                             std::initializer_list<std::pair<const char*, const char*>> aValues);

// Registers (or replaces) the entry of Id. Entries are registered as the program starts, before
// any thread asks for one.
void RegisterFilterEngine(const std::string& aId, TFilterEngineEntry aEntry);
// The entry of Id, whatever its letter case; none when nothing is registered.
const TFilterEngineEntry* RegisteredFilterEngine(const std::string& aId);

// The engine of the plug-in at Path, or of the registered effect whose URI Path is, in the settings
// stored for it, for a document of Rate and Stereo; made on any thread. None with Why when it
// cannot be made: the program's own plug-ins are called on the window thread only.
TFilterEngine PluginFilterEngine(const std::string& aPath, int32_t aRate, bool aStereo, std::string& aWhy);
// The live engine of the program's own plug-in at Path, bound to its library as its window binds
// it; none with Why when the library is refused or does not load. For the window thread, as the
// plug-ins expect.
std::unique_ptr<TLiveEngine> PluginLiveEngine(const std::string& aPath, std::string& aWhy);
// The engine of the program's own plug-in at Path for runs on the window thread, the only thread
// its library answers on, over a document of DocumentLength frames. Unattended: the plug-in's
// parameter -1 is held at 0 during each run and given back after it. None with Why when the
// library is refused or does not load.
TFilterEngine WindowThreadPluginEngine(const std::string& aPath, int32_t aRate, bool aStereo, int64_t aDocumentLength,
                                       bool aUnattended, std::string& aWhy);

// The text of Key in the unit's language file TxrFile, in the program's language; Key itself
// when the file lacks it.
std::string FilterUnitText(const std::string& aTxrFile, const std::string& aKey);

// The profiles of Section in the settings file, with Presets.
TFilterCfgProfiles FilterProfilesOf(const std::string& aSection, const std::vector<TFilterPreset>& aPresets);

// The profile a filter window without a list of profiles settles on for Profile in Section: that
// one, else the one the section's "User" key names while its section exists, else none.
std::string SettledProfile(const std::string& aSection, const std::string& aProfile);

// The settings of Section as the filter's window loads them for Profile: a name that is neither a
// user profile nor one of Presets reads the section's own settings, and no name reads the preset
// stored as in use, if any.
template <class TSettings>
using TSettingsReader = std::function<TSettings(const TCustomIniReader& aIni, const std::string& aSection)>;

template <class TSettings>
TSettings ReadFilterProfile(const std::string& aSection, const std::string& aProfile,
                            const TSettingsReader<TSettings>& aRead, const std::vector<TFilterPreset>& aPresets = {})
{
    TSettings settings{};
    TFilterCfgProfiles profiles = FilterProfilesOf(aSection, aPresets);
    profiles.OnLoad = [&](const TCustomIniReader& aIni, const std::string& aName) { settings = aRead(aIni, aName); };
    profiles.LoadChosenProfile(aProfile, true);
    return settings;
}

// The entry of a filter whose settings Read reads from Section: Make turns them into the engine.
// Presets (when given) names the filter's built-in presets in the language of the moment.
template <class TSettings>
TFilterEngineEntry TypedFilterEngine(std::string aSection, TSettingsReader<TSettings> aRead,
                                     std::function<TFilterEngine(const TSettings&, int32_t aRate, bool aStereo)> aMake,
                                     std::vector<TFilterPreset> (*aPresets)() = nullptr)
{
    return {[section = std::move(aSection), read = std::move(aRead), make = std::move(aMake),
             aPresets](const std::string& aProfile, int32_t aRate, bool aStereo) {
        const std::vector<TFilterPreset> presets = aPresets ? aPresets() : std::vector<TFilterPreset>();
        return make(ReadFilterProfile(section, aProfile, read, presets), aRate, aStereo);
    }};
}

// Entry with the live engine Make makes for a profile beside its engine.
template <class TEngine>
TFilterEngineEntry WithLive(TFilterEngineEntry aEntry, std::unique_ptr<TEngine> (*aMake)(const std::string& aProfile))
{
    aEntry.MakeLive = [aMake](const std::string& aProfile) -> std::unique_ptr<TLiveEngine> { return aMake(aProfile); };
    return aEntry;
}
