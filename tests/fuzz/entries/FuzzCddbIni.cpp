/*
 * Takes a snapshot of the sections that are no entries, reads all entries through the database,
 * writes each one back unchanged and then compares the file with what was read before. The
 * snapshot has to come before the first write, since the database rewrites the same file. Both
 * comparisons use newly constructed readers, one for the entries and one for the other sections.
 */
#include "FuzzInput.h"

#include "cdtools/CDROMDatabase.h"
#include "cdtools/CddbHttpInfo.h"

#include <map>

// Reads the input as the local CD database "cddb.ini": every entry listed is a hexadecimal
// section and can be read; rewriting every entry keeps its texts, and the sections that are no
// entries (the import wizard's [Config] among them) keep every value.
TFuzzResult FuzzCddbIni(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "cddb.ini");
    std::map<uint32_t, TCDROMDBEntry> entries;
    std::vector<std::pair<std::string, std::vector<std::string>>> others;
    {
        const TIniFile before(file);
        for (const TIniSection& section : before.Contents().Sections()) {
            if (CDROMDBSectionId(section.Name))
                continue;
            // The values are fetched by name through ReadString, as in the comparison at the end,
            // so both sides go through the same lookup.
            std::vector<std::string> values;
            for (const TIniValue& v : section.Values)
                values.push_back(v.Name + "=" + before.ReadString(section.Name, v.Name, ""));
            others.emplace_back(section.Name, values);
        }
    }
    TCDROMDatabase database(file);
    for (const TCDROMDBSection& s : database.Entries()) {
        if (CDROMDBSectionId(s.Name) != s.Id)
            return FuzzBroken("section " + s.Name + " is listed under another id");
        // The map holds one entry per id, so a second one would be dropped by emplace and its loss
        // would go unnoticed.
        if (entries.contains(s.Id))
            return FuzzBroken("two entries with the id of " + s.Name);
        const std::optional<TCDROMDBEntry> entry = database.Entry(s.Id);
        if (!entry || entry->DTitle != s.DTitle)
            return FuzzBroken("the entry of " + s.Name + " cannot be read as listed");
        entries.emplace(s.Id, *entry);
    }
    // Writing starts only after all entries have been read, so no read above sees a partly
    // rewritten file.
    for (const auto& [id, entry] : entries)
        if (!database.WriteEntry(id, entry))
            return FuzzBroken("the database cannot be rewritten");
    const TCDROMDatabase after(file);
    // The count catches entries that were added; the loop below only looks up the ids known
    // before.
    if (after.Entries().size() != entries.size())
        return FuzzBroken("rewriting changed the number of entries");
    for (const auto& [id, entry] : entries) {
        const std::optional<TCDROMDBEntry> again = after.Entry(id);
        if (!again || again->DTitle != entry.DTitle || again->TrackTitles != entry.TrackTitles ||
            again->Extd != entry.Extd || again->Genre != entry.Genre)
            return FuzzBroken("entry " + CddbDiscIdText(id) + " reads differently after a rewrite");
    }
    const TIniFile reread(file);
    for (const auto& [section, values] : others)
        for (const std::string& line : values) {
            // The name ends at the first equals sign, so a value may hold more of them: "a=b=c"
            // gives the name "a".
            const std::string ident = line.substr(0, line.find('='));
            // The unusual default tells a lost value from an empty one: a line "Path=" would still
            // match if the default were empty.
            if (ident + "=" + reread.ReadString(section, ident, "\x01missing") != line)
                return FuzzBroken("[" + section + "] " + ident + " changed with the entries");
        }
    return FuzzAccepted(std::to_string(entries.size()) + " entries, " + std::to_string(others.size()) +
                        " other sections");
}
