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

bool TFrameRing::Overwrite(std::span<const TStereoSample> aFrames) noexcept
{
    const int64_t size = int64_t(frames.size());
    const int64_t count = int64_t(aFrames.size());
    const int64_t end = written.load(std::memory_order_relaxed) + count;
    // Of more than the ring holds only the end can stay.
    const std::span<const TStereoSample> kept = aFrames.last(size_t(std::min(count, size)));
    // Announced before the frames change: a reader that copied any of them sees it afterwards.
    head.store(end, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const int64_t start = (end - int64_t(kept.size())) % size;
    const int64_t first = std::min(int64_t(kept.size()), size - start);
    std::copy_n(kept.begin(), first, frames.begin() + start);
    std::copy_n(kept.begin() + first, int64_t(kept.size()) - first, frames.begin());
    written.store(end, std::memory_order_release);
    return end - taken.load(std::memory_order_acquire) > capacity;
}

int64_t TFrameRing::Unread() const noexcept { return std::min(Queued(), capacity); }

int64_t TFrameRing::Read(std::span<TStereoSample> aFrames) noexcept
{
    for (;;) {
        const int64_t end = written.load(std::memory_order_acquire);
        const int64_t at = std::max(taken.load(std::memory_order_relaxed), end - capacity);
        const int64_t n = std::min(int64_t(aFrames.size()), end - at);
        CopyOut(at, aFrames.first(size_t(n)));
        if (StillThere(at)) {
            taken.store(at + n, std::memory_order_release);
            return n;
        }
    }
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
    // Write goes at most Capacity frames past the consumer's total, so the Reserve frames before
    // that total, and everything after it, stay as they are while it looks; after Overwrite the
    // copy is checked and taken again.
    const int64_t count = int64_t(aFrames.size());
    for (;;) {
        const int64_t end = written.load(std::memory_order_acquire);
        if (count > end || count > reserve + std::min(end - taken.load(std::memory_order_relaxed), capacity))
            return false;
        CopyOut(end - count, aFrames);
        if (StillThere(end - count))
            return true;
    }
}

bool TFrameRing::StillThere(int64_t aFrom) const noexcept
{
    std::atomic_thread_fence(std::memory_order_acquire);
    return head.load(std::memory_order_relaxed) <= aFrom + int64_t(frames.size());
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
