/*
 * Finds, lists, checks and deletes presets by name, the built-ins in a list handed in and the
 * user's as sections of the settings file. Names are trimmed before they are compared or become a
 * section, so a list's "# name #" and the bare name lead to the same preset. User presets are not
 * kept in memory: every question about them opens the file anew.
 */
#include "effects/equalizer/EqualizerPresetBase.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <algorithm>

TEqualizerPresetBase::TEqualizerPresetBase(std::string aFileName, std::string aSection,
                                           std::vector<std::string> aBuiltInNames)
    : fileName(std::move(aFileName)), section(std::move(aSection)), builtInNames(std::move(aBuiltInNames))
{
}

int TEqualizerPresetBase::NameIndex(const std::vector<std::string>& aNames, std::string_view aName)
{
    const std::string name = TrimProfileName(aName);
    // A name of nothing but blanks and "#" marks matches no preset.
    if (name.empty())
        return -1;
    const auto found = std::find_if(aNames.begin(), aNames.end(),
                                    [&](const std::string& aKnown) { return SameProfileName(aKnown, name); });
    return found == aNames.end() ? -1 : int(found - aNames.begin());
}

std::vector<std::string> TEqualizerPresetBase::UserNames() const { return ListProfiles(TIniFile(fileName), section); }

bool TEqualizerPresetBase::UserPresetExists(std::string_view aName) const
{
    const std::string name = TrimProfileName(aName);
    // Without the test for an empty name, the section asked for would end in a bare dot.
    return !name.empty() && TIniFile(fileName).SectionExists(UserSection(name));
}

std::vector<std::string> TEqualizerPresetBase::ListedNames() const
{
    std::vector<std::string> names = UserNames();
    for (const std::string& name : builtInNames)
        names.push_back(PresetCaption(name));
    return names;
}

std::string TEqualizerPresetBase::UserSection(std::string_view aName) const
{
    return section + "." + TrimProfileName(aName);
}

TEqualizerPresetBase::TNameCheck TEqualizerPresetBase::CheckSaveName(std::string_view aName) const
{
    const std::string name = TrimProfileName(aName);
    if (IsBuiltIn(name))
        return TNameCheck::BuiltInName;
    return ProfileNameUsable(section, name) ? TNameCheck::Usable : TNameCheck::UnusableName;
}

bool TEqualizerPresetBase::Delete(std::string_view aName) const
{
    const std::string name = TrimProfileName(aName);
    if (name.empty() || IsBuiltIn(name))
        return false;
    TCacheIniFile ini(fileName);
    ini.EraseSection(UserSection(name));
    // The erasure reaches the file only here, so this result tells whether it was written.
    return ini.UpdateFile();
}
