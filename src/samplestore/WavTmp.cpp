#include "samplestore/WavTmp.h"

#include "samplestore/WavLoad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool ValidBlock(int64_t Block) { return Block >= 0 && Block < WavTmpMaxBlocks; }

}   // namespace

TWavTmp::TCallGuard::TCallGuard(TWavTmp& Store) : store(Store) { ++store.callDepth; }

TWavTmp::TCallGuard::~TCallGuard()
{
    if (--store.callDepth == 0 && store.closeRequested)
        store.Close();
}

TWavTmp::TWavTmp() = default;

TWavTmp::~TWavTmp() { Close(); }

bool TWavTmp::Open(const std::string& TempFileName, TWavLoad* Loader, bool WriteCache)
{
    return OpenWith(TempFileName, Loader, nullptr, WriteCache);
}

bool TWavTmp::Open(const std::string& TempFileName, std::unique_ptr<TWavLoad> Loader, bool WriteCache)
{
    TWavLoad* borrowed = Loader.get();
    return OpenWith(TempFileName, borrowed, std::move(Loader), WriteCache);
}

bool TWavTmp::OpenWith(const std::string& TempFileName, TWavLoad* Loader, std::unique_ptr<TWavLoad> Owned,
                       bool WriteCache)
{
    Close();
    aborted = false;
    highestBlock = -1;
    loader = Loader;
    ownedLoader = std::move(Owned);
    cache = std::make_unique<TWavTmpCache>();
    cache->SetPeaks(peaks);
    SetOnWriteBlock(onWriteBlock);
    cache->SetOnFatalErrorAbort([this] { FatalErrorAbort(); });
    opened = cache->Open(TempFileName, loader, WriteCache);
    return opened;
}

void TWavTmp::Close()
{
    ForgetBlock();
    closeRequested = false;
    if (!cache || closing) {
        opened = false;
        return;
    }
    closing = true;
    // After an Abort the storage is given up as it is: writing buffers back could only bring
    // up further error boxes for data that is being thrown away.
    if (aborted)
        cache->Reset(false);
    cache->Close();   // writes modified buffers back, then gives all storage up
    cache.reset();
    closing = false;
    loader = nullptr;
    ownedLoader.reset();
    opened = false;
}

void TWavTmp::FatalErrorAbort()
{
    aborted = true;
    ForgetBlock();
    if (callDepth > 0 || closing)
        closeRequested = !closing;
    else
        Close();
}

void TWavTmp::Clear(bool WithPeaks)
{
    ForgetBlock();
    if (opened)
        cache->Reset(WithPeaks);
    highestBlock = -1;
}

void TWavTmp::Flush()
{
    ForgetBlock();
    if (!opened)
        return;
    TCallGuard guard(*this);
    cache->FlushAll();
}

void TWavTmp::RememberBlock(TWavTmpCacheBuffer& Buffer)
{
    if (closeRequested)
        return;
    fastBlock = Buffer.Block;
    fastWriteBlock = Buffer.Modified ? Buffer.Block : NoBlock;
    fastFrames = Buffer.Frames;
}

TStereoSample TWavTmp::GetFrameSlow(int64_t Index)
{
    ForgetBlock();
    if (!opened || Index < 0 || !ValidBlock(Index >> 16))
        return {0, 0};
    TCallGuard guard(*this);
    TWavTmpCacheBuffer& buffer = cache->GetBlock(int32_t(Index >> 16));
    RememberBlock(buffer);
    return buffer.Frames[Index & 0xFFFF];
}

void TWavTmp::PutFrameSlow(int64_t Index, TStereoSample Frame)
{
    ForgetBlock();
    if (!opened || Index < 0 || !ValidBlock(Index >> 16))
        return;
    TCallGuard guard(*this);
    const int32_t block = int32_t(Index >> 16);
    highestBlock = std::max(highestBlock, block);
    TWavTmpCacheBuffer& buffer = cache->GetBlock(block);
    buffer.Frames[Index & 0xFFFF] = Frame;
    buffer.Modified = true;
    RememberBlock(buffer);
}

void TWavTmp::ReadBlock(int32_t Block, TStereoSample* Buffer)
{
    ForgetBlock();
    if (!opened || !ValidBlock(Block)) {
        std::memset(Buffer, 0, WavTmpBlockBytes);
        return;
    }
    TCallGuard guard(*this);
    std::memcpy(Buffer, cache->GetBlock(Block).Frames, WavTmpBlockBytes);
}

void TWavTmp::WriteBlock(int32_t Block, const TStereoSample* Buffer)
{
    ForgetBlock();
    if (!opened || !ValidBlock(Block))
        return;
    TCallGuard guard(*this);
    highestBlock = std::max(highestBlock, Block);
    // Every frame is replaced: a cached block takes the frames, any other goes straight to
    // storage with one copy, never read from storage or the source first.
    if (TWavTmpCacheBuffer* cached = cache->FindBlock(Block)) {
        std::memcpy(cached->Frames, Buffer, WavTmpBlockBytes);
        cached->Modified = true;
    } else {
        cache->WriteBlockThrough(Block, Buffer);
    }
}

void TWavTmp::Truncate(int64_t FrameCount)
{
    ForgetBlock();
    if (!opened)
        return;
    TCallGuard guard(*this);
    const int64_t frames = std::max<int64_t>(FrameCount, 0);
    const int64_t blocks = (frames >> 16) + ((frames & 0xFFFF) != 0 ? 1 : 0);
    cache->TruncateBlocks(int32_t(std::min<int64_t>(blocks, WavTmpMaxBlocks)));
}

void TWavTmp::SetOnWriteBlock(TWriteBlockEvent Event)
{
    onWriteBlock = std::move(Event);
    if (!cache)
        return;
    if (onWriteBlock)
        cache->SetOnWriteBlock([this](uint16_t Block, const TStereoSample* Data) { onWriteBlock(Block, Data); });
    else
        cache->SetOnWriteBlock({});
}

void TWavTmp::AttachLoader(TWavLoad* Loader, std::unique_ptr<TWavLoad> Owned)
{
    ForgetBlock();
    // The cache lets go of the old loader before it may be freed.
    if (cache)
        cache->SetWavLoad(Loader);
    loader = Loader;
    if (Owned || Loader != ownedLoader.get())
        ownedLoader = std::move(Owned);
}

void TWavTmp::SetLoader(TWavLoad* Loader) { AttachLoader(Loader, nullptr); }

void TWavTmp::SetLoader(std::unique_ptr<TWavLoad> Loader)
{
    TWavLoad* borrowed = Loader.get();
    AttachLoader(borrowed, std::move(Loader));
}

void TWavTmp::SetPeaks(int Mode)
{
    ForgetBlock();
    peaks = Mode;
    if (cache)
        cache->SetPeaks(Mode);
}

bool TWavTmp::PeaksReady(int64_t Start, int64_t Stop)
{
    ForgetBlock();
    if (!opened)
        return true;
    TCallGuard guard(*this);
    return cache->PeaksReady(Start, Stop);
}

bool TWavTmp::GetMaxLevel(int64_t Start, int64_t Stop, std::array<float, 2>& Levels)
{
    ForgetBlock();
    if (!opened)
        return false;
    TCallGuard guard(*this);
    return cache->GetMaxLevel(Start, Stop, Levels);
}

bool TWavTmp::LoadPeakFile(const std::string& Folder, const std::string& Magic, int Slots,
                           const std::string& SourceName)
{
    return opened && cache->LoadPeakFile(Folder, Magic, Slots, SourceName);
}

bool TWavTmp::SavePeakFile(const std::string& Folder, const std::string& Magic, int Slots,
                           const std::string& SourceName)
{
    return opened && cache->SavePeakFile(Folder, Magic, Slots, SourceName);
}

bool TWavTmp::DeletePeakFile(const std::string& Folder, const std::string& Magic, int Slots,
                             const std::string& SourceName)
{
    return opened && cache->DeletePeakFile(Folder, Magic, Slots, SourceName);
}

TTaskResult CopyRange(TWavTmp& Source, TWavTmp& Dest, int64_t Start, int64_t Stop, TProgressSink* Sink)
{
    // Clearing the destination first would wipe the source when both are the same store, and
    // a destination that is not open would take nothing while the copy reports success.
    if (Start < 0 || Stop < Start)
        return TTaskResult::Failed("the range to copy is empty");
    if (&Source == &Dest)
        return TTaskResult::Failed("a store cannot be copied into itself");
    if (!Dest.opened)
        return TTaskResult::Failed("the store to copy into is not open");
    Source.ForgetBlock();
    Dest.ForgetBlock();
    const int64_t first = Start >> 16;
    const int64_t offset = Start & 0xFFFF;
    const int64_t last = std::min<int64_t>(Stop >> 16, WavTmpMaxBlocks - 1);
    if (first > last)
        return TTaskResult::Failed("the range to copy lies past the last block");
    Dest.Clear(true);
    std::vector<TStereoSample> scratch(offset != 0 ? WavTmpBlockFrames : 0);
    // A block of the source as it reads: through its cache, silence when closed or out of range.
    auto sourceBlock = [&](int64_t Block) -> const TStereoSample* {
        static const std::vector<TStereoSample> silence(WavTmpBlockFrames, TStereoSample{0, 0});
        return Source.opened && ValidBlock(Block) ? Source.cache->GetBlock(int32_t(Block)).Frames : silence.data();
    };
    for (int64_t b = first; b <= last; ++b) {
        {
            TWavTmp::TCallGuard sourceGuard(Source);
            TWavTmp::TCallGuard destGuard(Dest);
            if (offset == 0) {
                Dest.WriteBlock(int32_t(b - first), sourceBlock(b));
            } else {
                const TStereoSample* head = sourceBlock(b);
                std::copy(head + offset, head + WavTmpBlockFrames, scratch.begin());
                const TStereoSample* tail = sourceBlock(b + 1);
                std::copy(tail, tail + offset, scratch.begin() + (WavTmpBlockFrames - offset));
                Dest.WriteBlock(int32_t(b - first), scratch.data());
            }
        }
        if (Source.aborted || Dest.aborted)
            return TTaskResult::Failed(WavTmpAbortedReason);
        const int percent = int(std::nearbyint(100.0 * double(b - first + 1) / double(last - first + 1)));
        const int64_t reached = std::min(Stop, Start + (b - first + 1) * WavTmpBlockFrames - 1);
        if (Sink && !Sink->Report({{}, reached, percent}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}
