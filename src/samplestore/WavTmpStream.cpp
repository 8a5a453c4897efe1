#include "samplestore/WavTmpStream.h"

#include "samplestore/WavTmpStreamErrors.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "storage files hold little-endian floats");

namespace {

bool TransferAll(int fd, void* aData, bool aWrite, int64_t aOffset)
{
    auto* bytes = static_cast<char*>(aData);
    int64_t done = 0;
    while (done < WavTmpBlockBytes) {
        const ssize_t n = aWrite ? ::pwrite(fd, bytes + done, size_t(WavTmpBlockBytes - done), aOffset + done)
                                 : ::pread(fd, bytes + done, size_t(WavTmpBlockBytes - done), aOffset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // an error, or the end of a file that should hold the block
        done += n;
    }
    return true;
}

using TMemoryBlock = TWavTmpMemoryBlock;

// Where the blocks of memory stores live: four to a chunk of 2 MB on a 2 MB boundary, which the
// system may back with one large page. Memory taken page by page costs more than copying a
// block into it (seconds per GB on virtual machines), far more than a store on files costs. A
// chunk goes back to the system when its last block is freed; new blocks fill the chunks with
// room first, so a few small stores share a chunk. Any thread.
//
// Even in large pages, fresh memory can cost the system seconds per GB: on virtual machines that
// hand freed memory back to their host, memory freed a few seconds before costs ten times what
// memory freed a moment before does, as much as decoding an hour of MP3 into it. So while stores
// grow, a thread of the allocator's own takes the next few chunks from the system ahead of them,
// and whoever fills a store finds them ready: on a machine with a core to spare the filling no
// longer waits for the system. The chunks made ready wait only while blocks are in use; when
// the last block goes, they go too.
class TBlockChunks {
public:
    // Room for the chunks made ready now, so that keeping one never needs memory.
    TBlockChunks() { ready.reserve(ChunksAhead); }
    ~TBlockChunks()
    {
        {
            const std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        if (helper.joinable())
            helper.join();
        DropReady();
    }

    TStereoSample* Take()
    {
        const std::lock_guard guard(lock);
        if (withRoom.empty())
            withRoom.insert({NextChunk(), 0});
        const auto chunk = withRoom.begin();
        const int slot = std::countr_one(chunk->second);
        const unsigned used = chunk->second | (1u << slot);
        char* const base = chunk->first;
        withRoom.erase(chunk);
        if (used != AllUsed)
            withRoom.insert({base, used});
        else
            full.insert(base);
        return reinterpret_cast<TStereoSample*>(base + size_t(slot) * WavTmpBlockBytes);
    }
    void Free(TStereoSample* aBlock) noexcept
    {
        auto* const block = reinterpret_cast<char*>(aBlock);
        char* const base = block - (reinterpret_cast<uintptr_t>(block) & (ChunkBytes - 1));
        const unsigned bit = 1u << ((block - base) / WavTmpBlockBytes);
        const std::lock_guard guard(lock);
        unsigned used = AllUsed;
        if (full.erase(base) == 0) {
            const auto chunk = withRoom.find(base);
            used = chunk->second;
            withRoom.erase(chunk);
        }
        used &= ~bit;
        if (used == 0)
            ::munmap(base, ChunkBytes);
        else
            withRoom.insert({base, used});
        if (withRoom.empty() && full.empty())
            DropReady();
    }

    // The chunks made ready at this moment.
    int ReadyChunks()
    {
        const std::lock_guard guard(lock);
        return int(ready.size());
    }

    // Whether the helper is taking a chunk from the system at this moment.
    bool MakingOneReady()
    {
        const std::lock_guard guard(lock);
        return makingOne;
    }

private:
    static constexpr size_t ChunkBytes = size_t(2) << 20;
    static constexpr unsigned AllUsed = (1u << (ChunkBytes / WavTmpBlockBytes)) - 1;
    // Decoding fills a chunk in milliseconds; the system takes a few to make one ready.
    static constexpr size_t ChunksAhead = 4;

    // Throws std::bad_alloc when the system has no memory to give.
    static char* NewChunk()
    {
        // Twice the size, then the ends cut off, leave a chunk on its boundary.
        void* const area = ::mmap(nullptr, 2 * ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        auto* const start = static_cast<char*>(area);
        const size_t head = (ChunkBytes - (reinterpret_cast<uintptr_t>(start) & (ChunkBytes - 1))) & (ChunkBytes - 1);
        if (head > 0)
            ::munmap(start, head);
        ::munmap(start + head + ChunkBytes, ChunkBytes - head);
        // Only advice: without large pages the chunk works the same, page by page.
        ::madvise(start + head, ChunkBytes, MADV_HUGEPAGE);
        return start + head;
    }

    // With the lock held: a chunk made ready, or else a new one. Either way the helper makes
    // the next ones ready. Throws std::bad_alloc when the system has no memory to give.
    char* NextChunk()
    {
        char* chunk = nullptr;
        if (!ready.empty()) {
            chunk = ready.back();
            ready.pop_back();
        } else {
            chunk = NewChunk();
        }
        growing = true;
        if (!helper.joinable()) {
            try {
                helper = std::thread([this] { MakeReady(); });
            } catch (const std::system_error&) {
                // No thread to spare: chunks come from the system as they are needed.
            }
        }
        wake.notify_one();
        return chunk;
    }

    void MakeReady()
    {
        std::unique_lock guard(lock);
        while (true) {
            wake.wait(guard, [this] { return stopping || (growing && ready.size() < ChunksAhead); });
            if (stopping)
                return;
            makingOne = true;
            guard.unlock();
            char* chunk = nullptr;
            try {
                chunk = NewChunk();
                // Should the system not fill it now, it fills it page by page when written.
                ::madvise(chunk, ChunkBytes, MADV_POPULATE_WRITE);
            } catch (const std::bad_alloc&) {
                // The system has no memory to spare ahead: the stores take theirs as they grow,
                // and meet the failure themselves.
            }
            guard.lock();
            makingOne = false;
            if (chunk != nullptr && !stopping && !(withRoom.empty() && full.empty()))
                ready.push_back(chunk);
            else if (chunk != nullptr)
                ::munmap(chunk, ChunkBytes);   // no block is in use any more: nothing waits for it
            if (chunk == nullptr || ready.size() >= ChunksAhead)
                growing = false;
        }
    }

    // With the lock held.
    void DropReady() noexcept
    {
        for (char* chunk : ready)
            ::munmap(chunk, ChunkBytes);
        ready.clear();
        growing = false;
    }

    std::mutex lock;
    std::map<char*, unsigned> withRoom;   // chunk -> its used slots, one bit each
    std::set<char*> full;
    std::vector<char*> ready;   // taken from the system, in pages, and not yet used
    bool growing = false;       // a store took a chunk since the helper last filled up
    bool makingOne = false;     // the helper is taking a chunk from the system, without the lock
    bool stopping = false;
    std::condition_variable wake;
    std::thread helper;
};

TBlockChunks& ProgramBlockChunks()
{
    static TBlockChunks chunks;
    return chunks;
}

// The blocks memory stores gave up while a reuse scope lives. A function's static, so that the
// program's end frees what is left.
class TSpareBlocks {
public:
    // The chunks must outlive the spare blocks this keeps until the program ends.
    TSpareBlocks() { ProgramBlockChunks(); }

    void Keep(int aBlocks)
    {
        std::vector<TMemoryBlock> freed;
        {
            const std::lock_guard guard(lock);
            bound += aBlocks;
            while (int64_t(spare.size()) > bound) {
                freed.push_back(std::move(spare.back()));
                spare.pop_back();
            }
        }
        // Pages go back to the system outside the lock: other stores need not wait for that.
    }
    TMemoryBlock Take()
    {
        {
            const std::lock_guard guard(lock);
            if (!spare.empty()) {
                TMemoryBlock block = std::move(spare.back());
                spare.pop_back();
                return block;
            }
        }
        return TMemoryBlock(ProgramBlockChunks().Take());
    }
    void GiveBack(std::span<TMemoryBlock> aBlocks)
    {
        std::vector<TMemoryBlock> freed;
        {
            const std::lock_guard guard(lock);
            for (TMemoryBlock& block : aBlocks) {
                if (!block)
                    continue;
                if (int64_t(spare.size()) < bound)
                    spare.push_back(std::move(block));
                else
                    freed.push_back(std::move(block));
            }
        }
    }
    int Count()
    {
        const std::lock_guard guard(lock);
        return int(spare.size());
    }

private:
    std::mutex lock;
    std::vector<TMemoryBlock> spare;
    int64_t bound = 0;
};

TSpareBlocks& ProgramSpareBlocks()
{
    static TSpareBlocks blocks;
    return blocks;
}

}   // namespace

void TWavTmpBlockRelease::operator()(TStereoSample* aBlock) const noexcept { ProgramBlockChunks().Free(aBlock); }

int WavTmpReadyChunks() { return ProgramBlockChunks().ReadyChunks(); }

bool WavTmpMakingChunkReady() { return ProgramBlockChunks().MakingOneReady(); }

namespace {

int64_t OffsetInFile(int32_t aBlock) { return int64_t(aBlock % TWavTmpStream::BlocksPerFile) * WavTmpBlockBytes; }

}   // namespace

TWavTmpBlockReuse::TWavTmpBlockReuse(int aBlocks) : blocks(std::max(aBlocks, 0)) { ProgramSpareBlocks().Keep(blocks); }

TWavTmpBlockReuse::~TWavTmpBlockReuse() { ProgramSpareBlocks().Keep(-blocks); }

int TWavTmpBlockReuse::SpareBlocks() { return ProgramSpareBlocks().Count(); }

TWavTmpStream::TFileHandle& TWavTmpStream::TFileHandle::operator=(TFileHandle&& aOther) noexcept
{
    if (this != &aOther) {
        Reset();
        fd = aOther.fd;
        aOther.fd = -1;
    }
    return *this;
}

void TWavTmpStream::TFileHandle::Reset() noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

TWavTmpStream::TWavTmpStream() = default;

TWavTmpStream::~TWavTmpStream() { Close(); }

bool TWavTmpStream::Open(const std::string& aName, bool aWriteCache)
{
    Close();
    writeCache = aWriteCache;
    baseName = TrimBlanks(aName);
    memoryMode = baseName.empty();
    if (memoryMode)
        memoryBlocks.resize(WavTmpMaxBlocks);
    return true;
}

void TWavTmpStream::Close()
{
    FreeAll();
    memoryBlocks.clear();
    memoryBlocks.shrink_to_fit();
    flushPending = false;
    lastFlushed = 0;
}

void TWavTmpStream::FreeAll()
{
    writer.Discard();   // the blocks on their way belong to files that go now
    ignored.reset();
    FreeMemoryBlocks(0);
    CloseFiles(0);
    highestBlock = -1;
}

void TWavTmpStream::FreeMemoryBlocks(int32_t aFirst)
{
    if (aFirst < int32_t(memoryBlocks.size()))
        ProgramSpareBlocks().GiveBack(std::span(memoryBlocks).subspan(size_t(aFirst)));
}

void TWavTmpStream::CloseFiles(int aFirst)
{
    for (int n = aFirst; n < FileCount; ++n) {
        files[n].Behind = TWriteBehind();
        files[n].Handle.Reset();   // the files have no name: closing deletes them
        files[n].Dirty = false;
    }
}

void TWavTmpStream::Truncate(int32_t aFirst)
{
    aFirst = std::max(aFirst, 0);
    if (memoryMode) {
        FreeMemoryBlocks(aFirst);
    } else if (aFirst < FileCount * BlocksPerFile) {
        // A block still on its way could grow a file again after it was cut.
        if (!SettleWrites(true))
            writer.Discard();
        for (int32_t b = aFirst; b < WavTmpMaxBlocks; ++b)
            ignored.reset(size_t(b));
        const int file = aFirst / BlocksPerFile;
        if (files[file].Handle.Valid()) {
            // Should shrinking fail, the space stays taken until the file closes; the blocks
            // above First are unused either way.
            [[maybe_unused]] const int result = ::ftruncate(files[file].Handle.Get(), OffsetInFile(aFirst));
        }
        CloseFiles(file + 1);
    }
    // Nothing written stays nothing written: no read may reach a file that was never filled.
    if (highestBlock >= aFirst)
        highestBlock = aFirst - 1;
}

std::string TWavTmpStream::StorageFileName(int aFile) const
{
    const size_t slash = baseName.rfind('/');
    const size_t dot = baseName.rfind('.');
    std::string stem = baseName;
    std::string extension;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = TrimBlanks(baseName.substr(dot)).substr(0, 63);
        stem = baseName.substr(0, dot);
    }
    if (!stem.empty() && stem.back() == '~')
        stem.pop_back();
    char number[8];
    std::snprintf(number, sizeof number, "~%02X~", aFile & 0xFF);
    return TrimBlanks(stem) + number + extension;
}

bool TWavTmpStream::EnsureFile(int aFile)
{
    TStorageFile& file = files[aFile];
    if (file.Handle.Valid())
        return true;
    const int flags = O_RDWR | O_CLOEXEC;
    const std::string name = StorageFileName(aFile);
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, std::max<size_t>(slash, 1));
    // An unnamed file nobody else can open; where the file system cannot do that, an exclusive
    // private file that loses its name at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | flags, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | flags, 0600);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    file.Handle = TFileHandle(fd);
    file.Behind = writeCache || fd < 0 ? TWriteBehind() : TWriteBehind(fd);
    return file.Handle.Valid();
}

int64_t TWavTmpStream::FileSize(int aFile)
{
    writer.Wait();   // a failure stays for the next transfer to answer
    struct stat info {};
    if (!files[aFile].Handle.Valid() || ::fstat(files[aFile].Handle.Get(), &info) != 0)
        return -1;
    return info.st_size;
}

bool TWavTmpStream::ReadBlock(int32_t Block, TStereoSample* aBuffer)
{
    if (Block < 0 || Block >= WavTmpMaxBlocks || highestBlock < Block) {
        std::memset(aBuffer, 0, WavTmpBlockBytes);
        return true;
    }
    if (memoryMode) {
        if (const auto& stored = memoryBlocks[Block])
            std::memcpy(aBuffer, stored.get(), WavTmpBlockBytes);
        else
            std::memset(aBuffer, 0, WavTmpBlockBytes);
        return true;
    }
    if (ignored[size_t(Block)]) {
        std::memset(aBuffer, 0, WavTmpBlockBytes);
        return true;
    }
    if (!MaybeFlush() || !SettleWrites(true)) {
        std::memset(aBuffer, 0, WavTmpBlockBytes);
        return false;
    }
    const int file = Block / BlocksPerFile;
    const auto failure = RetryUntilDone(
        [&] { return EnsureFile(file) && TransferAll(files[file].Handle.Get(), aBuffer, false, OffsetInFile(Block)); },
        [&] {
            std::memset(aBuffer, 0, WavTmpBlockBytes);   // a failed read always leaves silence
            return ShowTempReadError(StorageFileName(file));
        },
        OnFatalErrorAbort);
    return !failure || *failure == TFatalErrorAnswer::Ignore;
}

bool TWavTmpStream::WriteBlock(int32_t aBlock, const TStereoSample* aBuffer)
{
    if (aBlock < 0 || aBlock >= WavTmpMaxBlocks)
        return false;
    const TWriteResult result = memoryMode ? StoreInMemory(aBlock, aBuffer) : WriteToFile(aBlock, aBuffer);
    // An ignored failure goes on as if written, but reads must not expect the block in storage.
    if (result == TWriteResult::Written && highestBlock < aBlock)
        highestBlock = aBlock;
    return result != TWriteResult::Failed;
}

TWavTmpStream::TWriteResult TWavTmpStream::StoreInMemory(int32_t aBlock, const TStereoSample* aBuffer)
{
    auto& stored = memoryBlocks[aBlock];
    // Running out of memory is a write failure like any other: the user chooses what happens.
    const auto failure = RetryUntilDone(
        [&] {
            try {
                if (!stored)
                    stored = ProgramSpareBlocks().Take();
                return true;
            } catch (const std::bad_alloc&) {
                return false;
            }
        },
        ShowTempMemoryError, OnFatalErrorAbort);
    if (failure)
        return *failure == TFatalErrorAnswer::Ignore ? TWriteResult::Ignored : TWriteResult::Failed;
    std::memcpy(stored.get(), aBuffer, WavTmpBlockBytes);
    return TWriteResult::Written;
}

TWavTmpStream::TWriteResult TWavTmpStream::WriteToFile(int32_t aBlock, const TStereoSample* aBuffer)
{
    if (!MaybeFlush() || !SettleWrites(false))
        return TWriteResult::Failed;
    const int file = aBlock / BlocksPerFile;
    // pwrite does not change the data; the cast only serves the shared transfer loop.
    auto* data = const_cast<TStereoSample*>(aBuffer);
    // Through the system's cache a write is a copy into memory; without it the disk is waited
    // for, which the store's thread does instead.
    const bool here = writeCache;
    const auto failure = RetryUntilDone(
        [&] {
            return EnsureFile(file) &&
                   (!here || (TransferAll(files[file].Handle.Get(), data, true, OffsetInFile(aBlock)) &&
                              files[file].Behind.Written(OffsetInFile(aBlock), WavTmpBlockBytes)));
        },
        [&] { return ShowTempWriteError(StorageFileName(file)); }, OnFatalErrorAbort);
    if (failure)
        return *failure == TFatalErrorAnswer::Ignore ? TWriteResult::Ignored : TWriteResult::Failed;
    while (!here && writer.Write(files[file].Handle.Get(), &files[file].Behind, OffsetInFile(aBlock), aBuffer,
                                 WavTmpBlockBytes, aBlock))
        if (!SettleWrites(false))
            return TWriteResult::Failed;
    ignored.reset(size_t(aBlock));
    files[file].Dirty = true;
    if (!flushPending) {
        flushPending = true;
        nextFlush = std::chrono::steady_clock::now() + FlushInterval;
    }
    return TWriteResult::Written;
}

bool TWavTmpStream::SettleWrites(bool aWaitForAll)
{
    std::optional<TBackgroundWriter::TFailure> failed = aWaitForAll ? writer.Wait() : writer.Failure();
    while (failed) {
        // The tag of a block is its number; of a file's sync, -1 - the file's number.
        const int tag = failed->Tag;
        const int file = tag >= 0 ? tag / BlocksPerFile : -1 - tag;
        bool again = false;
        const auto answer = RetryUntilDone(
            [&] {
                if (again) {
                    writer.Retry();
                    failed = writer.Wait();
                }
                again = true;
                return !failed || failed->Tag != tag;
            },
            [&] { return ShowTempWriteError(StorageFileName(file)); }, OnFatalErrorAbort);
        if (answer == TFatalErrorAnswer::Abort) {
            writer.Discard();
            return false;
        }
        if (answer == TFatalErrorAnswer::Ignore) {
            if (tag >= 0)
                ignored.set(size_t(tag));
            writer.Skip();
            failed = aWaitForAll ? writer.Wait() : writer.Failure();
        }
    }
    return true;
}

bool TWavTmpStream::MaybeFlush()
{
    if (!flushPending || std::chrono::steady_clock::now() < nextFlush)
        return true;
    const bool flushed = FlushTick();
    nextFlush = std::chrono::steady_clock::now() + FlushInterval;
    return flushed;
}

bool TWavTmpStream::FlushTick()
{
    if (!SettleWrites(false))
        return false;
    for (int i = 1; i <= FileCount; ++i) {
        const int n = (lastFlushed + i) % FileCount;
        if (files[n].Handle.Valid() && files[n].Dirty) {
            files[n].Dirty = false;
            lastFlushed = n;
            // Behind the blocks still on their way, on the store's thread; its failure is answered
            // as theirs is.
            if (!writeCache) {
                while (writer.Sync(files[n].Handle.Get(), -1 - n))
                    if (!SettleWrites(false))
                        return false;
                return true;
            }
            // The blocks are on the disk only once the sync says so: a failure there is a
            // failure to write them.
            const auto failure =
                RetryUntilDone([&] { return ::fdatasync(files[n].Handle.Get()) == 0; },
                               [&] { return ShowTempWriteError(StorageFileName(n)); }, OnFatalErrorAbort);
            return !failure || *failure == TFatalErrorAnswer::Ignore;
        }
    }
    flushPending = false;
    lastFlushed = 0;
    return true;
}
