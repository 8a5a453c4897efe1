#pragma once
// Reading the frames of ID3v2 tags of versions 2.2, 2.3 and 2.4 into the frames of a version
// 2.3 tag, which is what the program keeps and writes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace id3v2 {

struct TRawFrame {
    std::string ID;
    uint16_t Flags = 0;
    std::vector<uint8_t> Data;
};

uint32_t Syncsafe(const uint8_t* aBytes);   // four bytes of seven bits, most significant first
void PutSyncsafe(uint8_t* aBytes, uint32_t aValue);
bool IsSyncsafe(const uint8_t* aBytes);   // no byte has its top bit set
// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::vector<uint8_t> Resync(std::span<const uint8_t> aBytes);

// The frames of a tag area (the bytes behind the 10-byte header) of the given major version
// and header flags, in file order, as version 2.3 frames. Reading stops at padding, at a frame
// that would run past the area and at anything that is not a frame header.
std::vector<TRawFrame> ParseFrames(int aVersion, uint8_t aTagFlags, std::vector<uint8_t> aArea);

}   // namespace id3v2
