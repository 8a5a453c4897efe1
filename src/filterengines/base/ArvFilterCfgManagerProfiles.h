#pragma once
// The plain half of TFilterCfgManager: the settings of one filter window in the settings file,
// as the section's own settings, named user profiles and built-in presets held in memory. It
// never knows a filter's keys: two events move the settings between the file and the window.
//
// For a window whose section is S: [S] holds the settings themselves, or only "User" = P (user
// profile P in use, its settings in [S.P]), or only "Preset" = N (built-in preset N in use).
#include "platform/IniContentsReader.h"
#include "platform/IniFile.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TFilterCfgProfiles {
public:
    using TLoadEvent = std::function<void(const TCustomIniReader& aIni, const std::string& aSection)>;
    using TSaveEvent = std::function<void(TCustomIniFile& aIni, const std::string& aSection)>;
    // Asked before an existing profile is overwritten; true: overwrite.
    using TAskOverwrite = std::function<bool(const std::string& aName)>;

    std::string FileName;   // the settings file
    std::string Section;    // S
    TLoadEvent OnLoad;
    TSaveEvent OnSave;

    // The profile or preset in use; empty for the section's own settings.
    const std::string& UserProfile() const { return userProfile; }
    void SetUserProfile(const std::string& aName) { userProfile = aName; }
    // True only while OnLoad runs.
    bool Loading() const { return loading; }

    // Index of a new preset, -1 when one of that name exists.
    int AddPreset(const std::string& aName);
    // Ignored for an invalid index.
    void SetPresetValue(int aIndex, const std::string& aKey, const std::string& aValue);
    int PresetIndex(const std::string& aName) const;   // -1: no preset
    bool IsPreset(const std::string& aName) const { return PresetIndex(aName) >= 0; }
    const std::vector<std::string>& PresetNames() const { return presetNames; }

    // The user profiles of S in the settings file.
    std::vector<std::string> ProfileNames() const;
    bool ProfileExists(const std::string& aName) const;
    // The preset that [S] "Preset" names, empty when it names no registered preset.
    std::string StoredPreset() const;

    // Reads Name (empty: whatever [S] says is in use) from Ini through OnLoad.
    void ReadProfile(const TCustomIniReader& aIni, const std::string& aName);
    // Reads Name from the preset's memory when it is a preset, else from the settings file.
    void LoadProfile(const std::string& aName);
    // The load of a window that offers its profiles to choose from: when OnlyListed holds, a name
    // that is neither a user profile nor a preset reads the section's own settings; no name reads
    // the preset stored as in use, if any, so that a caller's profile is never replaced by it.
    void LoadChosenProfile(const std::string& aName, bool aOnlyListed);
    // OnLoad with an empty ini, so every key takes its default; no profile is in use then.
    void LoadDefaults();
    // False when nothing was written: while loading, for a name that cannot be a section
    // name, or when the overwrite was refused.
    bool WriteProfile(const std::string& aName, const TAskOverwrite& aAskOverwrite, bool aKeepOnlyUserKey,
                      bool aHandlePreset);
    // Erases [S.Name]; false when the file could not be written.
    bool DeleteProfile(const std::string& aName);
    // Forgets the profile in use, unless loading.
    void ClearUserProfile();

private:
    struct TPreset {
        std::string Name;
        TIniContents Values;   // section [S.N]
    };
    void RunOnLoad(const TCustomIniReader& aIni, const std::string& aTarget);

    std::string userProfile;
    bool loading = false;
    std::vector<std::string> presetNames;
    std::vector<TPreset> presets;
};

// Blanks and "#" marks removed at both ends: presets are shown as "# name #".
std::string TrimProfileName(std::string_view aName);
// The combo box form of a preset.
std::string PresetCaption(const std::string& aName);
// Whether a profile name can be the tail of the section name "S.Name": not empty, and no
// bracket, "=" or control character that would break or inject a section or a key.
bool ProfileNameUsable(const std::string& aSection, const std::string& aName);
// The part after "S." of every section whose name begins with S and a dot, letter case aside.
std::vector<std::string> ListProfiles(const TCustomIniReader& aIni, const std::string& aSection);
// Whether two profile or section names are the same, letter case aside.
bool SameProfileName(std::string_view aA, std::string_view aB);
