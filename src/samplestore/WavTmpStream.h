#pragma once
// Numbered physical blocks of 65,536 stereo frames, kept in memory or in unnamed temporary files.
#include "dsp/StereoSample.h"
#include "platform/BackgroundWriter.h"
#include "platform/WriteBehind.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t WavTmpBlockFrames = 65536;
constexpr int32_t WavTmpBlockBytes = WavTmpBlockFrames * int32_t(sizeof(TStereoSample));
constexpr int32_t WavTmpMaxBlocks = 32768;   // logical and physical block numbers 0 .. 32,767

// A block of a memory store, handed back to the chunk it was taken from.
struct TWavTmpBlockRelease {
    void operator()(TStereoSample* aBlock) const noexcept;
};
using TWavTmpMemoryBlock = std::unique_ptr<TStereoSample[], TWavTmpBlockRelease>;

// The memory taken from the system ahead of memory stores that grow, in chunks of four blocks,
// at this moment: none while no memory store holds a block.
int WavTmpReadyChunks();
// Whether the allocator's helper is taking a chunk from the system at this moment.
bool WavTmpMakingChunkReady();

// While one lives, the blocks that memory stores give up are kept, up to Blocks for each scope
// that lives, and handed to the next memory store that needs one, instead of going back to the
// system and coming from it afresh, page by page: runs that fill and free stores over and over
// (a batch's tracks) keep their memory. Outside every scope a store frees its blocks at once; the
// last scope to end frees the spare ones. Any thread.
class TWavTmpBlockReuse {
public:
    explicit TWavTmpBlockReuse(int aBlocks);
    ~TWavTmpBlockReuse();
    TWavTmpBlockReuse(const TWavTmpBlockReuse&) = delete;
    TWavTmpBlockReuse& operator=(const TWavTmpBlockReuse&) = delete;

    // The blocks kept at this moment.
    static int SpareBlocks();

private:
    int blocks;
};

class TWavTmpStream {
public:
    static constexpr int FileCount = 256;
    static constexpr int BlocksPerFile = 256;
    static constexpr std::chrono::milliseconds FlushInterval{3000};

    TWavTmpStream();
    ~TWavTmpStream();
    TWavTmpStream(const TWavTmpStream&) = delete;
    TWavTmpStream& operator=(const TWavTmpStream&) = delete;

    // Raised when the user answers a storage error with Abort.
    std::function<void()> OnFatalErrorAbort;

    // An empty Name keeps the blocks in memory; otherwise storage files are derived from it.
    // Without WriteCache the blocks written go to the disk at once and leave the system's cache
    // behind the writer, so that huge storage files do not crowd it; they are written from a
    // thread of the store's own, so that whoever fills the store does not wait for the disk.
    bool Open(const std::string& aName, bool aWriteCache);
    void Close();
    void FreeAll();
    void Truncate(int32_t aFirst);
    bool ReadBlock(int32_t aBlock, TStereoSample* aBuffer);
    bool WriteBlock(int32_t aBlock, const TStereoSample* aBuffer);

    // One step of the background flush: the next dirty file in ring order goes to disk. Runs by
    // itself from the block transfers at most every FlushInterval while files are dirty. A sync
    // that fails is a write error (Abort, Retry, Ignore); false: it was answered Abort.
    bool FlushTick();
    bool FlushPending() const { return flushPending; }
    // Returns once every block handed over is in its file; false: a failure was answered Abort.
    bool Settle() { return SettleWrites(true); }

    bool MemoryMode() const { return memoryMode; }
    const std::string& BaseName() const { return baseName; }
    int32_t HighestBlock() const { return highestBlock; }
    std::string StorageFileName(int aFile) const;
    bool FileOpen(int aFile) const { return files[aFile].Handle.Valid(); }
    bool FileDirty(int aFile) const { return files[aFile].Dirty; }
    int64_t FileSize(int aFile);   // -1 when the file is not open; after the writes under way

private:
    class TFileHandle {
    public:
        TFileHandle() = default;
        explicit TFileHandle(int fd) : fd(fd) {}
        TFileHandle(TFileHandle&& aOther) noexcept : fd(aOther.fd) { aOther.fd = -1; }
        TFileHandle& operator=(TFileHandle&& aOther) noexcept;
        ~TFileHandle() { Reset(); }
        void Reset() noexcept;
        bool Valid() const { return fd >= 0; }
        int Get() const { return fd; }

    private:
        int fd = -1;
    };
    struct TStorageFile {
        TFileHandle Handle;
        TWriteBehind Behind;
        bool Dirty = false;
    };

    enum class TWriteResult { Written, Ignored, Failed };

    bool EnsureFile(int aFile);
    TWriteResult StoreInMemory(int32_t aBlock, const TStereoSample* aBuffer);
    TWriteResult WriteToFile(int32_t aBlock, const TStereoSample* aBuffer);
    void CloseFiles(int aFirst);
    void FreeMemoryBlocks(int32_t aFirst);
    bool MaybeFlush();   // false: a failed flush was answered Abort
    // Answers the failures of the blocks written from the store's thread as a failed write is
    // answered: Retry writes the block again, Ignore leaves it silent. With WaitForAll, returns
    // only when every block handed over is in its file. False: a failure was answered Abort.
    bool SettleWrites(bool aWaitForAll);

    std::array<TStorageFile, FileCount> files;
    std::string baseName;
    bool memoryMode = false;
    bool writeCache = false;
    int32_t highestBlock = -1;   // -1: nothing written
    std::vector<TWavTmpMemoryBlock> memoryBlocks;
    std::bitset<WavTmpMaxBlocks> ignored;   // blocks whose write failed and was answered Ignore
    TBackgroundWriter writer{4};
    bool flushPending = false;
    int lastFlushed = 0;
    std::chrono::steady_clock::time_point nextFlush;
};
