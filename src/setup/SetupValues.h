#pragma once
// What the settings dialog's lists and boxes show for a stored value and what they store for a
// chosen item, and how it compares and tidies the folders it edits. No windows here.

#include <array>
#include <string>

// cbxGrpPlayFrequency: item 0 "Auto" (stored 0), then these rates.
inline constexpr std::array<int, 9> PlaybackFrequencies{22050, 24000, 32000,  44100, 48000,
                                                        88200, 96000, 176400, 192000};
// cbxGrpPlayFrequencyMax: these rates, item 0 the lowest.
inline constexpr std::array<int, 6> PlaybackFrequencyMaxima{44100, 48000, 88200, 96000, 176400, 192000};
// The lowest limit sedBufferLimit offers, in MB.
inline constexpr int BufferLimitMinimum = 1024;

// The playback rate's item: "Auto" for any rate the list does not hold.
int PlayFrequencyItem(int aFrequency);
// The rate an item stores: 0 for "Auto", 44100 for an item beyond the list.
int PlayFrequencyOfItem(int aItem);
// The remembered item of the highest playback rate: 0 for any rate but the higher five.
int FrequencyMaxItem(int aFrequencyMax);
// What the highest playback rate stores: 0 while its box is unticked, 44100 for no item.
int FrequencyMaxOfItem(int aItem, bool aTicked);
// The resolution's item (8, 16, 24, 32 bits) and back.
int PlayBitsItem(int aBits);
int PlayBitsOfItem(int aItem);
// A device setting's entry in the device list of a kind with Count entries: kind 0 begins with
// the system's default device (-1); a setting beyond the list shows entry 0.
int DeviceListItem(int aDevice, int aKind, int aCount);
int DeviceOfListItem(int aItem, int aKind);
// The sample store's radio button for [Flags] TempFiles: 0 memory, 1 temporary files, 2 automatic.
int TempFilesItem(int aTempFiles);
// The buffer limit as its edit shows it: never below the edit's minimum.
int ShownTempFileLimit(int aLimit);

// A folder as the settings keep it: a non-empty path ends in "/"; its letter case stays.
std::string NormalizeFolderPath(const std::string& aPath);
// The full path of a typed folder (relative to the current folder, "~" the home folder, "." and
// ".." resolved), ending in "/" as typed; empty stays empty.
std::string ExpandFolderPath(const std::string& aPath);
// Whether two folder names stand for the same folder: equal once links, "." and ".." are
// resolved and a trailing "/" is ignored. Empty names are never the same folder.
bool SameFolder(const std::string& a, const std::string& b);
