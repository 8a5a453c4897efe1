#pragma once
// The song-list file: named play lists of the player, one ini section per list with the keys
// _001 .. _999 holding full file paths, and [SelectedList] Name for the list shown last. The
// song-list window and the track processor's export both keep their lists in it, in this form.

#include <string>
#include <vector>

inline constexpr int MaxSongListEntries = 999;

// "_" and the position as three digits.
std::string SongListKey(int aPosition);

// The lists of the file, in file order, without its "SelectedList" section; none when the file
// is missing.
std::vector<std::string> SongListNames(const std::string& aSongListFile);
// The songs of a list: the values of _001 .. _999 in order, missing and empty ones left out, so
// gaps close up.
std::vector<std::string> ReadSongList(const std::string& aSongListFile, const std::string& aList);
// Erases the list and writes its songs from _001 without gaps, at most 999 of them; a list
// without songs has no section afterwards. False when the file could not be written (it then
// stays as it was).
bool WriteSongList(const std::string& aSongListFile, const std::string& aList, const std::vector<std::string>& aSongs);
bool EraseSongList(const std::string& aSongListFile, const std::string& aList);

// [SelectedList] Name: the list shown last.
std::string ReadSelectedSongList(const std::string& aSongListFile);
bool WriteSelectedSongList(const std::string& aSongListFile, const std::string& aList);

// A name no list may have: empty, "SelectedList" in any case (that section holds no songs), or
// one with "[", "]", "=" or a control character, which would not read back as written.
bool SongListNameRefused(const std::string& aName);
// Names compare without regard to letter case, as the file's sections do.
bool SameSongListName(const std::string& aName1, const std::string& aName2);
