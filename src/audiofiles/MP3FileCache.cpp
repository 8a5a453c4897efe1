/*
 * Serves reads from a few windows of the file: a read stays in the current slot while that holds
 * all of it, otherwise the slot of the position's block is looked up or loaded. Reads give nothing
 * until Open has succeeded, and Close empties the slots so that no block of an earlier file is
 * found again.
 */
#include "audiofiles/MP3FileCache.h"

#include <cstring>
#include <sys/stat.h>

bool TMP3FileCache::Open(const std::string& aFileName)
{
    Close();
    stream.reset(std::fopen(aFileName.c_str(), "rb"));
    struct stat info {};
    if (!stream || ::fstat(fileno(stream.get()), &info) != 0) {
        stream.reset();
        return false;
    }
    // The slots are the buffer: a second one inside the stream would only copy again.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    size = info.st_size;
    return true;
}

void TMP3FileCache::Close()
{
    stream.reset();
    size = position = 0;
    for (TSlot& s : cacheSlots) {
        s.Block = -1;
        s.Valid = 0;
    }
    nextSlot = 0;
    current = nullptr;
}

const TMP3FileCache::TSlot* TMP3FileCache::SlotAt(int64_t aPosition)
{
    const int64_t block = aPosition / BlockSize;
    for (const TSlot& s : cacheSlots)
        if (s.Block == block)
            return &s;
    TSlot& s = cacheSlots[nextSlot];
    // Slots are replaced in turn; a hit does not renew a slot.
    nextSlot = (nextSlot + 1) % SlotCount;
    s.Data.resize(size_t(SlotSize));
    // Marked empty first, so that after a failed seek no lookup matches this slot.
    s.Block = -1;
    if (::fseeko(stream.get(), block * BlockSize, SEEK_SET) != 0)
        return nullptr;
    s.Valid = int64_t(std::fread(s.Data.data(), 1, s.Data.size(), stream.get()));
    s.Block = block;
    return &s;
}

int64_t TMP3FileCache::Read(void* aBuffer, int64_t aCount)
{
    if (!stream || aCount <= 0 || position >= size)
        return 0;
    const auto holds = [&](const TSlot* aSlot) {
        const int64_t start = aSlot->Block * BlockSize;
        return position >= start && position + aCount <= start + aSlot->Valid;
    };
    if (!current || !holds(current))
        current = SlotAt(position);
    if (!current)
        return 0;
    const int64_t offset = position - current->Block * BlockSize;
    // A read is cut at the end of the slot's data: in a full slot, 10000 bytes from position 60000
    // give 69632 - 60000 = 9632. Reads of up to 4096 bytes fit, as even position 65535 has 4097
    // left.
    const int64_t n = std::clamp<int64_t>(current->Valid - offset, 0, aCount);
    std::memcpy(aBuffer, current->Data.data() + offset, size_t(n));
    position += n;
    return n;
}

uint8_t TMP3FileCache::ReadByte()
{
    uint8_t b = 0;
    return Read(&b, 1) == 1 ? b : 0;
}
