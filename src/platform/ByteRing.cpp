/*
 * Keeps the newest bytes of a stream in a fixed buffer. Two stream offsets that only grow between
 * calls of Clear, the end of what was pushed and the reader's place, are turned into buffer
 * positions by the remainder of the size.
 */
#include "platform/ByteRing.h"

#include <algorithm>
#include <cstring>

TByteRing::TByteRing(int64_t aSize) : bytes(size_t(std::max<int64_t>(aSize, 0))) {}

void TByteRing::Push(std::span<const std::byte> aBytes)
{
    const int64_t size = Size();
    if (size == 0)
        return;
    // Of a push larger than the ring only its end can stay.
    const int64_t keep = std::min<int64_t>(int64_t(aBytes.size()), size);
    const std::byte* from = aBytes.data() + (int64_t(aBytes.size()) - keep);
    // With size 8 and 6 bytes pushed, 5 more go to position 6: two fit there, three wrap to the
    // front, and the reader's offset becomes at least 3.
    const int64_t at = (filled + int64_t(aBytes.size()) - keep) % size;
    const int64_t first = std::min(keep, size - at);
    std::memcpy(bytes.data() + at, from, size_t(first));
    std::memcpy(bytes.data(), from + first, size_t(keep - first));
    filled += int64_t(aBytes.size());
    delivered = std::max(delivered, filled - size);   // what was overwritten is gone for the reader
}

bool TByteRing::CopyAt(int64_t aAt, std::span<std::byte> aDest) const
{
    const int64_t count = int64_t(aDest.size());
    const int64_t size = Size();
    if (aAt < std::max<int64_t>(0, filled - size) || aAt + count > filled)
        return false;
    // Also keeps a ring of size 0 away from the remainder below, which would divide by zero.
    if (count == 0)
        return true;
    const int64_t at = aAt % size;
    const int64_t first = std::min(count, size - at);
    std::memcpy(aDest.data(), bytes.data() + at, size_t(first));
    std::memcpy(aDest.data() + first, bytes.data(), size_t(count - first));
    return true;
}

bool TByteRing::Read(std::span<std::byte> aDest)
{
    if (!CopyAt(delivered, aDest))
        return false;
    delivered += int64_t(aDest.size());
    return true;
}

void TByteRing::Clear()
{
    filled = 0;
    delivered = 0;
}
