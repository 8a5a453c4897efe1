#pragma once
// A filter template of the batch wizard: the filters, in running order, that the track processor
// applies to every track of one source file, each with the user profile it loads first. Kept as
// one ini section (named templates in the settings, a file's own template in the batch session).
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

class TTrackProcessorBatchTemplate {
public:
    // The most entries a section may claim: a larger "NumFilter" counts as this many.
    static constexpr int MaxFilters = 9999;
    // The one entry, in any letter case, of a template that keeps each track's default chain.
    static constexpr const char* DefaultEntry = "(default)";

    void Clear();
    // Entry i of one list belongs to entry i of the other.
    const std::vector<std::string>& FilterNames() const { return filterNames; }
    const std::vector<std::string>& UserProfiles() const { return userProfiles; }
    void AddFilter(const std::string& aName, const std::string& aProfile);
    int Count() const { return int(filterNames.size()); }
    // Exactly one entry, named DefaultEntry: no template at all, the tracks keep their default
    // filters (an empty template runs no filter).
    bool KeepsDefaultChain() const;

    // Replaces the contents by those of Section; entries without a filter name are left out.
    void ReadTemplate(const TCustomIniReader& aIni, const std::string& aSection);
    // Writes the contents into Section, deleting the keys of entries a longer template left
    // there; other keys of the section stay.
    void WriteTemplate(TCustomIniFile& aIni, const std::string& aSection) const;

private:
    std::vector<std::string> filterNames;
    std::vector<std::string> userProfiles;
};
