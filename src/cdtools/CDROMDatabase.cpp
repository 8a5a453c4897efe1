/*
 * Keeps disc texts in an ini file, one section per disc, where the section name read as a
 * hexadecimal number is the disc id. Different names can give the same id, so reading takes the
 * first in file order, while writing and erasing gather every such section. Lookups by id go
 * through an index that is rebuilt when the ini's generation differs from the one it was made for.
 * Changes go to the cached ini first, and the result of UpdateFile tells the caller how the write
 * ended.
 */
#include "cdtools/CDROMDatabase.h"

#include "cdtools/CddbHttpInfo.h"
#include "foundation/ArvCfg.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_set>

namespace {

std::string TrackTitleEntry(int aTrack) { return "TTITLE" + std::to_string(aTrack); }

}   // namespace

int TCDROMDBEntry::TitleCount() const
{
    // Searches from the top, so gaps below the last title count: titles at index 0 and 4 alone
    // give 5.
    for (int n = MaxTracks; n > 0; --n)
        if (!TrackTitles[size_t(n - 1)].empty())
            return n;
    return 0;
}

std::optional<uint32_t> CDROMDBSectionId(std::string_view aSection)
{
    // "Config" and every other name that is no hexadecimal number is no entry.
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (aSection.empty() || !std::all_of(aSection.begin(), aSection.end(), hexDigit))
        return std::nullopt;
    uint32_t id = 0;
    // Each digit shifts four bits in, so a longer name keeps its last eight digits: "1940A070B"
    // gives 940A070B. Setting bit 0x20 turns A-F into a-f, so 'B' gives 11.
    for (const char c : aSection)
        id = (id << 4) | uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    return id;
}

TCDROMDatabase::TCDROMDatabase(const std::string& aFileName) : ini(aFileName) {}

std::string TCDROMDatabase::DefaultFileName() { return GetConfigFolder() + "cddb.ini"; }

std::vector<TCDROMDBSection> TCDROMDatabase::Entries() const
{
    std::vector<TCDROMDBSection> entries;
    std::set<uint32_t> listed;
    for (const std::string& section : ini.ReadSections()) {
        const std::optional<uint32_t> id = CDROMDBSectionId(section);
        // The insert fails for an id already seen: of "0A" and "a", both id 10, only the earlier
        // one is listed.
        if (id && listed.insert(*id).second)
            entries.push_back({*id, section, ini.ReadString(section, "DTITLE", "")});
    }
    return entries;
}

std::vector<std::string> TCDROMDatabase::SectionsOf(uint32_t aId) const
{
    std::vector<std::string> sections;
    for (const std::string& section : ini.ReadSections())
        if (CDROMDBSectionId(section) == aId)
            sections.push_back(section);
    return sections;
}

const std::unordered_map<uint32_t, std::string>& TCDROMDatabase::FirstSections() const
{
    const TIniContents& contents = ini.Contents();
    // The generation is empty until the first call, which differs from every number, so that call
    // builds the index.
    if (indexedGeneration != ini.Generation()) {
        firstSections.clear();
        for (const TIniSection& section : contents.Sections())
            if (const std::optional<uint32_t> id = CDROMDBSectionId(section.Name))
                firstSections.try_emplace(*id, section.Name);
        indexedGeneration = ini.Generation();
    }
    return firstSections;
}

std::optional<TCDROMDBEntry> TCDROMDatabase::Entry(uint32_t aId) const
{
    const auto found = FirstSections().find(aId);
    if (found == FirstSections().end())
        return std::nullopt;
    const std::string& section = found->second;
    TCDROMDBEntry entry;
    entry.DTitle = ini.ReadString(section, "DTITLE", "");
    // A missing key reads as "", which is also how an entry marks a track without a title.
    for (int n = 0; n < TCDROMDBEntry::MaxTracks; ++n)
        entry.TrackTitles[size_t(n)] = ini.ReadString(section, TrackTitleEntry(n), "");
    entry.Extd = ini.ReadString(section, "EXTD", "");
    entry.Genre = ini.ReadString(section, "GENRE", "");
    return entry;
}

bool TCDROMDatabase::WriteEntry(uint32_t aId, const TCDROMDBEntry& aEntry)
{
    const std::string section = CddbDiscIdText(aId);
    // Other spellings of the id must go too: one left earlier in the file would be the section
    // that Entry finds.
    std::vector<std::string> erased = SectionsOf(aId);
    erased.push_back(section);
    // Empty titles are not written below, so old keys have to be erased first. A disc going from
    // 12 titles to 10 would otherwise keep TTITLE10 and TTITLE11.
    ini.EraseSections(erased);
    ini.WriteString(section, "DISCID", section);
    ini.WriteString(section, "DTITLE", aEntry.DTitle);
    for (int n = 0; n < TCDROMDBEntry::MaxTracks; ++n)
        if (!aEntry.TrackTitles[size_t(n)].empty())
            ini.WriteString(section, TrackTitleEntry(n), aEntry.TrackTitles[size_t(n)]);
    ini.WriteString(section, "EXTD", aEntry.Extd);
    ini.WriteString(section, "GENRE", aEntry.Genre);
    return ini.UpdateFile();
}

bool TCDROMDatabase::EraseEntries(std::span<const uint32_t> aIds)
{
    const std::unordered_set<uint32_t> ids(aIds.begin(), aIds.end());
    std::vector<std::string> erased;
    for (const std::string& section : ini.ReadSections())
        if (const std::optional<uint32_t> id = CDROMDBSectionId(section); id && ids.contains(*id))
            erased.push_back(section);
    ini.EraseSections(erased);
    return ini.UpdateFile();
}
