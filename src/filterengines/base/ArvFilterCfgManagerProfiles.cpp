/*
 * Keeps settings as named profiles in an ini file: the base section holds settings of its own, and
 * a profile lives in a section named base, dot, profile name. Presets are held in memory and read
 * through the same path as profiles. Loading settles on a name, records it in userProfile and
 * hands OnLoad a reader and a section; writing picks a target section, lets OnSave fill it and
 * then updates the file. While OnLoad runs, the loading flag blocks writes and the clearing of the
 * name. Section must be the same when preset values are set and when they are loaded.
 */
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include "foundation/CacheIniFile.h"

#include <algorithm>

namespace {

constexpr const char* UserKey = "User";
constexpr const char* PresetKey = "Preset";
// Names of the in-memory inis; neither is ever written to disk.
constexpr const char* DefaultsIniName = "_default_._dummy_";
constexpr const char* PresetIniName = "_dummy_._!_";

// The result is a view into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// An empty name stands for the base section: "Filter" and "Warm" give "Filter.Warm", "Filter" and
// "" give "Filter".
std::string ProfileSection(const std::string& aSection, const std::string& aName)
{
    return aName.empty() ? aSection : aSection + "." + aName;
}

}   // namespace

// Undoes PresetCaption, so a caption picked from a list works as a name: "# Warm #" becomes
// "Warm". One run of # goes from either end, so "# # Warm" still yields "# Warm".
std::string TrimProfileName(std::string_view aName)
{
    aName = TrimBlanks(aName);
    while (!aName.empty() && aName.front() == '#')
        aName.remove_prefix(1);
    while (!aName.empty() && aName.back() == '#')
        aName.remove_suffix(1);
    return std::string(TrimBlanks(aName));
}

std::string PresetCaption(const std::string& aName) { return "# " + aName + " #"; }

bool SameProfileName(std::string_view aA, std::string_view aB) { return IniNameKey(aA) == IniNameKey(aB); }

bool ProfileNameUsable(const std::string& aSection, const std::string& aName)
{
    if (aName.empty())
        return false;
    for (const char ch : aName) {
        // Plain char may be signed; without the cast, bytes from 0x80 up, as in UTF-8 letters,
        // would be negative and count as control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '[' || ch == ']' || ch == '=')
            return false;
    }
    return IniSectionNameFits(aSection + "." + aName);
}

std::vector<std::string> ListProfiles(const TCustomIniReader& aIni, const std::string& aSection)
{
    // The dot belongs to the prefix, so "Filter2.Warm" is no profile of "Filter". A section that
    // is only the prefix has no name and is skipped; "Filter.A.B" yields "A.B".
    const std::string prefix = std::string(TrimBlanks(aSection)) + ".";
    const std::string key = IniNameKey(prefix);
    std::vector<std::string> names;
    for (const std::string& s : aIni.ReadSections())
        if (s.size() > prefix.size() && IniNameKey(std::string_view(s).substr(0, prefix.size())) == key)
            names.push_back(s.substr(prefix.size()));
    return names;
}

// Returns the index SetPresetValue needs, or -1 for a name already taken. presets and presetNames
// grow together and must keep the same order.
int TFilterCfgProfiles::AddPreset(const std::string& aName)
{
    const std::string name = TrimProfileName(aName);
    if (IsPreset(name))
        return -1;
    presets.push_back({name, {}});
    presetNames.push_back(name);
    return int(presets.size()) - 1;
}

void TFilterCfgProfiles::SetPresetValue(int aIndex, const std::string& aKey, const std::string& aValue)
{
    if (aIndex < 0 || aIndex >= int(presets.size()))
        return;
    TPreset& p = presets[size_t(aIndex)];
    // Stored under the section name a profile of this name would have in the file, so OnLoad reads
    // presets and profiles alike.
    p.Values.SetValue(ProfileSection(Section, p.Name), aKey, aValue);
}

int TFilterCfgProfiles::PresetIndex(const std::string& aName) const
{
    const std::string name = TrimProfileName(aName);
    for (size_t i = 0; i < presets.size(); ++i)
        if (SameProfileName(presets[i].Name, name))
            return int(i);
    return -1;
}

std::vector<std::string> TFilterCfgProfiles::ProfileNames() const { return ListProfiles(TIniFile(FileName), Section); }

bool TFilterCfgProfiles::ProfileExists(const std::string& aName) const
{
    const std::string name = TrimProfileName(aName);
    // Without the test for an empty name the base section itself would be looked up.
    return !name.empty() && TIniFile(FileName).SectionExists(ProfileSection(Section, name));
}

std::string TFilterCfgProfiles::StoredPreset() const
{
    const int i = PresetIndex(TIniFile(FileName).ReadString(Section, PresetKey, ""));
    return i >= 0 ? presets[size_t(i)].Name : std::string();
}

void TFilterCfgProfiles::RunOnLoad(const TCustomIniReader& aIni, const std::string& aTarget)
{
    if (!OnLoad)
        return;
    // OnLoad may set off code that saves or clears the profile name; the flag makes those calls do
    // nothing. It is reset on an exception too, or later writes would be refused.
    loading = true;
    try {
        OnLoad(aIni, aTarget);
    } catch (...) {
        loading = false;
        throw;
    }
    loading = false;
}

void TFilterCfgProfiles::ReadProfile(const TCustomIniReader& aIni, const std::string& aName)
{
    std::string name = TrimProfileName(aName);
    if (name.empty()) {
        // A "User" key naming a profile that is gone reads as the section's own settings.
        name = TrimProfileName(aIni.ReadString(Section, UserKey, ""));
        if (!name.empty() && !aIni.SectionExists(ProfileSection(Section, name)))
            name.clear();
    }
    // Set before OnLoad runs. Only a name taken from the "User" key was checked for its section; a
    // name passed in goes on unchecked.
    userProfile = name;
    RunOnLoad(aIni, ProfileSection(Section, name));
}

void TFilterCfgProfiles::LoadProfile(const std::string& aName)
{
    // Presets come first, so one hides a file profile of the same name.
    const int preset = PresetIndex(aName);
    if (preset >= 0) {
        const TPreset& p = presets[size_t(preset)];
        ReadProfile(TIniContentsReader(p.Values, PresetIniName), p.Name);
    } else {
        ReadProfile(TIniFile(FileName), aName);
    }
}

void TFilterCfgProfiles::LoadChosenProfile(const std::string& aName, bool aOnlyListed)
{
    // The fallbacks run in order: the given name, dropped if aOnlyListed is set and it is neither
    // preset nor listed; then the stored preset; then, with the name still empty, ReadProfile's
    // "User" key and at last the base section.
    std::string name = TrimProfileName(aName);
    if (aOnlyListed && !IsPreset(name)) {
        const std::vector<std::string> names = ProfileNames();
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameProfileName(n, name); }))
            name.clear();
    }
    if (name.empty())
        if (const std::string stored = StoredPreset(); !stored.empty())
            name = stored;
    LoadProfile(name);
}

void TFilterCfgProfiles::LoadDefaults()
{
    if (!OnLoad)
        return;
    // With no keys to find, OnLoad's reads yield the default values it passes along.
    const TIniContents empty;
    RunOnLoad(TIniContentsReader(empty, DefaultsIniName), Section);
    userProfile.clear();
}

bool TFilterCfgProfiles::WriteProfile(const std::string& aName, const TAskOverwrite& aAskOverwrite,
                                      bool aKeepOnlyUserKey, bool aHandlePreset)
{
    if (loading)
        return false;
    std::string name = TrimProfileName(aName);
    // The name becomes part of a section line; one that would break the file is refused.
    if (!name.empty() && !IsPreset(name) && !ProfileNameUsable(Section, name))
        return false;
    TCacheIniFile ini(FileName);

    // A preset is remembered by its name only.
    if (aHandlePreset) {
        const int preset = PresetIndex(name);
        if (preset >= 0) {
            // Erasing the base section also removes its settings and "User" key, leaving the
            // preset name alone in it.
            ini.EraseSection(Section);
            ini.WriteString(Section, PresetKey, presets[size_t(preset)].Name);
            return ini.UpdateFile();
        }
        // A leftover key would make LoadChosenProfile prefer the old preset when it gets no name.
        ini.DeleteKey(Section, PresetKey);
    }

    std::string target = Section;
    if (!name.empty()) {
        target = ProfileSection(Section, name);
        if (aAskOverwrite && ini.SectionExists(target) && !aAskOverwrite(name))
            return false;
        userProfile = name;
    } else {
        // An unnamed save goes to the base section but keeps the profile's name: with userProfile
        // "Warm", [Filter] gets the settings and User=Warm. With aKeepOnlyUserKey it gets
        // User=Warm only.
        name = userProfile;
    }

    if (!IsPreset(name)) {
        bool erased = false;
        if (aKeepOnlyUserKey && !name.empty()) {
            // Must come before the "User" key is written, or that key would be erased as well.
            ini.EraseSection(Section);
            erased = true;
        }
        if (name.empty())
            ini.DeleteKey(Section, UserKey);
        else
            ini.WriteString(Section, UserKey, name);
        // [S] just erased keeps only the "User" key: the settings belong to the profile.
        if (!(erased && target == Section) && OnSave)
            OnSave(ini, target);
    }
    return ini.UpdateFile();
}

bool TFilterCfgProfiles::DeleteProfile(const std::string& aName)
{
    const std::string name = TrimProfileName(aName);
    // An empty name would erase the base section. A "User" key that still names the deleted
    // profile is left, and ReadProfile ignores it.
    if (name.empty())
        return false;
    TCacheIniFile ini(FileName);
    ini.EraseSection(ProfileSection(Section, name));
    return ini.UpdateFile();
}

void TFilterCfgProfiles::ClearUserProfile()
{
    if (!loading)
        userProfile.clear();
}
