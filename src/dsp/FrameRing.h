#pragma once
// A ring of stereo frames between exactly one producer thread and one consumer thread, without
// locks: each side writes only its own 64-bit total, and the totals never wrap. With Write the
// producer never writes over frames the consumer has not taken, and keeps clear of the newest
// Reserve frames the consumer took, so that those can still be looked at from either side. With
// Overwrite (a capture whose newest sound matters more than its oldest) it writes on regardless;
// the consumer then skips what was overwritten and copies again what changed under its copy.
#include "dsp/StereoSample.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

class TFrameRing {
public:
    // Capacity frames may be queued; Reserve more are kept for looking back (input meters).
    explicit TFrameRing(int64_t aCapacity, int64_t aReserve = 0);
    TFrameRing(const TFrameRing&) = delete;
    TFrameRing& operator=(const TFrameRing&) = delete;

    int64_t Capacity() const noexcept { return capacity; }
    int64_t Reserve() const noexcept { return reserve; }

    // Either side.
    int64_t Written() const noexcept { return written.load(std::memory_order_acquire); }
    int64_t Taken() const noexcept { return taken.load(std::memory_order_acquire); }
    int64_t Queued() const noexcept { return Written() - Taken(); }

    // Producer side.
    int64_t Free() const noexcept { return capacity - Queued(); }
    // Appends as many frames as there is room for and returns how many.
    int64_t Write(std::span<const TStereoSample> aFrames) noexcept;
    // Appends all frames, over the oldest unread ones where there is no room; true when unread
    // frames were lost so.
    bool Overwrite(std::span<const TStereoSample> aFrames) noexcept;
    // The oldest Frames.size() frames still queued, left in the ring; false when fewer are queued.
    bool PeekOldest(std::span<TStereoSample> aFrames) const noexcept;

    // Consumer side.
    // Frames that Read can take: the queued ones, of which Overwrite leaves the newest Capacity.
    int64_t Unread() const noexcept;
    // Takes up to Frames.size() frames, skipping any that were overwritten, and returns how many.
    int64_t Read(std::span<TStereoSample> aFrames) noexcept;
    // The newest Frames.size() frames written, taken or not, left in the ring; false when fewer
    // were ever written or more are asked for than Reserve keeps.
    bool PeekNewest(std::span<TStereoSample> aFrames) const noexcept;

private:
    void CopyOut(int64_t aFrom, std::span<TStereoSample> aFrames) const noexcept;
    // After a copy from From on: whether the producer has not begun to write over it meanwhile.
    bool StillThere(int64_t aFrom) const noexcept;

    int64_t capacity;
    int64_t reserve;
    std::vector<TStereoSample> frames;   // capacity + reserve; frame n of the stream at n mod size
    std::atomic<int64_t> written{0};     // the producer's total
    std::atomic<int64_t> taken{0};       // the consumer's total
    std::atomic<int64_t> head{0};        // Overwrite's total once its write under way is done
};
