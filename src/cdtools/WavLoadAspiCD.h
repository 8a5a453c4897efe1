#pragma once
// A whole audio CD as one source of 44.1 kHz 16-bit stereo frames: its tracks are frame ranges of
// the disc, read in blocks of sectors through the drive and kept in a cache of the ten seconds
// most recently used. Used on the window thread only.
#include "cdtools/AspiCDAudio.h"
#include "samplestore/WavLoad.h"

#include <list>
#include <memory>
#include <vector>

// One track of the disc.
struct TAspiCDTrackInfo {
    int32_t StartSector = 0;
    int32_t SectorCount = 0;   // up to the next entry; an audio track before a data track ends
                               // where the enhanced CD's session gap begins
    int32_t StartFrame = 0;
    int32_t FrameCount = 0;
    bool Data = false;   // a data track, not sound
};

// The drive list that every loader shares; made afresh when no loader holds it.
std::shared_ptr<TAspiCDDrives> GetSharedCDDrives();

class TWavLoadAspiCD : public TWavLoad {
public:
    static constexpr int32_t DefaultSectorsPerRead = 27;   // 63,504 bytes per READ CD
    static constexpr int32_t SessionGapSectors = 11400;

    TWavLoadAspiCD();
    ~TWavLoadAspiCD() override;

    // Takes the only drive, else the drive a drive-list caption names ("CD", the drive's number
    // from 1, a blank and GetDriveName), else the first whose product stands in Name, and reads
    // its table of contents; true when the disc has a length.
    bool Open(const std::string& aFileName) override;
    void Close() override;
    std::unique_ptr<TWavLoad> Clone() override;
    int64_t GetFileSize() override { return FNumSamples * 4; }
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override;
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;
    bool HasPcm16() const override { return drive && !volumeActive; }
    std::span<const int16_t> ReadPcm16(int64_t aCount) override;

    int GetTrackCount() const;
    TAspiCDTrackInfo GetTrackInfo(int aTrack) const;    // all zero without a drive or such a track
    const TAspiCDTOCData& TOC() const { return toc; }   // track starts, flags and the lead-out

    int GetDriveCount();
    std::string GetDriveName(int aIndex);
    void EjectDrive(int aIndex = -1);   // -1: the open drive; without waiting for the tray
    void LoadDrive(int aIndex = -1);
    static bool AspiAvailable();
    static std::string GetAspiLayerName();
    static bool ASPINativeNTLib();
    static void SetASPINativeNTLib(bool aNative);

    float Volume() const { return volume; }
    void SetVolume(float aVolume);   // 0..1; below 0.999 the samples are scaled
    int32_t Sector() const { return sector; }
    void SetSector(int32_t aSector);
    int32_t SectorsPerRead() const { return sectorsPerRead; }
    int32_t MaxCacheBlocks() const { return maxCacheBlocks; }
    // Sectors the drive could not read, each delivered as silence.
    int64_t ReadErrorSectors() const { return readErrorSectors; }

private:
    struct TBlock {
        int32_t StartSector = 0;
        std::vector<int16_t> Samples;
    };
    TAspiCDDrive* Drive(int aIndex);
    void ReadNextBlock();
    // The frames of the current block from Position on, at most Count of them and never past the
    // disc's end; moves on to the next block (read or cached) when the current one is used up.
    std::span<const int16_t> NextRun(int64_t aCount);
    bool FillBlock(TBlock& aBlock);

    std::shared_ptr<TAspiCDDrives> drives;
    TAspiCDDrive* drive = nullptr;
    TAspiCDTOCData toc;
    std::list<TBlock> cache;   // most recently used first
    TBlock unreadable;         // a block with unreadable sectors, never cached
    const int16_t* blockData = nullptr;
    size_t blockSize = 0, blockIndex = 0;
    int32_t sector = 0;
    int32_t sectorsPerRead = 1;
    int32_t maxCacheBlocks = 750;
    int64_t position = 0;
    bool seekPending = true;
    float volume = 1.0f;
    bool volumeActive = false;
    int64_t readErrorSectors = 0;
};
