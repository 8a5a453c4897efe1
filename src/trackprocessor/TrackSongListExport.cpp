/*
 * Adds files to one list of a song-list ini file or replaces that list. The export first works out
 * which entries to write, asking about duplicates on the way, then changes the ini object in
 * memory, and saves once at the end through UpdateFile.
 */
#include "trackprocessor/TrackSongListExport.h"

#include "audiofiles/MP3ID3Text.h"
#include "foundation/CacheIniFile.h"

#include <algorithm>

std::string CleanSongListName(const std::string& aName)
{
    std::string name = id3text::Trim(aName);
    // Square brackets delimit a section header in an ini file, and the list's name is used as one.
    std::erase_if(name, [](char c) { return c == '[' || c == ']'; });
    return name;
}

TTaskResult ExportSongList(const std::string& aSongListFile, const TSongListExport& aExport,
                           const std::vector<std::string>& aFiles, const TSongListDuplicateEvent& aOnDuplicate,
                           int& aLeftOut)
{
    aLeftOut = 0;
    TCacheIniFile ini(aSongListFile);
    // NewList overrides Replace: entries already under that name are then kept and added to.
    const bool replace = aExport.Replace && !aExport.NewList;
    int highest = 0;
    std::vector<std::string> present;
    if (!replace) {
        // Runs through all positions instead of stopping at the first gap, so new entries follow
        // the highest key in use and gaps stay unfilled.
        for (int n = 1; n <= MaxSongListEntries; ++n)
            if (ini.ValueExists(aExport.List, SongListKey(n)))
                highest = n;
        for (int n = 1; n <= highest; ++n)
            present.push_back(ini.ReadString(aExport.List, SongListKey(n), ""));
    }
    // Every answer is known before the file is touched: Cancel must leave it as it was.
    std::vector<const std::string*> written;
    for (const std::string& file : aFiles) {
        // When replacing, present is empty and nothing is asked. Without a handler, duplicates are
        // simply added.
        if (std::find(present.begin(), present.end(), file) != present.end() && aOnDuplicate) {
            const int answer = aOnDuplicate(file);
            if (answer == SongListAnswerCancel)
                return TTaskResult::Cancelled();
            if (answer == SongListAnswerNo)
                continue;
        }
        written.push_back(&file);
    }
    // With 998 as the highest key there is room for one: of three files the first becomes 999 and
    // LeftOut is 2.
    const size_t room = size_t(MaxSongListEntries - highest);
    if (written.size() > room) {
        aLeftOut = int(written.size() - room);
        written.resize(room);
    }
    // Replacing with no files still goes on, and leaves the list empty.
    if (written.empty() && !replace)
        return TTaskResult::Done();
    if (replace)
        ini.EraseSection(aExport.List);
    for (const std::string* file : written)
        ini.WriteString(aExport.List, SongListKey(++highest), *file);
    if (!ini.UpdateFile())
        return TTaskResult::Failed(ini.WriteError());
    return TTaskResult::Done();
}
