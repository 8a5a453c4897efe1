#pragma once
// Packs and reads the bits of a ZOD frame in a caller-owned byte buffer. Stream bit n is bit
// (n mod 8) of byte n div 8, and multi-bit fields go least significant bit first. Access beyond
// the buffer never touches memory outside it: reads give zero bits, writes are dropped, and
// Overrun() says so until the next Reset or SetBuffer.
#include <cstddef>
#include <cstdint>
#include <span>

class TZodBitStream {
public:
    static constexpr int MaxFieldBits = 32;

    // Attaches the buffer and resets.
    void SetBuffer(std::span<uint8_t> aBytes);
    // Bit position 0; forgets an overrun.
    void Reset();

    void WriteBit(bool aBit);
    // The low Count (0..32) bits of Value, bit 0 first; higher bits of Value are ignored.
    void WriteBits(uint32_t aValue, int aCount);
    // Zero bits up to the next byte boundary.
    void ByteAlign();

    bool ReadBit();
    // Count (0..32) bits; the first bit read becomes bit 0 of the result.
    uint32_t ReadBits(int aCount);

    // Moves to a bit position, e.g. back to a size field that is filled in later. A position
    // beyond the buffer's end counts as an overrun.
    void Seek(size_t aPosition);
    size_t Position() const { return position; }
    size_t SizeInBits() const { return bytes.size() * 8; }
    // Some read or write reached beyond the buffer since the last Reset or SetBuffer.
    bool Overrun() const { return overrun; }

private:
    static void CheckCount(int aCount);

    std::span<uint8_t> bytes;
    size_t position = 0;
    bool overrun = false;
};
