#include "FuzzInput.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <algorithm>

namespace {

constexpr char FilterSection[] = "Filter";

}   // namespace

// Reads the input as a filter window's settings file with its user profiles: the settings in use
// come from the section or from a profile the file holds, and every profile the file lists that
// can be saved again reads back what was saved, without touching another.
TFuzzResult FuzzFilterProfiles(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "filters.ini");
    TFilterCfgProfiles profiles;
    profiles.FileName = file;
    profiles.Section = FilterSection;
    profiles.AddPreset("Built in");
    std::string loadedSection, loadedValue;
    profiles.OnLoad = [&](const TCustomIniReader& aIni, const std::string& aSection) {
        loadedSection = aSection;
        loadedValue = aIni.ReadString(aSection, "Value", "");
    };
    std::string saving;
    profiles.OnSave = [&](TCustomIniFile& aIni, const std::string& aSection) {
        aIni.WriteString(aSection, "Value", saving);
    };

    profiles.ReadProfile(TIniFile(file), "");
    if (loadedSection != FilterSection && !TIniFile(file).SectionExists(loadedSection))
        return FuzzBroken("the settings in use come from a missing section: " + loadedSection);
    const std::vector<std::string> names = profiles.ProfileNames();
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        const std::string name = TrimProfileName(names[i]);
        if (name.empty() || profiles.IsPreset(name))
            continue;
        saving = "saved " + std::to_string(i);
        const std::vector<std::string> others = profiles.ProfileNames();
        const auto overwrite = [](const std::string&) { return true; };
        if (!profiles.WriteProfile(name, overwrite, false, false))
            continue;
        profiles.LoadProfile(name);
        if (profiles.UserProfile() != name || loadedValue != saving)
            return FuzzBroken("profile " + name + " reads back \"" + loadedValue + "\" after saving \"" + saving +
                              "\"");
        const std::vector<std::string> after = profiles.ProfileNames();
        for (const std::string& other : others)
            if (std::find(after.begin(), after.end(), other) == after.end())
                return FuzzBroken("saving profile " + name + " lost profile " + other);
    }
    return FuzzAccepted(std::to_string(names.size()) + " profiles");
}
