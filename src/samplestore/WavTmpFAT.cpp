/*
 * Translates logical block numbers into storage slots and picks where a read comes from: the
 * stream for a stored block, else the source loader, else silence. Two tables are kept as mirror
 * images: whenever map[b] is p, reverseMap[p] is b, and both hold NotStored otherwise. Writing
 * claims a slot, while Truncate and Reset release them. Reading from the source stores nothing
 * here; ReadBlockEx just tells its caller that the block is worth writing.
 */
#include "samplestore/WavTmpFAT.h"

#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpStreamErrors.h"

#include <algorithm>
#include <cstring>

TWavTmpFAT::TWavTmpFAT()
{
    map.fill(NotStored);
    reverseMap.fill(NotStored);
}

TWavTmpFAT::~TWavTmpFAT() { Close(); }

void TWavTmpFAT::SetOnFatalErrorAbort(std::function<void()> aEvent)
{
    // Copied first and moved second; the other order would leave this class with an emptied
    // handler.
    onFatalErrorAbort = aEvent;
    stream.OnFatalErrorAbort = std::move(aEvent);
}

bool TWavTmpFAT::Open(const std::string& aName, TWavLoad* aLoader, bool aWriteCache)
{
    // Close empties both tables, which SetWavLoad would not do for a null loader.
    Close();
    SetWavLoad(aLoader);
    return stream.Open(aName, aWriteCache);
}

void TWavTmpFAT::Close()
{
    stream.Close();
    Reset();
}

void TWavTmpFAT::Reset()
{
    map.fill(NotStored);
    reverseMap.fill(NotStored);
    stream.FreeAll();
}

void TWavTmpFAT::SetWavLoad(TWavLoad* aLoader)
{
    wavLoad = aLoader;
    sourceCompressed = aLoader && aLoader->FormatType() != 1 && aLoader->FormatType() != 0xFFFE;
    if (aLoader)
        Reset();
}

bool TWavTmpFAT::ReadBlock(int32_t aBlock, TStereoSample* aBuffer, bool& aLoadedFromSource)
{
    aLoadedFromSource = false;
    if (aBlock < 0 || aBlock >= WavTmpMaxBlocks) {
        std::memset(aBuffer, 0, WavTmpBlockBytes);
        return true;
    }
    // Slots are below 0x8000, so this test also rules out NotStored (0xFFFF).
    const uint16_t physical = map[aBlock];
    if (physical < 0x8000)
        return stream.ReadBlock(physical, aBuffer);
    if (wavLoad) {
        aLoadedFromSource = true;
        return LoadFromSource(aBlock, aBuffer);
    }
    std::memset(aBuffer, 0, WavTmpBlockBytes);
    return true;
}

// Indexes the table unchecked, so the block must be in range.
bool TWavTmpFAT::HoldsData(int32_t aBlock) const
{
    return map[aBlock] != NotStored || (wavLoad && int64_t(aBlock) * WavTmpBlockFrames < wavLoad->NumSamples());
}

bool TWavTmpFAT::ReadBlockEx(int32_t aBlock, TStereoSample* aBuffer, bool& aMarkModified)
{
    bool loadedFromSource = false;
    const bool ok = ReadBlock(aBlock, aBuffer, loadedFromSource);
    aMarkModified = ok && sourceCompressed && loadedFromSource;
    return ok;
}

bool TWavTmpFAT::LoadFromSource(int32_t aBlock, TStereoSample* aBuffer)
{
    const int64_t first = int64_t(aBlock) * WavTmpBlockFrames;
    const auto readSource = [&] {
        // With N frames per block and a file of 2N + 5 frames, block 2 wants 5 frames and block 3
        // a count of zero or less, thus silence, provided N is at least 5.
        const int64_t wanted = std::min<int64_t>(WavTmpBlockFrames, wavLoad->NumSamples() - first);
        if (wanted <= 0) {   // past the end of the file: silence, no error
            std::memset(aBuffer, 0, WavTmpBlockBytes);
            return true;
        }
        int64_t got = 0;
        try {
            // A loader may hand out less than asked; keep reading until the block or the file ends.
            wavLoad->SetPosition(first);
            while (got < wanted) {
                const int64_t n = wavLoad->ReadSamples(aBuffer + got, wanted - got);
                if (n <= 0)
                    break;
                // The cap keeps the write position inside the block even if the loader reports
                // more than was asked.
                got += std::min(n, wanted - got);
            }
        } catch (...) {
            // An exception discards the frames already read, so the block becomes silence and
            // counts as failed.
            got = 0;
        }
        std::fill(aBuffer + std::max<int64_t>(got, 0), aBuffer + WavTmpBlockFrames, TStereoSample{0, 0});
        // One frame is enough for success; the missing rest has been zeroed.
        return got > 0;
    };
    const auto failure = RetryUntilDone(
        readSource, [&] { return ShowSourceReadError(wavLoad->FileName()); }, onFatalErrorAbort);
    // Ignore passes as success because the failed attempt has already left silence in the buffer.
    return !failure || *failure == TFatalErrorAnswer::Ignore;
}

bool TWavTmpFAT::WriteBlock(int32_t aBlock, const TStereoSample* aBuffer)
{
    if (aBlock < 0 || aBlock >= WavTmpMaxBlocks)
        return false;
    // A block stored before keeps its slot and is overwritten in place.
    uint16_t physical = map[aBlock];
    if (physical == NotStored) {
        // Takes the lowest free slot: with 0 and 2 in use, the new block goes to 1.
        const auto free = std::find(reverseMap.begin(), reverseMap.end(), NotStored);
        if (free == reverseMap.end()) {
            ShowFatalError("Zuordungsfehler temporärer Datenpuffer.\nInvalid operation in temporary data buffer.");
            if (onFatalErrorAbort)
                onFatalErrorAbort();
            return false;
        }
        physical = uint16_t(free - reverseMap.begin());
        *free = uint16_t(aBlock);
        map[aBlock] = physical;
    }
    return stream.WriteBlock(physical, aBuffer);
}

bool TWavTmpFAT::WriteBlockNotify(int32_t aBlock, const TStereoSample* aBuffer)
{
    const bool ok = WriteBlock(aBlock, aBuffer);
    // WriteBlock has refused numbers out of range, so the cast loses nothing.
    if (ok && OnWrite)
        OnWrite(uint16_t(aBlock), aBuffer);
    return ok;
}

void TWavTmpFAT::Truncate(int32_t aFirst)
{
    aFirst = std::max(aFirst, 0);
    for (int32_t b = aFirst; b < WavTmpMaxBlocks; ++b) {
        if (map[b] != NotStored) {
            reverseMap[map[b]] = NotStored;
            map[b] = NotStored;
        }
    }
    // Slots do not follow logical order, so the cut depends on the highest one still used. If
    // block 0 sits in slot 5 and block 1 in slot 0, Truncate(1) frees slot 0 but must still pass
    // 6.
    int32_t highest = 0;
    for (int32_t p = WavTmpMaxBlocks - 1; p >= 0; --p) {
        if (reverseMap[p] != NotStored) {
            highest = p;
            break;
        }
    }
    stream.Truncate(highest + 1);
}
