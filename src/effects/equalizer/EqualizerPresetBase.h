#pragma once
// What the two equalizers' presets have in common: the built-in presets, known by their names in
// the current language, which can be neither saved over nor deleted, and the user's own in
// [<Section>.<name>] of the settings file. Names are compared trimmed of blanks and "#" marks,
// letter case aside. Each equalizer adds how its settings are read and written.
#include <string>
#include <string_view>
#include <vector>

class TEqualizerPresetBase {
public:
    TEqualizerPresetBase(std::string aFileName, std::string aSection, std::vector<std::string> aBuiltInNames);

    const std::string& FileName() const noexcept { return fileName; }
    const std::string& SectionName() const noexcept { return section; }
    // The shown names of the built-in presets, in their order.
    const std::vector<std::string>& BuiltInNames() const noexcept { return builtInNames; }
    // -1 for none.
    int BuiltInIndex(std::string_view aName) const { return NameIndex(builtInNames, aName); }
    // The place of Name among Names, compared as preset names are; -1 for none.
    static int NameIndex(const std::vector<std::string>& aNames, std::string_view aName);
    bool IsBuiltIn(std::string_view aName) const { return BuiltInIndex(aName) >= 0; }
    // The user presets in the order of their sections.
    std::vector<std::string> UserNames() const;
    bool UserPresetExists(std::string_view aName) const;
    bool Exists(std::string_view aName) const { return IsBuiltIn(aName) || UserPresetExists(aName); }
    // What a preset list shows: the user presets, then the built-ins as "# name #".
    std::vector<std::string> ListedNames() const;
    // The section of the user preset Name.
    std::string UserSection(std::string_view aName) const;

    enum class TNameCheck { Usable, BuiltInName, UnusableName };
    // Whether Name can be saved as a user preset: not a built-in's name, and a name that can be
    // the tail of a section name.
    TNameCheck CheckSaveName(std::string_view aName) const;
    // Erases [<Section>.<name>]; false for none, a built-in or when the file could not be written.
    bool Delete(std::string_view aName) const;

private:
    std::string fileName;
    std::string section;
    std::vector<std::string> builtInNames;
};
