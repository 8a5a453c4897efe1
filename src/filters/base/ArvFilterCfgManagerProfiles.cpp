/*
 * Keeps the settings profiles of one section in an ini file, and presets in memory in the same
 * form. Section [S] holds either settings of its own or the name of the profile or preset in use,
 * and [S.Name] holds the settings of a user profile. A load picks a reader and a section and hands
 * both to OnLoad; a save hands the ini and a target section to OnSave, so the callbacks need not
 * know where the values live. userProfile links the two: a load sets it, and a save without a name
 * falls back on it.
 */
#include "filters/base/ArvFilterCfgManagerProfiles.h"

#include "foundation/CacheIniFile.h"

#include <algorithm>

namespace {

constexpr const char* UserKey = "User";
constexpr const char* PresetKey = "Preset";
// Names of the in-memory inis; neither is ever written to disk.
constexpr const char* DefaultsIniName = "_default_._dummy_";
constexpr const char* PresetIniName = "_dummy_._!_";

// The result is a view into the caller's text, so it must not outlive that text. Only spaces and
// tabs count as blanks.
std::string_view TrimBlanks(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string ProfileSection(const std::string& section, const std::string& name)
{
    return name.empty() ? section : section + "." + name;
}

}   // namespace

std::string TrimProfileName(std::string_view Name)
{
    // Blanks go first, then the number signs, then the blanks between sign and name: "# Voice #"
    // becomes "Voice" and "##" becomes empty. Signs inside a name stay, but a name ending in one
    // loses it.
    Name = TrimBlanks(Name);
    while (!Name.empty() && Name.front() == '#')
        Name.remove_prefix(1);
    while (!Name.empty() && Name.back() == '#')
        Name.remove_suffix(1);
    return std::string(TrimBlanks(Name));
}

std::string PresetCaption(const std::string& Name) { return "# " + Name + " #"; }

bool SameProfileName(std::string_view A, std::string_view B) { return IniNameKey(A) == IniNameKey(B); }

bool ProfileNameUsable(const std::string& Section, const std::string& Name)
{
    if (Name.empty())
        return false;
    for (const char ch : Name) {
        // The cast matters for bytes from 0x80 up, as in UTF-8 text: where char is signed they are
        // negative, and would count as control characters below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '[' || ch == ']' || ch == '=')
            return false;
    }
    return IniSectionNameFits(Section + "." + Name);
}

std::vector<std::string> ListProfiles(const TCustomIniReader& Ini, const std::string& Section)
{
    // The dot belongs to the prefix. For "Band" the section "Band.Bass" yields "Bass", while
    // "Band" itself and "Bandpass.X" do not match. The names keep the spelling they have in the
    // file.
    const std::string prefix = std::string(TrimBlanks(Section)) + ".";
    const std::string key = IniNameKey(prefix);
    std::vector<std::string> names;
    for (const std::string& s : Ini.ReadSections())
        if (s.size() > prefix.size() && IniNameKey(std::string_view(s).substr(0, prefix.size())) == key)
            names.push_back(s.substr(prefix.size()));
    return names;
}

// Only the address of the contents is kept, so they must outlive the reader. LoadProfile passes
// those of a stored preset, LoadDefaults a local that lives until OnLoad has returned.
TIniContentsReader::TIniContentsReader(const TIniContents& Contents, std::string FileName)
    : TCustomIniReader(std::move(FileName)), contents(&Contents)
{
}

std::string TIniContentsReader::ReadString(const std::string& section, const std::string& ident,
                                           const std::string& defaultValue) const
{
    const std::string* v = contents->FindValue(section, ident);
    return v ? *v : defaultValue;
}

std::vector<std::string> TIniContentsReader::ReadSection(const std::string& section) const
{
    std::vector<std::string> idents;
    if (const TIniSection* s = contents->FindSection(section))
        for (const TIniValue& v : s->Values)
            idents.push_back(v.Name);
    return idents;
}

std::vector<std::string> TIniContentsReader::ReadSections() const
{
    std::vector<std::string> names;
    for (const TIniSection& s : contents->Sections())
        names.push_back(s.Name);
    return names;
}

std::vector<std::string> TIniContentsReader::ReadSectionValues(const std::string& section) const
{
    std::vector<std::string> lines;
    if (const TIniSection* s = contents->FindSection(section))
        for (const TIniValue& v : s->Values)
            lines.push_back(v.Name + "=" + v.Value);
    return lines;
}

int TFilterCfgProfiles::AddPreset(const std::string& Name)
{
    const std::string name = TrimProfileName(Name);
    // A name already taken is refused, because PresetIndex would find just the first of two.
    if (IsPreset(name))
        return -1;
    // Both lists grow together, so an index from PresetIndex also fits the preset names.
    presets.push_back({name, {}});
    presetNames.push_back(name);
    return int(presets.size()) - 1;
}

void TFilterCfgProfiles::SetPresetValue(int Index, const std::string& Key, const std::string& Value)
{
    if (Index < 0 || Index >= int(presets.size()))
        return;
    TPreset& p = presets[size_t(Index)];
    // The value is filed under the Section set at this moment. LoadProfile looks it up under the
    // Section set then, so the two must agree or the defaults are read.
    p.Values.SetValue(ProfileSection(Section, p.Name), Key, Value);
}

int TFilterCfgProfiles::PresetIndex(const std::string& Name) const
{
    const std::string name = TrimProfileName(Name);
    for (size_t i = 0; i < presets.size(); ++i)
        if (SameProfileName(presets[i].Name, name))
            return int(i);
    return -1;
}

std::vector<std::string> TFilterCfgProfiles::ProfileNames() const { return ListProfiles(TIniFile(FileName), Section); }

bool TFilterCfgProfiles::ProfileExists(const std::string& Name) const
{
    const std::string name = TrimProfileName(Name);
    return !name.empty() && TIniFile(FileName).SectionExists(ProfileSection(Section, name));
}

std::string TFilterCfgProfiles::StoredPreset() const
{
    // The stored name counts only while a preset of that name is registered; otherwise the result
    // is empty.
    const int i = PresetIndex(TIniFile(FileName).ReadString(Section, PresetKey, ""));
    return i >= 0 ? presets[size_t(i)].Name : std::string();
}

// The flag is also cleared when OnLoad throws. Left set, it would make WriteProfile refuse each
// later save.
void TFilterCfgProfiles::RunOnLoad(const TCustomIniReader& Ini, const std::string& Target)
{
    if (!OnLoad)
        return;
    loading = true;
    try {
        OnLoad(Ini, Target);
    } catch (...) {
        loading = false;
        throw;
    }
    loading = false;
}

void TFilterCfgProfiles::ReadProfile(const TCustomIniReader& Ini, const std::string& Name)
{
    std::string name = TrimProfileName(Name);
    if (name.empty()) {
        // A "User" key naming a profile that is gone reads as the section's own settings.
        name = TrimProfileName(Ini.ReadString(Section, UserKey, ""));
        if (!name.empty() && !Ini.SectionExists(ProfileSection(Section, name)))
            name.clear();
    }
    // Set before OnLoad runs, so the callback already sees the new name. A name passed in
    // explicitly is not checked: if its section is missing, the reads give their default values.
    userProfile = name;
    RunOnLoad(Ini, ProfileSection(Section, name));
}

void TFilterCfgProfiles::LoadProfile(const std::string& Name)
{
    // Presets are looked up first, so a preset hides a user profile of the same name.
    const int preset = PresetIndex(Name);
    if (preset >= 0) {
        const TPreset& p = presets[size_t(preset)];
        ReadProfile(TIniContentsReader(p.Values, PresetIniName), p.Name);
    } else {
        ReadProfile(TIniFile(FileName), Name);
    }
}

void TFilterCfgProfiles::LoadDefaults()
{
    if (!OnLoad)
        return;
    // With empty contents each ReadString returns the default passed to it, so OnLoad itself
    // supplies the values. The profile name is cleared only after it has returned.
    const TIniContents empty;
    RunOnLoad(TIniContentsReader(empty, DefaultsIniName), Section);
    userProfile.clear();
}

// False means that a load is running, the name is unusable, the user declined or the file update
// failed. An empty AskOverwrite overwrites without asking.
bool TFilterCfgProfiles::WriteProfile(const std::string& Name, const TAskOverwrite& AskOverwrite, bool KeepOnlyUserKey,
                                      bool HandlePreset)
{
    if (loading)
        return false;
    std::string name = TrimProfileName(Name);
    // The name becomes part of a section line; one that would break the file is refused.
    if (!name.empty() && !IsPreset(name) && !ProfileNameUsable(Section, name))
        return false;
    TCacheIniFile ini(FileName);

    // A preset is remembered by its name only.
    if (HandlePreset) {
        const int preset = PresetIndex(name);
        if (preset >= 0) {
            // Erasing [S] also removes a "User" key, so the section never names a profile and a
            // preset together after this.
            ini.EraseSection(Section);
            ini.WriteString(Section, PresetKey, presets[size_t(preset)].Name);
            return ini.UpdateFile();
        }
        // Any other save ends the use of a preset; a key left behind would still be found by
        // StoredPreset.
        ini.DeleteKey(Section, PresetKey);
    }

    std::string target = Section;
    if (!name.empty()) {
        target = ProfileSection(Section, name);
        if (AskOverwrite && ini.SectionExists(target) && !AskOverwrite(name))
            return false;
        userProfile = name;
    } else {
        // From here on the target and the name can differ: without a name the settings aim at [S],
        // while the "User" key still follows the profile in use.
        name = userProfile;
    }

    if (!IsPreset(name)) {
        bool erased = false;
        // Saving "Bass" under "Band" leaves [Band] with User=Bass and puts the settings into
        // [Band.Bass]. A following call without a name finds "Bass" in userProfile, erases [Band]
        // again and writes just the "User" key.
        if (KeepOnlyUserKey && !name.empty()) {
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

bool TFilterCfgProfiles::DeleteProfile(const std::string& Name)
{
    const std::string name = TrimProfileName(Name);
    // For an empty name ProfileSection gives [S] itself, and the erase would take the section's
    // own settings. A "User" key still naming the deleted profile is left, and ReadProfile treats
    // it as absent.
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
