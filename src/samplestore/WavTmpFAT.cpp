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

void TWavTmpFAT::SetOnFatalErrorAbort(std::function<void()> Event)
{
    onFatalErrorAbort = Event;
    stream.OnFatalErrorAbort = std::move(Event);
}

bool TWavTmpFAT::Open(const std::string& Name, TWavLoad* Loader, bool WriteCache)
{
    Close();
    SetWavLoad(Loader);
    return stream.Open(Name, WriteCache);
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

void TWavTmpFAT::SetWavLoad(TWavLoad* Loader)
{
    wavLoad = Loader;
    sourceCompressed = Loader && Loader->FormatType() != 1 && Loader->FormatType() != 0xFFFE;
    if (Loader)
        Reset();
}

bool TWavTmpFAT::ReadBlock(int32_t Block, TStereoSample* Buffer, bool& LoadedFromSource)
{
    LoadedFromSource = false;
    if (Block < 0 || Block >= WavTmpMaxBlocks) {
        std::memset(Buffer, 0, WavTmpBlockBytes);
        return true;
    }
    const uint16_t physical = map[Block];
    if (physical < 0x8000)
        return stream.ReadBlock(physical, Buffer);
    if (wavLoad) {
        LoadedFromSource = true;
        return LoadFromSource(Block, Buffer);
    }
    std::memset(Buffer, 0, WavTmpBlockBytes);
    return true;
}

bool TWavTmpFAT::HoldsData(int32_t Block) const
{
    return map[Block] != NotStored || (wavLoad && int64_t(Block) * WavTmpBlockFrames < wavLoad->NumSamples());
}

bool TWavTmpFAT::ReadBlockEx(int32_t Block, TStereoSample* Buffer, bool& MarkModified)
{
    bool loadedFromSource = false;
    const bool ok = ReadBlock(Block, Buffer, loadedFromSource);
    MarkModified = ok && sourceCompressed && loadedFromSource;
    return ok;
}

bool TWavTmpFAT::LoadFromSource(int32_t Block, TStereoSample* Buffer)
{
    const int64_t first = int64_t(Block) * WavTmpBlockFrames;
    const auto readSource = [&] {
        const int64_t wanted = std::min<int64_t>(WavTmpBlockFrames, wavLoad->NumSamples() - first);
        if (wanted <= 0) {   // past the end of the file: silence, no error
            std::memset(Buffer, 0, WavTmpBlockBytes);
            return true;
        }
        int64_t got = 0;
        try {
            // A loader may hand out less than asked; keep reading until the block or the file ends.
            wavLoad->SetPosition(first);
            while (got < wanted) {
                const int64_t n = wavLoad->ReadSamples(Buffer + got, wanted - got);
                if (n <= 0)
                    break;
                got += std::min(n, wanted - got);
            }
        } catch (...) {
            got = 0;
        }
        std::fill(Buffer + std::max<int64_t>(got, 0), Buffer + WavTmpBlockFrames, TStereoSample{0, 0});
        return got > 0;
    };
    const auto failure = RetryUntilDone(
        readSource, [&] { return ShowSourceReadError(wavLoad->FileName()); }, onFatalErrorAbort);
    return !failure || *failure == TFatalErrorAnswer::Ignore;
}

bool TWavTmpFAT::WriteBlock(int32_t Block, const TStereoSample* Buffer)
{
    if (Block < 0 || Block >= WavTmpMaxBlocks)
        return false;
    uint16_t physical = map[Block];
    if (physical == NotStored) {
        const auto free = std::find(reverseMap.begin(), reverseMap.end(), NotStored);
        if (free == reverseMap.end()) {
            ShowFatalError("Zuordungsfehler temporärer Datenpuffer.\nInvalid operation in temporary data buffer.");
            if (onFatalErrorAbort)
                onFatalErrorAbort();
            return false;
        }
        physical = uint16_t(free - reverseMap.begin());
        *free = uint16_t(Block);
        map[Block] = physical;
    }
    return stream.WriteBlock(physical, Buffer);
}

bool TWavTmpFAT::WriteBlockNotify(int32_t Block, const TStereoSample* Buffer)
{
    const bool ok = WriteBlock(Block, Buffer);
    if (ok && OnWrite)
        OnWrite(uint16_t(Block), Buffer);
    return ok;
}

void TWavTmpFAT::Truncate(int32_t First)
{
    First = std::max(First, 0);
    for (int32_t b = First; b < WavTmpMaxBlocks; ++b) {
        if (map[b] != NotStored) {
            reverseMap[map[b]] = NotStored;
            map[b] = NotStored;
        }
    }
    int32_t highest = 0;
    for (int32_t p = WavTmpMaxBlocks - 1; p >= 0; --p) {
        if (reverseMap[p] != NotStored) {
            highest = p;
            break;
        }
    }
    stream.Truncate(highest + 1);
}
