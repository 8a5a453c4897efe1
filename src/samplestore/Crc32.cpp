/*
 * Computes a CRC-32 a byte at a time through a 256-entry table built at compile time; the state
 * carries over between calls, so data may arrive in pieces.
 */
#include "samplestore/Crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Table = MakeTable();

}   // namespace

void TCrc32::Update(const void* aData, size_t aCount) noexcept
{
    const auto* bytes = static_cast<const uint8_t*>(aData);
    for (size_t i = 0; i < aCount; ++i)
        state = Table[(state ^ bytes[i]) & 0xFF] ^ (state >> 8);
}
