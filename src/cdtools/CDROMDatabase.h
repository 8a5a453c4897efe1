#pragma once
// The local CD database "cddb.ini" in the configuration folder: one section per disc, named by
// its CDDB disc id, beside the import wizard's [Config]. Entries are written whole: the section
// is erased and its keys written in a fixed order, and the file is replaced in one step.
#include "foundation/CacheIniFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of one disc.
struct TCDROMDBEntry {
    static constexpr int MaxTracks = 100;

    std::string DTitle;                               // artist, " / " and title, by convention
    std::array<std::string, MaxTracks> TrackTitles;   // "" where there is none
    std::string Extd;    // may hold a year after "YEAR" or "JAHR" and a genre number after "ID3G"
    std::string Genre;   // the CDDB category it was read from, or the user's text

    // The highest track number n + 1 that has a title; 0 when none has.
    int TitleCount() const;
};

// A section that is an entry: its disc id, its name and its disc title.
struct TCDROMDBSection {
    uint32_t Id = 0;
    std::string Name;
    std::string DTitle;
};

// The disc id of a section name that is a hexadecimal number: its low 32 bits. None for any
// other name, such as the wizard's "Config".
std::optional<uint32_t> CDROMDBSectionId(std::string_view aSection);

class TCDROMDatabase {
public:
    explicit TCDROMDatabase(const std::string& aFileName = DefaultFileName());

    // "cddb.ini" in the configuration folder.
    static std::string DefaultFileName();

    // The file, for the import wizard's own section.
    TCacheIniFile& Ini() { return ini; }
    const std::string& FileName() const { return ini.FileName(); }

    // The entries in file order; of several sections with one id, the first.
    std::vector<TCDROMDBSection> Entries() const;
    // The entry of a disc; none when the file has no section for it.
    std::optional<TCDROMDBEntry> Entry(uint32_t aId) const;
    // Replaces the entry of a disc (titles that are empty are left out). False when the file
    // could not be written; the change then stays pending for the next write.
    bool WriteEntry(uint32_t aId, const TCDROMDBEntry& aEntry);
    // Removes the entries of these discs; false when the file could not be written.
    bool EraseEntries(std::span<const uint32_t> aIds);

private:
    // Every section of the file that holds the entry of that disc.
    std::vector<std::string> SectionsOf(uint32_t aId) const;
    // The first section of each disc, made anew only when the file has changed.
    const std::unordered_map<uint32_t, std::string>& FirstSections() const;

    TCacheIniFile ini;
    mutable std::unordered_map<uint32_t, std::string> firstSections;
    mutable std::optional<unsigned long long> indexedGeneration;
};
