#include "effects/equalizer10/Equalizer10Presets.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/CacheIniFile.h"
#include "foundation/TxtRscAbstract.h"

#include <algorithm>

namespace {

constexpr char PresetKey[] = "Preset";

std::string UserSection(const std::string& aName) { return std::string(TEqualizer10Presets::Section) + "." + aName; }

}   // namespace

TEqualizer10Presets::TEqualizer10Presets(std::string aFileName, std::vector<std::string> aBuiltInNames)
    : fileName(std::move(aFileName)), builtInNames(std::move(aBuiltInNames))
{
}

int TEqualizer10Presets::BuiltInIndex(const std::string& aName) const
{
    const std::string name = TrimProfileName(aName);
    const auto found = std::find_if(builtInNames.begin(), builtInNames.end(),
                                    [&](const std::string& aBuiltIn) { return SameProfileName(aBuiltIn, name); });
    return found == builtInNames.end() ? -1 : int(found - builtInNames.begin());
}

std::vector<std::string> TEqualizer10Presets::UserNames() const { return ListProfiles(TIniFile(fileName), Section); }

bool TEqualizer10Presets::UserPresetExists(const std::string& aName) const
{
    const std::string name = TrimProfileName(aName);
    return !name.empty() && TIniFile(fileName).SectionExists(UserSection(name));
}

std::optional<TEqualizer10Settings> TEqualizer10Presets::Settings(const std::string& aName) const
{
    if (const int index = BuiltInIndex(aName); index >= 0)
        return Equalizer10BuiltInPresets()[size_t(index)].Settings;
    if (!UserPresetExists(aName))
        return std::nullopt;
    return ReadEqualizer10Settings(TIniFile(fileName), UserSection(TrimProfileName(aName)));
}

TEqualizer10Presets::TCurrent TEqualizer10Presets::ReadCurrent() const
{
    const TIniFile ini(fileName);
    TCurrent current{ReadEqualizer10Settings(ini, Section), TrimProfileName(ini.ReadString(Section, PresetKey, ""))};
    if (current.Preset.empty())
        return current;
    if (const std::optional<TEqualizer10Settings> preset = Settings(current.Preset)) {
        current.Settings = *preset;
        if (const int index = BuiltInIndex(current.Preset); index >= 0)
            current.Preset = builtInNames[size_t(index)];
    } else {
        current.Preset.clear();
    }
    return current;
}

bool TEqualizer10Presets::WriteCurrent(const TCurrent& aCurrent) const
{
    TCacheIniFile ini(fileName);
    ini.WriteString(Section, PresetKey, aCurrent.Preset);
    WriteEqualizer10Settings(ini, Section, aCurrent.Settings);
    return ini.UpdateFile();
}

TEqualizer10Presets::TSaveResult TEqualizer10Presets::Save(const std::string& aName,
                                                           const TEqualizer10Settings& aSettings) const
{
    const std::string name = TrimProfileName(aName);
    if (IsBuiltIn(name))
        return TSaveResult::BuiltInName;
    if (!ProfileNameUsable(Section, name))
        return TSaveResult::UnusableName;
    TCacheIniFile ini(fileName);
    WriteEqualizer10Settings(ini, UserSection(name), aSettings);
    return ini.UpdateFile() ? TSaveResult::Saved : TSaveResult::NotWritten;
}

bool TEqualizer10Presets::Delete(const std::string& aName) const
{
    const std::string name = TrimProfileName(aName);
    if (name.empty() || IsBuiltIn(name))
        return false;
    TCacheIniFile ini(fileName);
    ini.EraseSection(UserSection(name));
    return ini.UpdateFile();
}

std::vector<std::string> Equalizer10BuiltInNames(const TTxtRscAbstract& aTexts)
{
    std::vector<std::string> names;
    for (const TEqualizer10Preset& preset : Equalizer10BuiltInPresets())
        names.push_back(aTexts.GetText(preset.NameKey));
    return names;
}
