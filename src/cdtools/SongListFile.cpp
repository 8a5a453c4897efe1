/*
 * Stores song lists in an ini file, one section per list with the songs under numbered keys, and
 * one reserved section for the name of the selected list. Every function opens the file anew, so
 * calls share no state but the file itself. List names are used as they are given;
 * SongListNameRefused is the separate test for a new name.
 */
#include "cdtools/SongListFile.h"

#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char SelectedListSection[] = "SelectedList";
constexpr char SelectedListName[] = "Name";

}   // namespace

std::string SongListKey(int aPosition)
{
    char key[8];
    // Three digits are the least, not the most: 7 gives "_007" and 1000 gives "_1000".
    std::snprintf(key, sizeof key, "_%03d", aPosition);
    return key;
}

bool SameSongListName(const std::string& aName1, const std::string& aName2)
{
    return IniNameKey(aName1) == IniNameKey(aName2);
}

std::vector<std::string> SongListNames(const std::string& aSongListFile)
{
    std::vector<std::string> names = TCacheIniFile(aSongListFile).ReadSections();
    // The reserved section is no list, so it is taken out by the same comparison that refuses its
    // name.
    std::erase_if(names, [](const std::string& aName) { return SameSongListName(aName, SelectedListSection); });
    return names;
}

std::vector<std::string> ReadSongList(const std::string& aSongListFile, const std::string& aList)
{
    const TIniFile ini(aSongListFile);
    std::vector<std::string> songs;
    // A gap does not end the list: with only _001 and _003 filled, two songs come back, and
    // writing them again numbers them _001 and _002.
    for (int n = 1; n <= MaxSongListEntries; ++n)
        if (std::string song = ini.ReadString(aList, SongListKey(n), ""); !song.empty())
            songs.push_back(std::move(song));
    return songs;
}

bool WriteSongList(const std::string& aSongListFile, const std::string& aList, const std::vector<std::string>& aSongs)
{
    TCacheIniFile ini(aSongListFile);
    // Without this, a list cut from five songs to three would keep _004 and _005, and ReadSongList
    // would return them.
    ini.EraseSection(aList);
    const size_t count = std::min(aSongs.size(), size_t(MaxSongListEntries));
    for (size_t i = 0; i < count; ++i)
        ini.WriteString(aList, SongListKey(int(i) + 1), aSongs[i]);
    return ini.UpdateFile();
}

bool EraseSongList(const std::string& aSongListFile, const std::string& aList)
{
    TCacheIniFile ini(aSongListFile);
    ini.EraseSection(aList);
    return ini.UpdateFile();
}

std::string ReadSelectedSongList(const std::string& aSongListFile)
{
    return TIniFile(aSongListFile).ReadString(SelectedListSection, SelectedListName, "");
}

bool WriteSelectedSongList(const std::string& aSongListFile, const std::string& aList)
{
    TCacheIniFile ini(aSongListFile);
    ini.WriteString(SelectedListSection, SelectedListName, aList);
    return ini.UpdateFile();
}

bool SongListNameRefused(const std::string& aName)
{
    return aName.empty() || SameSongListName(aName, SelectedListSection) ||
           std::any_of(aName.begin(), aName.end(), [](char c) {
               // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for
               // control characters: 0xC3 would be -61, below 0x20.
               const auto u = static_cast<unsigned char>(c);
               return c == '[' || c == ']' || c == '=' || u < 0x20 || u == 0x7F;
           });
}
