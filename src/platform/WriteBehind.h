#pragma once
// Writing huge files without crowding the system's file cache: what is written is sent to the
// disk as soon as a megabyte of it has gathered, and once later writes have followed it, it is
// waited for and dropped from the cache. The writer does not wait for the disk on every write, and the cache does not
// fill up behind it. Serves one file descriptor, which it does not own; one thread at a time.
#include <cstdint>
#include <deque>

class TWriteBehind {
public:
    // Bytes that may be on their way to the disk before the oldest range is waited for.
    static constexpr int64_t InFlightBytes = int64_t(8) << 20;
    // Adjoining writes are sent to the disk together once they reach this many bytes: each
    // sending costs the disk queue a round of its own, whatever its length.
    static constexpr int64_t SendBytes = int64_t(1) << 20;

    TWriteBehind() = default;   // serves no file: every call succeeds and does nothing
    explicit TWriteBehind(int aFd) : fd(aFd) {}

    // After a successful write of Bytes bytes at Offset. False, with errno set, when the disk
    // reported an error for one of the older ranges it waited for.
    bool Written(int64_t aOffset, int64_t aBytes);
    // Waits for every range still on its way and drops it from the cache; false, with errno set,
    // on a disk error.
    bool Drain();

private:
    struct TRange {
        int64_t Offset;
        int64_t Bytes;
    };
    bool Send();   // the pending range, when there is one
    bool Retire(const TRange& aRange);
    bool RetireOldest();
    // Where the file system cannot start or wait for writes of a range, the cache keeps the
    // pages as it would anyway; that is no error of the write.
    bool Unsupported(int aError);

    int fd = -1;
    TRange pending{0, 0};          // written, not yet sent
    std::deque<TRange> inFlight;   // oldest first
    int64_t inFlightBytes = 0;
};
