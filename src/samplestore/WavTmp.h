#pragma once
// The sample store: an array of stereo float frames addressed by frame index, paged in blocks of
// 65,536 frames through a small cache onto unnamed temporary files or memory. A store opened on
// a loader reads blocks from that file only when they are first needed.
#include "dsp/StereoSample.h"
#include "platform/TaskProgress.h"
#include "samplestore/WavTmpCache.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class TWavLoad;

// The reason every long operation gives when the store it works on closed under it.
inline constexpr const char* WavTmpAbortedReason = "the sample store was closed after a storage error";

// The most frames a store holds: every block number in use.
inline constexpr int64_t WavTmpMaxFrames = int64_t(WavTmpMaxBlocks) * WavTmpBlockFrames;
// Why a document cannot have more frames than that: the limit in frames and in hours at Rate.
std::string WavTmpLimitReason(int aRate);

class TWavTmp {
public:
    using TWriteBlockEvent = std::function<void(int32_t aBlock, const TStereoSample* aData)>;

    TWavTmp();
    ~TWavTmp();
    TWavTmp(const TWavTmp&) = delete;
    TWavTmp& operator=(const TWavTmp&) = delete;

    // An empty TempFileName keeps the blocks in memory, otherwise in unnamed files in the folder
    // of that name. The store reads from Loader (borrowed here, owned by the second form).
    bool Open(const std::string& aTempFileName, TWavLoad* aLoader, bool aWriteCache);
    bool Open(const std::string& aTempFileName, std::unique_ptr<TWavLoad> aLoader, bool aWriteCache);
    void Close();
    void Clear(bool aWithPeaks);
    void Flush();
    // Puts every block written so far into storage and waits until it is there, answering a
    // failure as a transfer does. Failed when a failure was answered Abort.
    TTaskResult Settle();

    TStereoSample GetFrame(int64_t aIndex)
    {
        if (uint64_t(aIndex >> 16) == fastBlock)
            return fastFrames[aIndex & 0xFFFF];
        return GetFrameSlow(aIndex);
    }
    void PutFrame(int64_t aIndex, TStereoSample aFrame)
    {
        if (uint64_t(aIndex >> 16) == fastWriteBlock) {
            fastFrames[aIndex & 0xFFFF] = aFrame;
            return;
        }
        PutFrameSlow(aIndex, aFrame);
    }
    // The frames from First on, each as GetFrame gives it and PutFrame takes it, copied a block
    // at a time.
    void GetFrames(int64_t aFirst, std::span<TStereoSample> aFrames);
    void PutFrames(int64_t aFirst, std::span<const TStereoSample> aFrames);
    void ReadBlock(int32_t aBlock, TStereoSample* aBuffer);
    void WriteBlock(int32_t aBlock, const TStereoSample* aBuffer);
    void Truncate(int64_t aFrameCount);

    void SetOnWriteBlock(TWriteBlockEvent aEvent);
    TWavLoad* Loader() const { return loader; }
    void SetLoader(TWavLoad* aLoader);                   // borrowed; no loader detaches the source
    void SetLoader(std::unique_ptr<TWavLoad> aLoader);   // owned
    int Peaks() const { return peaks; }
    void SetPeaks(int aMode);

    bool PeaksReady(int64_t aStart, int64_t aStop);
    bool GetMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels);
    bool LoadPeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                      const std::string& aSourceName);
    bool SavePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                      const std::string& aSourceName);
    bool DeletePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                        const std::string& aSourceName);

    // Called by the lower layers when the user answers a fatal storage error with Abort. The
    // store closes as soon as its outermost running call returns.
    void FatalErrorAbort();

    bool Opened() const { return opened; }
    bool Aborted() const { return aborted; }
    int32_t HighestBlock() const { return highestBlock; }
    const TWavTmpCache* Cache() const { return cache.get(); }

    // Copies frames Start..Stop of Source into Dest from its frame 0, in whole blocks, reporting
    // to Sink (when given) after each block. Failed when the arguments are wrong or a store was
    // aborted; Cancelled when the sink asked to stop.
    friend TTaskResult CopyRange(TWavTmp& aSource, TWavTmp& aDest, int64_t aStart, int64_t aStop, TProgressSink* aSink);

private:
    // Counts nested calls, so that an Abort inside a cache operation closes the store only
    // after that operation has finished with its buffers.
    class TCallGuard {
    public:
        explicit TCallGuard(TWavTmp& aStore);
        ~TCallGuard();
        TCallGuard(const TCallGuard&) = delete;
        TCallGuard& operator=(const TCallGuard&) = delete;

    private:
        TWavTmp& store;
    };

    static constexpr uint64_t NoBlock = uint64_t(1) << 63;

    bool OpenWith(const std::string& aTempFileName, TWavLoad* aLoader, std::unique_ptr<TWavLoad> aOwned,
                  bool aWriteCache);
    void AttachLoader(TWavLoad* aLoader, std::unique_ptr<TWavLoad> aOwned);
    TStereoSample GetFrameSlow(int64_t aIndex);
    void PutFrameSlow(int64_t aIndex, TStereoSample aFrame);
    // Visit(Buffer, Offset, Done, Share) for each block's share of the Count frames from First
    // on, in turn: Share frames from Offset in Buffer, which are frames Done .. Done + Share - 1
    // of the run. Buffer is null where GetFrame would give silence. The last buffer visited
    // serves the next frame access.
    template <class TVisit>
    void VisitFrames(int64_t aFirst, size_t aCount, TVisit&& aVisit);
    void RememberBlock(TWavTmpCacheBuffer& aBuffer);
    void ForgetBlock()
    {
        fastBlock = fastWriteBlock = NoBlock;
        fastFrames = nullptr;
    }

    // The block that the last frame access used, so sequential frames skip the cache lookup.
    uint64_t fastBlock = NoBlock;
    uint64_t fastWriteBlock = NoBlock;   // the same block when its buffer is already marked modified
    TStereoSample* fastFrames = nullptr;

    bool opened = false;
    bool aborted = false;
    int peaks = 0;
    int32_t highestBlock = -1;
    TWavLoad* loader = nullptr;
    std::unique_ptr<TWavLoad> ownedLoader;
    TWriteBlockEvent onWriteBlock;
    std::unique_ptr<TWavTmpCache> cache;
    int callDepth = 0;
    bool closeRequested = false;
    bool closing = false;
};

TTaskResult CopyRange(TWavTmp& aSource, TWavTmp& aDest, int64_t aStart, int64_t aStop, TProgressSink* aSink = nullptr);
