#pragma once
// Whether the file system that is to hold a save has room for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The bytes free to this user on the file system that holds Folder; none when that cannot be read.
std::optional<int64_t> FolderFreeSpace(const std::string& aFolder);

using TFreeSpaceQuery = std::function<std::optional<int64_t>(const std::string& aFolder)>;

// True when a file of NumFrames frames, saved with the container and format given, fits into
// Folder with 4,096 bytes to spare. A ZOD or MP3 save is estimated at Kbps, the highest bit rate
// its saver writes (SaveBitrate); 0 takes the codec's highest (512 and 320 kbit/s). An empty
// Folder means no check (true); a folder whose free space cannot be read counts as full.
// FreeSpace answers for the folder.
bool HasFreeDiskSpace(const std::string& aFolder, int64_t aNumFrames, int32_t aFrequency, int32_t aBitsPerSample,
                      bool aStereo, int32_t aFileType, int32_t aFileFormat, int32_t aKbps,
                      const TFreeSpaceQuery& aFreeSpace = FolderFreeSpace);
