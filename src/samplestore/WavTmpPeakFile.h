#pragma once
// Peak files: a small ring of numbered files in the peak folder that keep the finest level of a
// store's peak records from one run to the next. Each belongs to one source audio file, known by
// its exact name, size and modification time, and is protected by CRC-32 checksums.
#include "samplestore/WavTmpPeaks.h"

#include <cstdint>
#include <iosfwd>
#include <string>

constexpr int PeakFileVersion = 3;
constexpr int PeakFileMaxSlots = 100;
constexpr int PeakFileMagicSize = 16;    // zero-terminated, at most 15 characters
constexpr int PeakFileNameSize = 4096;   // zero-terminated source name
constexpr int PeakFileHeaderSize = 4156;

// What identifies the source file's contents: its size and modification time.
struct TPeakSourceStamp {
    int64_t Seconds = 0;
    int32_t Nanoseconds = 0;
    int64_t Size = 0;
    bool operator==(const TPeakSourceStamp&) const = default;
};

struct TPeakFileHeader {
    std::string Magic;
    std::string SourceName;
    TPeakSourceStamp Source;
    bool BothChannels = false;
    int32_t Version = 0;
    int64_t DataBytes = 0;
    uint32_t DataCrc = 0;
    uint32_t HeaderCrc = 0;
};

// False when the file does not exist or cannot be examined.
bool GetPeakSourceStamp(const std::string& aFileName, TPeakSourceStamp& aStamp);

std::string PeakFileName(const std::string& aFolder, int aSlot);
// Reads and checks the header; SourceName is the header's source when it is valid, else empty.
bool ReadPeakHeader(std::istream& aStream, const std::string& aMagic, TPeakFileHeader& aHeader, bool aCheckSource,
                    std::string& aSourceName);
bool PeakFileBelongsTo(const std::string& aPeakFile, const std::string& aMagic, const std::string& aSourceFile,
                       bool aCheckSource);
// Loads into List as complete records; a file for the other channel mode, or one that fails its
// bounds or checksums, leaves the list empty and gives false.
bool LoadPeakData(TWavTmpPeakList& aList, std::istream& aStream, const std::string& aMagic, bool aBothChannels);
bool SavePeakData(const TWavTmpPeakList& aList, std::ostream& aStream, const std::string& aMagic, bool aBothChannels,
                  const std::string& aSourceName, const TPeakSourceStamp& aSource);

bool LoadPeakFile(TWavTmpPeakList& aList, const std::string& aFolder, const std::string& aSourceName,
                  const std::string& aMagic, int aSlots, bool aBothChannels);
bool SavePeakFile(const TWavTmpPeakList& aList, const std::string& aFolder, const std::string& aSourceName,
                  const std::string& aMagic, int aSlots, bool aBothChannels);
bool DeletePeakFile(const std::string& aFolder, const std::string& aSourceName, const std::string& aMagic, int aSlots);
void CleanPeakFiles(const std::string& aFolder, const std::string& aMagic);
