#include "dsp/FrameRing.h"

#include <algorithm>

TFrameRing::TFrameRing(int64_t aCapacity, int64_t aReserve)
    : capacity(std::max<int64_t>(aCapacity, 1)), reserve(std::max<int64_t>(aReserve, 0)),
      frames(size_t(capacity + reserve))
{
}

int64_t TFrameRing::Write(std::span<const TStereoSample> aFrames) noexcept
{
    const int64_t at = written.load(std::memory_order_relaxed);
    const int64_t n = std::min(int64_t(aFrames.size()), capacity - (at - taken.load(std::memory_order_acquire)));
    const int64_t size = int64_t(frames.size());
    const int64_t start = at % size;
    const int64_t first = std::min(n, size - start);
    std::copy_n(aFrames.begin(), first, frames.begin() + start);
    std::copy_n(aFrames.begin() + first, n - first, frames.begin());
    written.store(at + n, std::memory_order_release);
    return n;
}

int64_t TFrameRing::Read(std::span<TStereoSample> aFrames) noexcept
{
    const int64_t at = taken.load(std::memory_order_relaxed);
    const int64_t n = std::min(int64_t(aFrames.size()), written.load(std::memory_order_acquire) - at);
    CopyOut(at, aFrames.first(size_t(n)));
    taken.store(at + n, std::memory_order_release);
    return n;
}

bool TFrameRing::PeekOldest(std::span<TStereoSample> aFrames) const noexcept
{
    // Only the producer writes, so the queued frames cannot change under it while it looks.
    const int64_t at = taken.load(std::memory_order_acquire);
    if (written.load(std::memory_order_relaxed) - at < int64_t(aFrames.size()))
        return false;
    CopyOut(at, aFrames);
    return true;
}

bool TFrameRing::PeekNewest(std::span<TStereoSample> aFrames) const noexcept
{
    // The producer writes at most Capacity frames past the consumer's total, so the Reserve
    // frames before that total, and everything after it, stay as they are while it looks.
    const int64_t count = int64_t(aFrames.size());
    const int64_t end = written.load(std::memory_order_acquire);
    if (count > end || count > reserve + (end - taken.load(std::memory_order_relaxed)))
        return false;
    CopyOut(end - count, aFrames);
    return true;
}

void TFrameRing::CopyOut(int64_t aFrom, std::span<TStereoSample> aFrames) const noexcept
{
    const int64_t n = int64_t(aFrames.size());
    const int64_t size = int64_t(frames.size());
    const int64_t start = aFrom % size;
    const int64_t first = std::min(n, size - start);
    std::copy_n(frames.begin() + start, first, aFrames.begin());
    std::copy_n(frames.begin(), n - first, aFrames.begin() + first);
}
