/*
 * Reads and writes equalizer settings as sections of one settings file, and resolves a preset name
 * to either a row of the built-in table or a user section. Reading the current settings goes
 * through the same lookup, so a followed preset shows its present values. Writes go through a
 * cached file and report the result of UpdateFile.
 */
#include "effects/equalizer10/Equalizer10Presets.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/CacheIniFile.h"
#include "foundation/TxtRscAbstract.h"

#include <algorithm>

namespace {

constexpr char PresetKey[] = "Preset";

}   // namespace

TEqualizer10Presets::TEqualizer10Presets(std::string aFileName, std::vector<std::string> aBuiltInNames)
    : TEqualizerPresetBase(std::move(aFileName), Section, std::move(aBuiltInNames))
{
}

std::optional<TEqualizer10Settings> TEqualizer10Presets::Settings(const std::string& aName) const
{
    // Built-ins are tried first, so a user section of the same name is not reached.
    if (const int index = BuiltInIndex(aName); index >= 0)
        return Equalizer10BuiltInPresets()[size_t(index)].Settings;
    if (!UserPresetExists(aName))
        return std::nullopt;
    return ReadEqualizer10Settings(TIniFile(FileName()), UserSection(aName));
}

TEqualizer10Presets::TCurrent TEqualizer10Presets::ReadCurrent() const
{
    const TIniFile ini(FileName());
    TCurrent current{ReadEqualizer10Settings(ini, Section), TrimProfileName(ini.ReadString(Section, PresetKey, ""))};
    if (current.Preset.empty())
        return current;
    if (const std::optional<TEqualizer10Settings> preset = Settings(current.Preset)) {
        current.Settings = *preset;
        // Gives back the name as the built-in list has it, whatever spelling BuiltInIndex accepted
        // from the file.
        if (const int index = BuiltInIndex(current.Preset); index >= 0)
            current.Preset = BuiltInNames()[size_t(index)];
    } else {
        current.Preset.clear();
    }
    return current;
}

bool TEqualizer10Presets::WriteCurrent(const TCurrent& aCurrent) const
{
    TCacheIniFile ini(FileName());
    ini.WriteString(Section, PresetKey, aCurrent.Preset);
    WriteEqualizer10Settings(ini, Section, aCurrent.Settings);
    return ini.UpdateFile();
}

TEqualizer10Presets::TSaveResult TEqualizer10Presets::Save(const std::string& aName,
                                                           const TEqualizer10Settings& aSettings) const
{
    // Refused names return before the file is opened, so nothing is written for them.
    switch (CheckSaveName(aName)) {
    case TNameCheck::BuiltInName:
        return TSaveResult::BuiltInName;
    case TNameCheck::UnusableName:
        return TSaveResult::UnusableName;
    case TNameCheck::Usable:
        break;
    }
    TCacheIniFile ini(FileName());
    WriteEqualizer10Settings(ini, UserSection(aName), aSettings);
    return ini.UpdateFile() ? TSaveResult::Saved : TSaveResult::NotWritten;
}

std::vector<std::string> Equalizer10BuiltInNames(const TTxtRscAbstract& aTexts)
{
    std::vector<std::string> names;
    // The table's order has to be kept, since an index found among these names is used on
    // Equalizer10BuiltInPresets.
    for (const TEqualizer10Preset& preset : Equalizer10BuiltInPresets())
        names.push_back(aTexts.GetText(preset.NameKey));
    return names;
}
