#pragma once
// The last Size bytes of a stream, addressed by their 64-bit offset in the stream: what a
// capture delivers until its reader takes it, or what a playback still holds at the device.
// Not locked: its owner keeps writer and reader apart.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TByteRing {
public:
    explicit TByteRing(int64_t aSize = 0);

    int64_t Size() const { return int64_t(bytes.size()); }
    int64_t Filled() const { return filled; }         // bytes pushed since the last Clear
    int64_t Delivered() const { return delivered; }   // bytes taken by Read since the last Clear
    int64_t Unread() const { return filled - delivered; }
    // Room before a push would overwrite bytes that Read has not taken yet.
    int64_t Free() const { return Size() - Unread(); }

    // Appends bytes at the end of the stream; the oldest go where the ring is full. A writer that
    // must not lose unread bytes pushes at most Free().
    void Push(std::span<const std::byte> aBytes);
    // The next bytes at the reader's offset; false (nothing taken) when fewer are unread.
    bool Read(std::span<std::byte> aDest);
    // The bytes at stream offset At without taking them; false when they are not all held.
    bool CopyAt(int64_t aAt, std::span<std::byte> aDest) const;
    void Clear();   // offsets back to 0

private:
    std::vector<std::byte> bytes;
    int64_t filled = 0;
    int64_t delivered = 0;
};
