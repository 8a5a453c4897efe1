#pragma once
// The track processor's export into the player's song lists without a window: the file holds one
// ini section per list with the keys _001 .. _999, each a full file path. Tracks are added at the
// end of a list or replace it; a file the list holds already goes in again only when the
// duplicate question says so.
#include "cdtools/SongListFile.h"
#include "platform/TaskProgress.h"

#include <functional>
#include <string>
#include <vector>

// A new list's name as typed: trimmed, without "[" and "]".
std::string CleanSongListName(const std::string& aName);

struct TSongListExport {
    std::string List;
    bool NewList = false;
    bool Replace = false;   // else the files are added
};

// The duplicate question's message-box answers: write it again, leave it out, stop.
inline constexpr int SongListAnswerYes = 6;
inline constexpr int SongListAnswerNo = 7;
inline constexpr int SongListAnswerCancel = 2;
// Asked for a file the list holds already; one of the answers above.
using TSongListDuplicateEvent = std::function<int(const std::string& aFile)>;

// Writes Files into the list. Cancelled (the file untouched) when a duplicate question was
// answered with Cancel, Failed with the reason when it could not be written (the file then stays
// as it was). LeftOut counts the files that found no position up to 999; when none found one,
// nothing is written.
TTaskResult ExportSongList(const std::string& aSongListFile, const TSongListExport& aExport,
                           const std::vector<std::string>& aFiles, const TSongListDuplicateEvent& aOnDuplicate,
                           int& aLeftOut);
