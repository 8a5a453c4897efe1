#pragma once
// The peak files of the wave view's document: the folder that keeps them, how many it keeps and
// the source file the current one belongs to. A long document opened again reads its peak
// records from there instead of scanning its samples; a short one keeps no file.
#include <cstdint>
#include <string>

class TWavTmpPeaksMan;

class TWavViewPeakFiles {
public:
    // The tag of the view's peak files.
    static constexpr const char* Magic = "DUDODUROVAZODEZ";
    // Shorter documents keep no peak files.
    static constexpr int64_t MinFrames = 1000000;

    // The files of the store Man shows, for the length Man shows of it.
    explicit TWavViewPeakFiles(const TWavTmpPeaksMan& aMan);

    // False when none could be read.
    bool Load();
    // False when a long document's could not be written; a short document's is removed.
    bool Save();
    void SetFolder(const std::string& aValue) { folder = aValue; }
    void SetSlots(int aValue) { slotCount = aValue; }
    void SetSourceName(const std::string& aValue) { sourceName = aValue; }

private:
    const TWavTmpPeaksMan& man;
    std::string folder;
    int slotCount = 25;
    std::string sourceName;
};
