/*
 * Serves frames by index out of a block cache: index >> 16 is the block, the low 16 bits the frame
 * in it. Frame and block accesses first forget the remembered buffer, then run under a call guard,
 * so that an Abort raised deep in storage closes the store only when the outermost call ends. A
 * closed store reads as silence and ignores writes. The aborted flag outlives that close until the
 * next Open, which lets long operations report it.
 */
#include "samplestore/WavTmp.h"

#include "samplestore/WavLoad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Tested on the 64-bit number, before callers narrow it to int32_t and the cache to uint16_t.
bool ValidBlock(int64_t aBlock) { return aBlock >= 0 && aBlock < WavTmpMaxBlocks; }

}   // namespace

std::string WavTmpLimitReason(int aRate)
{
    char text[160];
    std::snprintf(text, sizeof text, "a document holds at most %lld frames, %.1f hours at %d Hz",
                  static_cast<long long>(WavTmpMaxFrames), double(WavTmpMaxFrames) / std::max(aRate, 1) / 3600.0,
                  aRate);
    return text;
}

TWavTmp::TCallGuard::TCallGuard(TWavTmp& aStore) : store(aStore) { ++store.callDepth; }

TWavTmp::TCallGuard::~TCallGuard()
{
    // Only the outermost guard closes: at depth 2 the inner one leaves 1 and does nothing.
    if (--store.callDepth == 0 && store.closeRequested)
        store.Close();
}

TWavTmp::TWavTmp() = default;

TWavTmp::~TWavTmp() { Close(); }

bool TWavTmp::Open(const std::string& aTempFileName, TWavLoad* aLoader, bool aWriteCache)
{
    return OpenWith(aTempFileName, aLoader, nullptr, aWriteCache);
}

bool TWavTmp::Open(const std::string& aTempFileName, std::unique_ptr<TWavLoad> aLoader, bool aWriteCache)
{
    // Taken before the move, since the order in which call arguments are evaluated is not fixed.
    TWavLoad* borrowed = aLoader.get();
    return OpenWith(aTempFileName, borrowed, std::move(aLoader), aWriteCache);
}

bool TWavTmp::OpenWith(const std::string& aTempFileName, TWavLoad* aLoader, std::unique_ptr<TWavLoad> aOwned,
                       bool aWriteCache)
{
    Close();
    aborted = false;
    highestBlock = -1;
    loader = aLoader;
    ownedLoader = std::move(aOwned);
    cache = std::make_unique<TWavTmpCache>();
    // The cache is new, so the peak mode and the write event kept from before are handed to it
    // again.
    cache->SetPeaks(peaks);
    SetOnWriteBlock(onWriteBlock);
    cache->SetOnFatalErrorAbort([this] { FatalErrorAbort(); });
    opened = cache->Open(aTempFileName, loader, aWriteCache);
    return opened;
}

void TWavTmp::Close()
{
    ForgetBlock();
    closeRequested = false;
    // A call that comes in while a close is running only marks the store closed; the outer call
    // finishes the teardown.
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
    // The cache was given a pointer to the loader, so it goes before an owned loader is freed.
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
    // Inside a guarded call the close is left to the guard. While Close itself runs, the request
    // becomes false, because that call already ends the job.
    if (callDepth > 0 || closing)
        closeRequested = !closing;
    else
        Close();
}

void TWavTmp::Clear(bool aWithPeaks)
{
    // Clearing drops the cached buffers without writing them back, so a remembered pointer would
    // dangle.
    ForgetBlock();
    if (opened)
        cache->Reset(aWithPeaks);
    highestBlock = -1;
}

void TWavTmp::Flush()
{
    // Flushing clears the Modified marks. A block still remembered for writing would let PutFrame
    // change a buffer without marking it, and that change would never reach storage.
    ForgetBlock();
    if (!opened)
        return;
    TCallGuard guard(*this);
    cache->FlushAll();
}

TTaskResult TWavTmp::Settle()
{
    ForgetBlock();
    if (opened) {
        TCallGuard guard(*this);
        cache->FlushAll();
        cache->FAT().Stream().Settle();
    }
    // Read after the guard has gone, when the store may already be closed.
    return aborted ? TTaskResult::Failed(WavTmpAbortedReason) : TTaskResult::Done();
}

void TWavTmp::RememberBlock(TWavTmpCacheBuffer& aBuffer)
{
    // After an Abort the guard is about to close the store and free this buffer.
    if (closeRequested)
        return;
    fastBlock = aBuffer.Block;
    // An unmodified buffer is remembered for reading only, so the first PutFrame takes the slow
    // way and marks it.
    fastWriteBlock = aBuffer.Modified ? aBuffer.Block : NoBlock;
    fastFrames = aBuffer.Frames;
}

TStereoSample TWavTmp::GetFrameSlow(int64_t aIndex)
{
    ForgetBlock();
    // Index 70,000 is frame 4,464 of block 1.
    if (!opened || aIndex < 0 || !ValidBlock(aIndex >> 16))
        return {0, 0};
    TCallGuard guard(*this);
    TWavTmpCacheBuffer& buffer = cache->GetBlock(int32_t(aIndex >> 16));
    RememberBlock(buffer);
    // The frame is copied out before the guard's destructor can close the store.
    return buffer.Frames[aIndex & 0xFFFF];
}

void TWavTmp::PutFrameSlow(int64_t aIndex, TStereoSample aFrame)
{
    ForgetBlock();
    if (!opened || aIndex < 0 || !ValidBlock(aIndex >> 16))
        return;
    TCallGuard guard(*this);
    const int32_t block = int32_t(aIndex >> 16);
    highestBlock = std::max(highestBlock, block);
    TWavTmpCacheBuffer& buffer = cache->GetBlock(block);
    buffer.Frames[aIndex & 0xFFFF] = aFrame;
    // Has to precede RememberBlock, which opens the fast write path only for a modified buffer.
    buffer.Modified = true;
    RememberBlock(buffer);
}

// Cuts the run at block ends. Ten frames from 65,530 give two visits: block 0 with offset 65,530,
// done 0, share 6, then block 1 with offset 0, done 6, share 4. A run from -3 starts with a null
// visit of 3 frames and goes on at frame 0.
template <class TVisit>
void TWavTmp::VisitFrames(int64_t aFirst, size_t aCount, TVisit&& aVisit)
{
    ForgetBlock();
    TCallGuard guard(*this);
    TWavTmpCacheBuffer* last = nullptr;
    for (size_t done = 0; done < aCount;) {
        const int64_t index = aFirst + int64_t(done);
        // Frames before 0 are a run of their own up to frame 0.
        const size_t share = index < 0 ? size_t(std::min<int64_t>(-index, int64_t(aCount - done)))
                                       : std::min(aCount - done, size_t(WavTmpBlockFrames - (index & 0xFFFF)));
        // After an Abort the store closes once this call returns: nothing more is touched.
        if (!opened || aborted || index < 0 || !ValidBlock(index >> 16)) {
            aVisit(static_cast<TWavTmpCacheBuffer*>(nullptr), size_t(0), done, share);
        } else {
            last = &cache->GetBlock(int32_t(index >> 16));
            aVisit(last, size_t(index & 0xFFFF), done, share);
        }
        done += share;
    }
    // Earlier buffers may have been reused for later blocks; only the one fetched last is sure to
    // hold its block still.
    if (last && !aborted)
        RememberBlock(*last);
}

void TWavTmp::GetFrames(int64_t aFirst, std::span<TStereoSample> aFrames)
{
    VisitFrames(aFirst, aFrames.size(),
                [&](const TWavTmpCacheBuffer* aBuffer, size_t aOffset, size_t aDone, size_t aShare) {
                    if (aBuffer)
                        std::memcpy(aFrames.data() + aDone, aBuffer->Frames + aOffset, aShare * sizeof(TStereoSample));
                    else
                        std::fill_n(aFrames.data() + aDone, aShare, TStereoSample{0, 0});
                });
}

void TWavTmp::PutFrames(int64_t aFirst, std::span<const TStereoSample> aFrames)
{
    VisitFrames(aFirst, aFrames.size(), [&](TWavTmpCacheBuffer* aBuffer, size_t aOffset, size_t aDone, size_t aShare) {
        // Frames before 0 or past the last block are dropped, and highestBlock does not count
        // them.
        if (!aBuffer)
            return;
        std::memcpy(aBuffer->Frames + aOffset, aFrames.data() + aDone, aShare * sizeof(TStereoSample));
        // Marked before VisitFrames remembers the buffer, so a PutFrame that follows can take the
        // fast path.
        aBuffer->Modified = true;
        highestBlock = std::max(highestBlock, int32_t(aBuffer->Block));
    });
}

void TWavTmp::ReadBlock(int32_t aBlock, TStereoSample* aBuffer)
{
    ForgetBlock();
    if (!opened || !ValidBlock(aBlock)) {
        std::memset(aBuffer, 0, WavTmpBlockBytes);
        return;
    }
    TCallGuard guard(*this);
    std::memcpy(aBuffer, cache->GetBlock(aBlock).Frames, WavTmpBlockBytes);
}

void TWavTmp::WriteBlock(int32_t aBlock, const TStereoSample* aBuffer)
{
    ForgetBlock();
    if (!opened || !ValidBlock(aBlock))
        return;
    TCallGuard guard(*this);
    highestBlock = std::max(highestBlock, aBlock);
    // Every frame is replaced: a cached block takes the frames, any other goes straight to
    // storage with one copy, never read from storage or the source first.
    if (TWavTmpCacheBuffer* cached = cache->FindBlock(aBlock)) {
        std::memcpy(cached->Frames, aBuffer, WavTmpBlockBytes);
        // Storage and peak record of a cached block catch up when its buffer is written back.
        cached->Modified = true;
    } else {
        cache->WriteBlockThrough(aBlock, aBuffer);
    }
}

void TWavTmp::Truncate(int64_t aFrameCount)
{
    ForgetBlock();
    if (!opened)
        return;
    TCallGuard guard(*this);
    const int64_t frames = std::max<int64_t>(aFrameCount, 0);
    // Rounds up to whole blocks: 65,536 frames keep 1 block, 65,537 keep 2, and 0 keep none.
    const int64_t blocks = (frames >> 16) + ((frames & 0xFFFF) != 0 ? 1 : 0);
    cache->TruncateBlocks(int32_t(std::min<int64_t>(blocks, WavTmpMaxBlocks)));
}

void TWavTmp::SetOnWriteBlock(TWriteBlockEvent aEvent)
{
    onWriteBlock = std::move(aEvent);
    if (!cache)
        return;
    // The forwarder looks the member up at each call. An empty event is passed on as empty,
    // because calling an empty std::function throws.
    if (onWriteBlock)
        cache->SetOnWriteBlock([this](uint16_t aBlock, const TStereoSample* aData) { onWriteBlock(aBlock, aData); });
    else
        cache->SetOnWriteBlock({});
}

void TWavTmp::AttachLoader(TWavLoad* aLoader, std::unique_ptr<TWavLoad> aOwned)
{
    ForgetBlock();
    // The cache lets go of the old loader before it may be freed.
    if (cache)
        cache->SetWavLoad(aLoader);
    loader = aLoader;
    // Handing in the loader that is already owned keeps the ownership; another loader, or none,
    // frees the old one.
    if (aOwned || aLoader != ownedLoader.get())
        ownedLoader = std::move(aOwned);
}

void TWavTmp::SetLoader(TWavLoad* aLoader) { AttachLoader(aLoader, nullptr); }

void TWavTmp::SetLoader(std::unique_ptr<TWavLoad> aLoader)
{
    TWavLoad* borrowed = aLoader.get();
    AttachLoader(borrowed, std::move(aLoader));
}

void TWavTmp::SetPeaks(int aMode)
{
    ForgetBlock();
    // Kept here too, since a cache lives only from Open to Close and the next one needs the mode
    // again.
    peaks = aMode;
    if (cache)
        cache->SetPeaks(aMode);
}

bool TWavTmp::PeaksReady(int64_t aStart, int64_t aStop)
{
    ForgetBlock();
    // Nothing is left to summarise, so a caller polling for true comes to an end.
    if (!opened)
        return true;
    TCallGuard guard(*this);
    return cache->PeaksReady(aStart, aStop);
}

bool TWavTmp::GetMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels)
{
    ForgetBlock();
    // A closed store leaves aLevels untouched, while an open one without peaks sets both to 0.
    if (!opened)
        return false;
    TCallGuard guard(*this);
    return cache->GetMaxLevel(aStart, aStop, aLevels);
}

bool TWavTmp::LoadPeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                           const std::string& aSourceName)
{
    // After Close the cache pointer is null, so opened is tested first.
    return opened && cache->LoadPeakFile(aFolder, aMagic, aSlots, aSourceName);
}

bool TWavTmp::SavePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                           const std::string& aSourceName)
{
    return opened && cache->SavePeakFile(aFolder, aMagic, aSlots, aSourceName);
}

bool TWavTmp::DeletePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                             const std::string& aSourceName)
{
    return opened && cache->DeletePeakFile(aFolder, aMagic, aSlots, aSourceName);
}

// Stop is included, and whole blocks are copied: 0 to 65,535 takes one block, 0 to 65,536 two, so
// Dest can also hold frames from beyond Stop.
TTaskResult CopyRange(TWavTmp& aSource, TWavTmp& aDest, int64_t aStart, int64_t aStop, TProgressSink* aSink)
{
    // Clearing the destination first would wipe the source when both are the same store, and
    // a destination that is not open would take nothing while the copy reports success.
    if (aStart < 0 || aStop < aStart)
        return TTaskResult::Failed("the range to copy is empty");
    if (&aSource == &aDest)
        return TTaskResult::Failed("a store cannot be copied into itself");
    if (!aDest.opened)
        return TTaskResult::Failed("the store to copy into is not open");
    aSource.ForgetBlock();
    aDest.ForgetBlock();
    const int64_t first = aStart >> 16;
    const int64_t offset = aStart & 0xFFFF;
    const int64_t last = std::min<int64_t>(aStop >> 16, WavTmpMaxBlocks - 1);
    if (first > last)
        return TTaskResult::Failed("the range to copy lies past the last block");
    aDest.Clear(true);
    // Only a start inside a block needs joining; an aligned range is written straight from the
    // source's buffer.
    std::vector<TStereoSample> scratch(offset != 0 ? WavTmpBlockFrames : 0);
    // A block of the source as it reads: through its cache, silence when closed or out of range.
    auto sourceBlock = [&](int64_t aBlock) -> const TStereoSample* {
        static const std::vector<TStereoSample> silence(WavTmpBlockFrames, TStereoSample{0, 0});
        return aSource.opened && ValidBlock(aBlock) ? aSource.cache->GetBlock(int32_t(aBlock)).Frames : silence.data();
    };
    for (int64_t b = first; b <= last; ++b) {
        {
            // The guards last for one block, so an aborted store closes before the flags are
            // tested below.
            TWavTmp::TCallGuard sourceGuard(aSource);
            TWavTmp::TCallGuard destGuard(aDest);
            if (offset == 0) {
                aDest.WriteBlock(int32_t(b - first), sourceBlock(b));
            } else {
                const TStereoSample* head = sourceBlock(b);
                // Copied out before the next block is fetched, which may reuse this buffer. With
                // offset 100, frames 100 to 65,535 of block b land at 0 and the first 100 frames
                // of block b + 1 at 65,436.
                std::copy(head + offset, head + WavTmpBlockFrames, scratch.begin());
                const TStereoSample* tail = sourceBlock(b + 1);
                std::copy(tail, tail + offset, scratch.begin() + (WavTmpBlockFrames - offset));
                aDest.WriteBlock(int32_t(b - first), scratch.data());
            }
        }
        if (aSource.aborted || aDest.aborted)
            return TTaskResult::Failed(WavTmpAbortedReason);
        const int percent = int(std::nearbyint(100.0 * double(b - first + 1) / double(last - first + 1)));
        // The last source frame copied so far: from start 100 the first block reaches 65,635, or
        // Stop if that is less.
        const int64_t reached = std::min(aStop, aStart + (b - first + 1) * WavTmpBlockFrames - 1);
        // Cancelling leaves the blocks copied so far in Dest.
        if (aSink && !aSink->Report({{}, reached, percent}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}
