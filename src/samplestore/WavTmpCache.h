#pragma once
// The working set of a sample store: a few whole blocks in memory, fetched from the allocation
// table on demand and written back when they leave. It keeps each block's peak record up to
// date as the block passes, runs the peak completion pass and answers maximum-level questions.
#include "dsp/StereoSample.h"
#include "samplestore/WavTmpFAT.h"
#include "samplestore/WavTmpPeaks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TWavLoad;

struct TWavTmpCacheBuffer {
    bool Modified = false;
    uint16_t Block = 0;
    TStereoSample Frames[WavTmpBlockFrames];
};

class TWavTmpCache {
public:
    TWavTmpCache();
    ~TWavTmpCache();
    TWavTmpCache(const TWavTmpCache&) = delete;
    TWavTmpCache& operator=(const TWavTmpCache&) = delete;

    bool Open(const std::string& aName, TWavLoad* aLoader, bool aWriteCache);
    void Close();
    void Reset(bool aWithPeaks);
    void FlushAll();
    void TruncateBlocks(int32_t aCount);

    // The buffer holding the block (0 .. 32,767); a failed load leaves zeros in it.
    TWavTmpCacheBuffer& GetBlock(int32_t aBlock);
    // The buffer holding the block when it is cached, without loading or reordering.
    TWavTmpCacheBuffer* FindBlock(int32_t aBlock);
    // Stores a whole block that is not cached straight into storage, as a write-back would.
    void WriteBlockThrough(int32_t aBlock, const TStereoSample* aFrames);

    int32_t NumBuffers() const { return numBuffers; }
    void SetNumBuffers(int32_t aValue);   // only while closed; at least 1
    TWavLoad* WavLoad() const { return fat.WavLoad(); }
    void SetWavLoad(TWavLoad* aLoader);
    void SetOnWriteBlock(std::function<void(uint16_t, const TStereoSample*)> aEvent);
    void SetOnFatalErrorAbort(std::function<void()> aEvent);

    int Peaks() const;   // 0 none, 1 first channel, 2 both
    void SetPeaks(int aMode);
    const TWavTmpPeakList* PeakList() const { return peakList ? &*peakList : nullptr; }
    bool PeaksVerified() const { return peaksVerified; }

    bool PeaksReady(int64_t aStart, int64_t aStop);
    bool GetMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels);

    bool LoadPeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                      const std::string& aSourceName);
    bool SavePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                      const std::string& aSourceName);
    bool DeletePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                        const std::string& aSourceName);

    bool Opened() const { return opened; }
    std::vector<int32_t> BufferBlocks() const;   // least to most recently placed
    TWavTmpFAT& FAT() { return fat; }
    const TWavTmpFAT& FAT() const { return fat; }

private:
    void LoadBuffer(TWavTmpCacheBuffer& aBuffer);
    void WriteBack(TWavTmpCacheBuffer& aBuffer);
    TWavTmpPeaksBlock& ComputePeaks(int32_t aBlock, const TStereoSample* aFrames, int32_t aState);
    const TStereoSample* BlockFrames(int32_t aBlock, std::unique_ptr<TStereoSample[]>& aScratch, bool& aOk);
    bool ExactMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels);
    bool PeakMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels);
    bool ResolveSourceName(std::string& aSourceName) const;

    bool opened = false;
    std::optional<TWavTmpPeakList> peakList;
    bool peaksBothChannels = false;
    int32_t peakCursor = 0;
    int32_t passFirstBlock = -1;
    int32_t passLastBlock = -1;
    bool peaksVerified = false;
    std::unique_ptr<TStereoSample[]> scratchBlock;
    TWavTmpFAT fat;
    int32_t numBuffers = 3;
    std::vector<std::unique_ptr<TWavTmpCacheBuffer>> buffers;
};
