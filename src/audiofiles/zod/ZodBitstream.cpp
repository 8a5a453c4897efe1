/*
 * Moves bit fields between integers and a byte buffer through one position that reads and writes
 * share. WriteBits and ReadBits work one byte's share at a time, and the single-bit and alignment
 * calls go through them. Running past the end sets a flag, so a caller can check Overrun once
 * after a series of calls.
 */
#include "audiofiles/zod/ZodBitstream.h"

#include <algorithm>
#include <stdexcept>
#include <string>

void TZodBitStream::SetBuffer(std::span<uint8_t> aBytes)
{
    bytes = aBytes;
    Reset();
}

void TZodBitStream::Reset()
{
    position = 0;
    overrun = false;
}

void TZodBitStream::CheckCount(int aCount)
{
    if (aCount < 0 || aCount > MaxFieldBits)
        throw std::invalid_argument("a bit field of " + std::to_string(aCount) + " bits");
}

void TZodBitStream::WriteBit(bool aBit) { WriteBits(aBit ? 1 : 0, 1); }

void TZodBitStream::WriteBits(uint32_t aValue, int aCount)
{
    CheckCount(aCount);
    uint64_t value = aValue;
    int left = aCount;
    while (left > 0) {
        const size_t byte = position / 8;
        if (byte >= bytes.size()) {
            overrun = true;
            position += size_t(left);
            return;
        }
        // As many bits as fit into the rest of this byte.
        const int shift = int(position % 8);
        const int take = std::min(left, 8 - shift);
        const unsigned mask = ((1u << take) - 1u) << shift;
        // Only the masked bits change, so a field can be filled in later without harming its
        // neighbours. At position 6, the 5-bit value 22 puts its low 2 bits here and the other 3
        // into the next byte.
        bytes[byte] = uint8_t((bytes[byte] & ~mask) | ((unsigned(value) << shift) & mask));
        value >>= take;
        left -= take;
        position += size_t(take);
    }
}

// Position 13 gives 3 bits, and the outer % 8 makes an aligned position write none.
void TZodBitStream::ByteAlign() { WriteBits(0, int((8 - position % 8) % 8)); }

bool TZodBitStream::ReadBit() { return ReadBits(1) != 0; }

uint32_t TZodBitStream::ReadBits(int aCount)
{
    CheckCount(aCount);
    uint64_t result = 0;
    int got = 0;
    while (got < aCount) {
        const size_t byte = position / 8;
        if (byte >= bytes.size()) {
            // The missing bits read as zeros.
            overrun = true;
            position += size_t(aCount - got);
            break;
        }
        const int shift = int(position % 8);
        const int take = std::min(aCount - got, 8 - shift);
        result |= uint64_t((bytes[byte] >> shift) & ((1u << take) - 1u)) << got;
        got += take;
        position += size_t(take);
    }
    return uint32_t(result);
}

void TZodBitStream::Seek(size_t aPosition)
{
    position = aPosition;
    // The exact end is still allowed, and seeking back does not clear an earlier overrun.
    if (position > SizeInBits())
        overrun = true;
}
