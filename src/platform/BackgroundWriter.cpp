/*
 * Takes byte ranges and sync requests into a bounded queue and carries them out one at a time on a
 * single worker thread. Write and Sync wait for room, append an entry and wake the worker; Run
 * works on the head with the lock released, then keeps its buffer for reuse. One mutex guards the
 * queue, the spare buffers, the failure and the two flags, and one condition variable announces
 * changes to them. After a failure the worker starts nothing more, and Write, Sync and Wait return
 * that failure until Retry, Skip or Discard clears it.
 */
#include "platform/BackgroundWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <unistd.h>

namespace {

// errno of the failure, 0 when every byte is written and on its way (or, for a sync, on the disk).
int WriteRange(int aFd, TWriteBehind* aBehind, int64_t aOffset, std::span<const uint8_t> aBytes, bool aSync)
{
    if (aSync)
        return ::fdatasync(aFd) == 0 ? 0 : errno;
    size_t done = 0;
    // pwrite may take fewer bytes than offered: if 4 of 10 go, the next round writes 6 at the
    // offset plus 4.
    while (done < aBytes.size()) {
        const ssize_t n = ::pwrite(aFd, aBytes.data() + done, aBytes.size() - done, aOffset + int64_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // No progress and no errno would repeat forever, so it is reported as a full disk.
        if (n == 0)
            return ENOSPC;
        done += size_t(n);
    }
    if (aBehind && !aBehind->Written(aOffset, int64_t(aBytes.size())))
        return errno;
    return 0;
}

}   // namespace

TBackgroundWriter::TBackgroundWriter(size_t aDepth) : depth(aDepth < 1 ? 1 : aDepth) {}

TBackgroundWriter::~TBackgroundWriter()
{
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

std::optional<TBackgroundWriter::TFailure> TBackgroundWriter::Write(int aFd, TWriteBehind* aBehind, int64_t aOffset,
                                                                    const void* aData, size_t aBytes, int aTag)
{
    std::vector<uint8_t> buffer;
    {
        std::unique_lock lock(mutex);
        if (const auto failed = WaitForRoom(lock))
            return failed;
        buffer = PopSpare();
    }
    // Copied with the lock released, so a large range does not hold up the worker; a spare buffer
    // brings its old capacity along.
    const auto* from = static_cast<const uint8_t*>(aData);
    buffer.assign(from, from + aBytes);
    return Write(aFd, aBehind, aOffset, std::move(buffer), aBytes, aTag);
}

std::optional<TBackgroundWriter::TFailure> TBackgroundWriter::Write(int aFd, TWriteBehind* aBehind, int64_t aOffset,
                                                                    std::vector<uint8_t> aBuffer, size_t aBytes,
                                                                    int aTag)
{
    std::unique_lock lock(mutex);
    if (const auto failed = WaitForRoom(lock))
        return failed;
    // Run forms a span over this many bytes, so the count must not exceed the buffer: 100 asked of
    // 64 gives 64.
    const size_t bytes = std::min(aBytes, aBuffer.size());
    queue.push_back({aFd, aBehind, aOffset, std::move(aBuffer), bytes, aTag, false});
    Start();
    return std::nullopt;
}

std::vector<uint8_t> TBackgroundWriter::TakeSpare()
{
    const std::lock_guard lock(mutex);
    return PopSpare();
}

std::vector<uint8_t> TBackgroundWriter::PopSpare()
{
    if (spare.empty())
        return {};
    std::vector<uint8_t> buffer = std::move(spare.back());
    spare.pop_back();
    return buffer;
}

std::optional<TBackgroundWriter::TFailure> TBackgroundWriter::Sync(int aFd, int aTag)
{
    std::unique_lock lock(mutex);
    if (const auto failed = WaitForRoom(lock))
        return failed;
    queue.push_back({aFd, nullptr, 0, {}, 0, aTag, true});
    Start();
    return std::nullopt;
}

std::optional<TBackgroundWriter::TFailure> TBackgroundWriter::WaitForRoom(std::unique_lock<std::mutex>& aLock)
{
    // A failure has to end the wait too: the stopped worker makes no more room. Callers must look
    // at the result before they queue.
    changed.wait(aLock, [&] { return failure || queue.size() < depth; });
    return failure;
}

void TBackgroundWriter::Start()
{
    if (!thread.joinable())
        thread = std::jthread([this](std::stop_token aStop) { Run(aStop); });
    changed.notify_all();
}

void TBackgroundWriter::Run(std::stop_token aStop)
{
    std::unique_lock lock(mutex);
    while (changed.wait(lock, aStop, [&] { return !queue.empty() && !failure && !holding; })) {
        // Only this thread removes the head while it is being written; ranges behind it may come.
        TRange& range = queue.front();
        writing = true;
        // Appending to a deque leaves references to its elements valid, so the range stays usable
        // while producers add more.
        lock.unlock();
        const int error =
            WriteRange(range.Fd, range.Behind, range.Offset, std::span(range.Buffer).first(range.Bytes), range.Sync);
        lock.lock();
        writing = false;
        if (error != 0) {
            // The range stays at the head: Retry writes it again from its first byte, Skip drops
            // it alone.
            failure = TFailure{error, range.Tag};
        } else {
            if (!range.Sync)
                spare.push_back(std::move(range.Buffer));
            queue.pop_front();
        }
        changed.notify_all();
    }
}

std::optional<TBackgroundWriter::TFailure> TBackgroundWriter::Wait()
{
    std::unique_lock lock(mutex);
    // The head leaves the queue after its write has ended, so an empty queue also means that
    // nothing is under way.
    changed.wait(lock, [&] { return failure || queue.empty(); });
    return failure;
}

std::optional<TBackgroundWriter::TFailure> TBackgroundWriter::Failure()
{
    const std::lock_guard lock(mutex);
    return failure;
}

void TBackgroundWriter::Resume(bool aDropHead)
{
    const std::lock_guard lock(mutex);
    // Without a failure the head may be in the middle of its write, and must not be dropped.
    if (!failure)
        return;
    if (aDropHead && !queue.empty())
        queue.pop_front();
    failure.reset();
    changed.notify_all();
}

void TBackgroundWriter::Retry() { Resume(false); }

void TBackgroundWriter::Skip() { Resume(true); }

void TBackgroundWriter::Discard()
{
    std::unique_lock lock(mutex);
    // Keeps Run from taking another range once the current one ends; clearing the queue would
    // destroy that range under it.
    holding = true;
    changed.wait(lock, [&] { return !writing; });
    queue.clear();
    // The write just waited for may itself have failed, and its range is gone now.
    failure.reset();
    holding = false;
    changed.notify_all();
}
