#include "samplestore/WavTmpStream.h"

#include "samplestore/WavTmpStreamErrors.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "storage files hold little-endian floats");

namespace {

bool TransferAll(int fd, void* data, bool write, int64_t offset)
{
    auto* bytes = static_cast<char*>(data);
    int64_t done = 0;
    while (done < WavTmpBlockBytes) {
        const ssize_t n = write ? ::pwrite(fd, bytes + done, size_t(WavTmpBlockBytes - done), offset + done)
                                : ::pread(fd, bytes + done, size_t(WavTmpBlockBytes - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // an error, or the end of a file that should hold the block
        done += n;
    }
    return true;
}

int64_t OffsetInFile(int32_t Block) { return int64_t(Block % TWavTmpStream::BlocksPerFile) * WavTmpBlockBytes; }

}   // namespace

TWavTmpStream::TFileHandle& TWavTmpStream::TFileHandle::operator=(TFileHandle&& other) noexcept
{
    if (this != &other) {
        Reset();
        fd = other.fd;
        other.fd = -1;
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

bool TWavTmpStream::Open(const std::string& Name, bool WriteCache)
{
    Close();
    writeCache = WriteCache;
    baseName = TrimBlanks(Name);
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
    for (auto& block : memoryBlocks)
        block.reset();
    CloseFiles(0);
    highestBlock = -1;
}

void TWavTmpStream::CloseFiles(int First)
{
    for (int n = First; n < FileCount; ++n) {
        files[n].Behind = TWriteBehind();
        files[n].Handle.Reset();   // the files have no name: closing deletes them
        files[n].Dirty = false;
    }
}

void TWavTmpStream::Truncate(int32_t First)
{
    First = std::max(First, 0);
    if (memoryMode) {
        for (int32_t b = First; b < int32_t(memoryBlocks.size()); ++b)
            memoryBlocks[b].reset();
    } else if (First < FileCount * BlocksPerFile) {
        const int file = First / BlocksPerFile;
        if (files[file].Handle.Valid()) {
            // Should shrinking fail, the space stays taken until the file closes; the blocks
            // above First are unused either way.
            [[maybe_unused]] const int result = ::ftruncate(files[file].Handle.Get(), OffsetInFile(First));
        }
        CloseFiles(file + 1);
    }
    // Nothing written stays nothing written: no read may reach a file that was never filled.
    if (highestBlock >= First)
        highestBlock = First - 1;
}

std::string TWavTmpStream::StorageFileName(int File) const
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
    std::snprintf(number, sizeof number, "~%02X~", File & 0xFF);
    return TrimBlanks(stem) + number + extension;
}

bool TWavTmpStream::EnsureFile(int File)
{
    TStorageFile& file = files[File];
    if (file.Handle.Valid())
        return true;
    const int flags = O_RDWR | O_CLOEXEC;
    const std::string name = StorageFileName(File);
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

int64_t TWavTmpStream::FileSize(int File) const
{
    struct stat info {};
    if (!files[File].Handle.Valid() || ::fstat(files[File].Handle.Get(), &info) != 0)
        return -1;
    return info.st_size;
}

bool TWavTmpStream::ReadBlock(int32_t Block, TStereoSample* Buffer)
{
    if (Block < 0 || Block >= WavTmpMaxBlocks || highestBlock < Block) {
        std::memset(Buffer, 0, WavTmpBlockBytes);
        return true;
    }
    if (memoryMode) {
        if (const auto& stored = memoryBlocks[Block])
            std::memcpy(Buffer, stored.get(), WavTmpBlockBytes);
        else
            std::memset(Buffer, 0, WavTmpBlockBytes);
        return true;
    }
    MaybeFlush();
    const int file = Block / BlocksPerFile;
    const auto failure = RetryUntilDone(
        [&] { return EnsureFile(file) && TransferAll(files[file].Handle.Get(), Buffer, false, OffsetInFile(Block)); },
        [&] {
            std::memset(Buffer, 0, WavTmpBlockBytes);   // a failed read always leaves silence
            return ShowTempReadError(StorageFileName(file));
        },
        OnFatalErrorAbort);
    return !failure || *failure == TFatalErrorAnswer::Ignore;
}

bool TWavTmpStream::WriteBlock(int32_t Block, const TStereoSample* Buffer)
{
    if (Block < 0 || Block >= WavTmpMaxBlocks)
        return false;
    const TWriteResult result = memoryMode ? StoreInMemory(Block, Buffer) : WriteToFile(Block, Buffer);
    // An ignored failure goes on as if written, but reads must not expect the block in storage.
    if (result == TWriteResult::Written && highestBlock < Block)
        highestBlock = Block;
    return result != TWriteResult::Failed;
}

TWavTmpStream::TWriteResult TWavTmpStream::StoreInMemory(int32_t Block, const TStereoSample* Buffer)
{
    auto& stored = memoryBlocks[Block];
    // Running out of memory is a write failure like any other: the user chooses what happens.
    const auto failure = RetryUntilDone(
        [&] {
            try {
                if (!stored)
                    stored = std::make_unique_for_overwrite<TStereoSample[]>(WavTmpBlockFrames);
                return true;
            } catch (const std::bad_alloc&) {
                return false;
            }
        },
        ShowTempMemoryError, OnFatalErrorAbort);
    if (failure)
        return *failure == TFatalErrorAnswer::Ignore ? TWriteResult::Ignored : TWriteResult::Failed;
    std::memcpy(stored.get(), Buffer, WavTmpBlockBytes);
    return TWriteResult::Written;
}

TWavTmpStream::TWriteResult TWavTmpStream::WriteToFile(int32_t Block, const TStereoSample* Buffer)
{
    MaybeFlush();
    const int file = Block / BlocksPerFile;
    // pwrite does not change the data; the cast only serves the shared transfer loop.
    auto* data = const_cast<TStereoSample*>(Buffer);
    const auto failure = RetryUntilDone(
        [&] {
            return EnsureFile(file) && TransferAll(files[file].Handle.Get(), data, true, OffsetInFile(Block)) &&
                   files[file].Behind.Written(OffsetInFile(Block), WavTmpBlockBytes);
        },
        [&] { return ShowTempWriteError(StorageFileName(file)); }, OnFatalErrorAbort);
    if (failure)
        return *failure == TFatalErrorAnswer::Ignore ? TWriteResult::Ignored : TWriteResult::Failed;
    files[file].Dirty = true;
    if (!flushPending) {
        flushPending = true;
        nextFlush = std::chrono::steady_clock::now() + FlushInterval;
    }
    return TWriteResult::Written;
}

void TWavTmpStream::MaybeFlush()
{
    if (flushPending && std::chrono::steady_clock::now() >= nextFlush) {
        FlushTick();
        nextFlush = std::chrono::steady_clock::now() + FlushInterval;
    }
}

void TWavTmpStream::FlushTick()
{
    for (int i = 1; i <= FileCount; ++i) {
        const int n = (lastFlushed + i) % FileCount;
        if (files[n].Handle.Valid() && files[n].Dirty) {
            ::fdatasync(files[n].Handle.Get());
            files[n].Dirty = false;
            lastFlushed = n;
            return;
        }
    }
    flushPending = false;
    lastFlushed = 0;
}
