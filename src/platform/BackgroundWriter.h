#pragma once
// Writes byte ranges into files on a thread of its own, in the order they were handed over, so
// that whoever produces the bytes does not wait for the disk meanwhile. A write that fails stops
// the writer with that range still at the head of the queue until the owner says what becomes
// of it; nothing written after a failure can overtake it.
#include "platform/WriteBehind.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TBackgroundWriter {
public:
    struct TFailure {
        int Error;   // errno of the failed write
        int Tag;     // as handed over with the range
    };

    // At most Depth ranges wait; a further Write waits for room. The thread starts with the first
    // range.
    explicit TBackgroundWriter(size_t aDepth);
    ~TBackgroundWriter();   // drops what still waits, after the write under way
    TBackgroundWriter(const TBackgroundWriter&) = delete;
    TBackgroundWriter& operator=(const TBackgroundWriter&) = delete;

    // Copies Bytes bytes from Data to go to Fd at Offset, then through Behind (when given: the
    // caller's, which only the writer touches until the next Wait or Discard). Nothing is queued
    // while a failure waits for an answer: that failure is returned instead.
    std::optional<TFailure> Write(int aFd, TWriteBehind* aBehind, int64_t aOffset, const void* aData, size_t aBytes,
                                  int aTag);
    // As Write, but takes Buffer itself, whose first Bytes bytes go, instead of copying them: for a
    // producer that fills whole buffers and takes the next one from TakeSpare.
    std::optional<TFailure> Write(int aFd, TWriteBehind* aBehind, int64_t aOffset, std::vector<uint8_t> aBuffer,
                                  size_t aBytes, int aTag);
    // A buffer whose range is written, to be filled anew (empty when none is spare), so that
    // buffers handed over go round instead of being allocated for every range.
    std::vector<uint8_t> TakeSpare();
    // Puts what was written to Fd so far on the disk (fdatasync), after the ranges before it.
    std::optional<TFailure> Sync(int aFd, int aTag);
    // Waits until every range is written, or until a write failed (which is returned and stays
    // until answered).
    std::optional<TFailure> Wait();
    std::optional<TFailure> Failure();   // the failure that waits for an answer, without waiting

    // The answers to a failure: write the failed range again, give it up and go on with the rest,
    // or give up everything that waits.
    void Retry();
    void Skip();
    void Discard();

private:
    struct TRange {
        int Fd;
        TWriteBehind* Behind;
        int64_t Offset;
        std::vector<uint8_t> Buffer;
        size_t Bytes;   // the first ones of Buffer go
        int Tag;
        bool Sync;
    };
    std::optional<TFailure> WaitForRoom(std::unique_lock<std::mutex>& aLock);
    std::vector<uint8_t> PopSpare();   // under the lock
    void Start();                      // under the lock: the thread, when not yet there, and the news
    void Run(std::stop_token aStop);
    void Resume(bool aDropHead);

    const size_t depth;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<TRange> queue;                  // the head is the one being written
    std::vector<std::vector<uint8_t>> spare;   // buffers of written ranges, to be used again
    bool writing = false;
    bool holding = false;   // no further range starts: Discard waits for the one under way
    std::optional<TFailure> failure;
    std::jthread thread;   // last: it stops and joins before the rest goes
};
