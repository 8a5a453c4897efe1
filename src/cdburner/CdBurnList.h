#pragma once
// The burn list (".kcd") as the track processor writes it: [CD] with the disc's Title and
// Artist, [Track01] to [Track99] each with File, Title and Artist.
#include <string>
#include <vector>

struct TCdBurnTrack {
    std::string File, Title, Artist;
};

struct TCdBurnList {
    std::string Title, Artist;
    std::vector<TCdBurnTrack> Tracks;   // in the order of their numbers
};

// Reads the list; a section without a file is left out. False, with the reason, when the file
// cannot be read, is larger than any list (16 MB) or names no track.
bool ReadCdBurnList(const std::string& aFileName, TCdBurnList& aList, std::string& aWhy);
// The same on the text of a list.
bool ParseCdBurnList(const std::string& aText, TCdBurnList& aList, std::string& aWhy);
