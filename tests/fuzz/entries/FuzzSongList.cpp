#include "FuzzInput.h"

#include "cdtools/SongListFile.h"

#include <algorithm>

// Reads the input as the song-list file: every list offered is no "SelectedList", its songs are
// no empty paths and at most 999, and writing a list back reads back the same songs under
// positions without gaps, leaving the other lists as they were.
TFuzzResult FuzzSongList(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "songs.lst");
    const std::vector<std::string> names = SongListNames(file);
    std::vector<std::vector<std::string>> lists;
    for (const std::string& name : names) {
        if (SameSongListName(name, "SelectedList"))
            return FuzzBroken("SelectedList is offered as a list");
        std::vector<std::string> songs = ReadSongList(file, name);
        if (songs.size() > size_t(MaxSongListEntries))
            return FuzzBroken("list " + name + " holds more than 999 songs");
        if (std::any_of(songs.begin(), songs.end(), [](const std::string& s) { return s.empty(); }))
            return FuzzBroken("list " + name + " holds an empty song");
        lists.push_back(std::move(songs));
    }
    (void)ReadSelectedSongList(file);
    if (names.empty())
        return FuzzAccepted("no lists");
    // A list whose name the file cannot keep apart is refused by the window, never written.
    const auto first =
        std::find_if(names.begin(), names.end(), [](const std::string& n) { return !SongListNameRefused(n); });
    if (first == names.end())
        return FuzzAccepted(std::to_string(names.size()) + " lists, none writable");
    const size_t at = size_t(first - names.begin());
    if (!WriteSongList(file, *first, lists[at]))
        return FuzzRefused("the file cannot be written");
    for (size_t i = 0; i < names.size(); ++i)
        if (i != at && !SameSongListName(names[i], *first) && ReadSongList(file, names[i]) != lists[i])
            return FuzzBroken("writing " + *first + " changed list " + names[i]);
    if (ReadSongList(file, *first) != lists[at])
        return FuzzBroken("list " + *first + " reads differently after a rewrite");
    return FuzzAccepted(std::to_string(names.size()) + " lists");
}
