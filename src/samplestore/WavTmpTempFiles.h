#pragma once
// Where a store keeps its blocks: temporary file names, the private temporary folder, and the
// choice between memory and temporary files.
#include <cstdint>
#include <memory>
#include <string>

class TWavLoad;
class TWavTmp;

// The settings that decide how a store is opened (read afresh by the caller for every open).
struct TSampleBufferSettings {
    int TempFiles = 0;           // 0 memory, 1 temporary files, 2 automatic
    int64_t TempFileLimit = 0;   // MB of free physical memory below which mode 2 uses files
    bool WindowsWriteCache = false;
    std::string TempFolder;   // the configured temporary folder; empty: the system's
};

// Folder, "~arv", process id and millisecond time as 8 hex digits each, "~", extension.
// Two names of one process never share their time part.
std::string MakeTempFileName(const std::string& aFolder, const std::string& aExtension = ".tmp");

// Removes the leftover temporary sample files of this process (its id is in their names) from
// Folder and from its private folder; another instance's files are never touched. The number
// removed.
int DeleteOwnTempFiles(const std::string& aFolder);

// A folder of this user only (mode 0700) inside Folder; empty when none can be made safely.
std::string PrivateTempFolder(const std::string& aFolder);

bool UseTempFiles(int aMode, int64_t aLimitMB, uint64_t aAvailablePhysicalBytes);
bool UseTempFiles(int aMode, int64_t aLimitMB);   // with the machine's free physical memory

// Closes the store and opens it on Loader (which it then owns): on unnamed files in the private
// temporary folder when the settings say so, otherwise in memory.
bool OpenSampleBuffer(TWavTmp& aStore, std::unique_ptr<TWavLoad> aLoader, const TSampleBufferSettings& aSettings);
