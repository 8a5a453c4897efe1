#pragma once
// Reads an MP3 file through 8 cached windows, each the data from a 64 KB boundary plus 4 KB, so
// that the byte-by-byte header search and the frame reads rarely touch the file.
#include "samplestore/WavBase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMP3FileCache {
public:
    static constexpr int64_t BlockSize = 65536;
    // The extra 4 KB serve a read that starts near the end of a block from one slot.
    static constexpr int64_t SlotSize = 69632;
    static constexpr size_t SlotCount = 8;

    bool Open(const std::string& aFileName);
    void Close();
    bool IsOpen() const { return stream != nullptr; }

    // Copies up to Count bytes from the position, never beyond the end of the file, and
    // advances the position by the bytes copied.
    int64_t Read(void* aBuffer, int64_t aCount);
    // The byte at the position, advancing it; 0 when none could be read.
    uint8_t ReadByte();
    bool Eof() const { return position >= size; }
    int64_t Position() const { return position; }
    void SetPosition(int64_t aValue) { position = std::clamp<int64_t>(aValue, 0, size); }
    int64_t Size() const { return size; }

private:
    struct TSlot {
        int64_t Block = -1;   // -1: empty
        int64_t Valid = 0;    // bytes read into Data
        std::vector<uint8_t> Data;
    };

    // The slot holding the position's block, loaded when no slot holds it; null on a read error.
    const TSlot* SlotAt(int64_t aPosition);

    TFileStream stream;
    int64_t size = 0;
    int64_t position = 0;
    std::array<TSlot, SlotCount> cacheSlots;
    size_t nextSlot = 0;
    const TSlot* current = nullptr;
};
