/*
 * Holds a few blocks in buffers between the sample store and the storage behind fat, the next one
 * to be reused at the front of the list. A block not held is read into a new buffer or into the
 * front one, which is written back first if modified. Each block can also have a peak record:
 * State 0 counts as none, 1 is made as a block is loaded, written or queried, and 2 by the pass in
 * PeaksReady. Records follow a modified buffer only when it is written back or a level query meets
 * it.
 */
#include "samplestore/WavTmpCache.h"

#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpPeakFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TWavTmpCache::TWavTmpCache() : scratchBlock(std::make_unique_for_overwrite<TStereoSample[]>(WavTmpBlockFrames)) {}

TWavTmpCache::~TWavTmpCache() { Close(); }

bool TWavTmpCache::Open(const std::string& aName, TWavLoad* aLoader, bool aWriteCache)
{
    opened = fat.Open(aName, aLoader, aWriteCache);
    buffers.clear();
    return opened;
}

void TWavTmpCache::Close()
{
    // Modified buffers need the storage, so they are written before fat closes.
    FlushAll();
    fat.Close();
    opened = false;
    peaksVerified = false;
    SetPeaks(0);
    buffers.clear();
}

void TWavTmpCache::Reset(bool aWithPeaks)
{
    fat.Reset();
    if (aWithPeaks && peakList) {
        ClearPeakList(*peakList, true);
        peaksVerified = false;
    }
    // Dropped without writing back, so changes still in the buffers are lost; callers who need
    // them flush first.
    buffers.clear();
}

void TWavTmpCache::FlushAll()
{
    for (auto& buffer : buffers) {
        if (buffer->Modified) {
            // Cleared before the write, so a flush that starts during it does not write this block
            // again.
            buffer->Modified = false;
            WriteBack(*buffer);
        }
    }
}

void TWavTmpCache::TruncateBlocks(int32_t aCount)
{
    fat.Truncate(aCount);
    // The record of block Count belongs to a block that is gone now, so it goes too.
    if (peakList)
        TruncatePeakList(*peakList, int64_t(aCount) - 1);
}

void TWavTmpCache::SetNumBuffers(int32_t aValue)
{
    // Fixed while open. GetBlock takes the front buffer once the limit is reached, so there has to
    // be at least one.
    if (!opened)
        numBuffers = std::max(aValue, 1);
}

void TWavTmpCache::SetWavLoad(TWavLoad* aLoader)
{
    fat.SetWavLoad(aLoader);
    // Buffers filled before a new source came no longer apply; detaching the source keeps them,
    // changes included.
    if (aLoader)
        Reset(false);
}

void TWavTmpCache::SetOnWriteBlock(std::function<void(uint16_t, const TStereoSample*)> aEvent)
{
    fat.OnWrite = std::move(aEvent);
}

void TWavTmpCache::SetOnFatalErrorAbort(std::function<void()> aEvent) { fat.SetOnFatalErrorAbort(std::move(aEvent)); }

int TWavTmpCache::Peaks() const { return !peakList ? 0 : peaksBothChannels ? 2 : 1; }

void TWavTmpCache::SetPeaks(int aMode)
{
    aMode = std::clamp(aMode, 0, 2);
    // Setting the same mode keeps the records. Another mode discards them, as those made for the
    // left channel alone have nothing for the right.
    if (aMode == Peaks())
        return;
    peaksVerified = false;
    peakList.reset();
    peaksBothChannels = aMode > 1;
    if (aMode > 0)
        peakList = NewPeakList();
}

std::vector<int32_t> TWavTmpCache::BufferBlocks() const
{
    std::vector<int32_t> blocks;
    for (const auto& buffer : buffers)
        blocks.push_back(buffer->Block);
    return blocks;
}

// The reference holds until a later call reuses the buffer or the list is cleared, so callers must
// copy out what they need before fetching another block.
TWavTmpCacheBuffer& TWavTmpCache::GetBlock(int32_t aBlock)
{
    for (size_t i = buffers.size(); i-- > 0;) {
        if (buffers[i]->Block == aBlock) {
            TWavTmpCacheBuffer& hit = *buffers[i];
            // Only a hit at the front changes the order: with blocks 5, 7, 9 a hit on 5 gives 7,
            // 9, 5, while a hit on 7 moves nothing. This keeps a block just used from being the
            // next to go. The rotation moves pointers, so hit stays valid.
            if (i == 0)
                std::rotate(buffers.begin(), buffers.begin() + 1, buffers.end());
            return hit;
        }
    }
    if (int32_t(buffers.size()) < numBuffers) {
        buffers.push_back(std::make_unique_for_overwrite<TWavTmpCacheBuffer>());
    } else {
        TWavTmpCacheBuffer& oldest = *buffers.front();
        // The old frames must reach storage before LoadBuffer overwrites them.
        if (oldest.Modified) {
            oldest.Modified = false;
            WriteBack(oldest);
        }
        std::rotate(buffers.begin(), buffers.begin() + 1, buffers.end());
    }
    TWavTmpCacheBuffer& buffer = *buffers.back();
    buffer.Block = uint16_t(aBlock);
    buffer.Modified = false;
    LoadBuffer(buffer);
    return buffer;
}

void TWavTmpCache::LoadBuffer(TWavTmpCacheBuffer& aBuffer)
{
    bool markModified = false;
    fat.ReadBlockEx(aBuffer.Block, aBuffer.Frames, markModified);
    // The read can ask for the block to be stored later, although no caller has changed a frame.
    aBuffer.Modified = markModified;
    if (!peakList)
        return;
    const size_t block = aBuffer.Block;
    // A record that exists is kept, so loading a block again does not lower State 2 to 1.
    if (block >= peakList->size() || !(*peakList)[block] || (*peakList)[block]->State == 0) {
        ComputePeaks(aBuffer.Block, aBuffer.Frames, 1);
        peaksVerified = false;
    }
}

void TWavTmpCache::WriteBack(TWavTmpCacheBuffer& aBuffer) { WriteBlockThrough(aBuffer.Block, aBuffer.Frames); }

void TWavTmpCache::WriteBlockThrough(int32_t aBlock, const TStereoSample* aFrames)
{
    fat.WriteBlockNotify(aBlock, aFrames);
    if (peakList) {
        ComputePeaks(aBlock, aFrames, 1);
        // The record is now at State 1, even if it was 2, so PeaksReady has to go over the range
        // again.
        peaksVerified = false;
    }
}

// Needs peakList to be set. Growing the list leaves null entries for the blocks between, which
// readers take as having no record.
TWavTmpPeaksBlock& TWavTmpCache::ComputePeaks(int32_t aBlock, const TStereoSample* aFrames, int32_t aState)
{
    TWavTmpPeakList& list = *peakList;
    if (list.size() <= size_t(aBlock))
        list.resize(size_t(aBlock) + 1);
    auto& record = list[aBlock];
    if (!record)
        record = std::make_unique<TWavTmpPeaksBlock>();
    BuildPeakBlock(aFrames, *record, peaksBothChannels);
    record->State = aState;
    return *record;
}

// Does at most one block of peak work per call, so a caller can poll it between other tasks. Three
// blocks without records give false three times, then true on the fourth call, when a full round
// finds each at State 2.
bool TWavTmpCache::PeaksReady(int64_t aStart, int64_t aStop)
{
    if (!peakList || aStart < 0 || aStop < aStart)
        return true;
    const int32_t first = int32_t(std::min<int64_t>(aStart >> 16, WavTmpMaxBlocks - 1));
    const int32_t last = int32_t(std::min<int64_t>(aStop >> 16, WavTmpMaxBlocks - 1));
    if (!(peaksVerified && first == passFirstBlock && last == passLastBlock)) {
        passFirstBlock = first;
        passLastBlock = last;
        peaksVerified = false;
        // One step more than the range has blocks; the cursor wraps at the end, so a round covers
        // the range wherever it starts.
        for (int32_t i = 0; i < last - first + 2; ++i) {
            if (peakCursor < first || peakCursor > last)
                peakCursor = first;
            const size_t block = size_t(peakCursor);
            const bool complete = block < peakList->size() && (*peakList)[block] && (*peakList)[block]->State == 2;
            ++peakCursor;
            if (!complete) {
                bool markModified = false;
                // Read into a block of its own, so the pass does not push cached blocks out.
                fat.ReadBlockEx(int32_t(block), scratchBlock.get(), markModified);
                ComputePeaks(int32_t(block), scratchBlock.get(), 2);
                return false;
            }
        }
        peaksVerified = true;
    }
    // Brings changes still in buffers into the records. If one is written, peaksVerified falls
    // back to false and the next call makes a new round.
    FlushAll();
    return true;
}

// Neither loads a block nor changes the order of reuse.
TWavTmpCacheBuffer* TWavTmpCache::FindBlock(int32_t aBlock)
{
    for (const auto& buffer : buffers)
        if (buffer->Block == aBlock)
            return buffer.get();
    return nullptr;
}

const TStereoSample* TWavTmpCache::BlockFrames(int32_t aBlock, std::unique_ptr<TStereoSample[]>& aScratch, bool& aOk)
{
    aOk = true;
    // A buffer may hold changes that storage does not have yet, so it goes before a read.
    if (const TWavTmpCacheBuffer* cached = FindBlock(aBlock))
        return cached->Frames;
    // Allocated on the first miss and used again by the caller's later blocks, so the result holds
    // only until the next call.
    if (!aScratch)
        aScratch = std::make_unique_for_overwrite<TStereoSample[]>(WavTmpBlockFrames);
    bool markModified = false;
    aOk = fat.ReadBlockEx(aBlock, aScratch.get(), markModified);
    return aScratch.get();
}

bool TWavTmpCache::GetMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels)
{
    if (!peakList) {
        aLevels = {0, 0};
        return false;
    }
    if (aStart < 0 || aStop < aStart)
        return false;
    aStop = std::min<int64_t>(aStop, int64_t(WavTmpMaxBlocks) * WavTmpBlockFrames - 1);
    aStart = std::min(aStart, aStop);
    // Up to 4,999 frames are scanned one by one; longer ranges are answered from the peak records,
    // whose ends are rounded out to steps of 256 frames.
    return aStop - aStart < 4999 ? ExactMaxLevel(aStart, aStop, aLevels) : PeakMaxLevel(aStart, aStop, aLevels);
}

bool TWavTmpCache::ExactMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels)
{
    aLevels = {0, 0};
    std::unique_ptr<TStereoSample[]> scratch;
    bool ok = true;
    for (int64_t block = aStart >> 16; block <= (aStop >> 16) && ok; ++block) {
        const TStereoSample* frames = BlockFrames(int32_t(block), scratch, ok);
        if (!ok)
            break;
        // For frames 65,530 to 65,540, block 0 gives 65,530 to 65,535 and block 1 gives 0 to 4.
        const int64_t from = std::max(aStart, block << 16) & 0xFFFF;
        const int64_t to = std::min(aStop, (block << 16) + 0xFFFF) & 0xFFFF;
        for (int64_t i = from; i <= to; ++i) {
            aLevels[0] = std::max(aLevels[0], std::fabs(frames[i].Left));
            if (peaksBothChannels)
                aLevels[1] = std::max(aLevels[1], std::fabs(frames[i].Right));
        }
    }
    // Samples beyond full scale count as 1. After a failed read these are the levels found up to
    // there.
    aLevels = {std::min(aLevels[0], 1.0f), std::min(aLevels[1], 1.0f)};
    return ok;
}

bool TWavTmpCache::PeakMaxLevel(int64_t aStart, int64_t aStop, std::array<float, 2>& aLevels)
{
    aLevels = {0, 0};
    const int32_t firstBlock = int32_t(aStart >> 16);
    const int32_t lastBlock = int32_t(aStop >> 16);
    // Each finest pair covers 256 frames. A start at frame 70,000 is offset 4,464 in block 1,
    // hence pair 17, which begins at offset 4,352.
    const int firstPair = int((aStart & 0xFFFF) >> 8);
    const int lastPair = int((aStop & 0xFFFF) >> 8);
    int largest[2] = {0, 0};
    std::unique_ptr<TStereoSample[]> scratch;
    for (int32_t block = firstBlock; block <= lastBlock; ++block) {
        // A block the peaks cannot answer for (no record yet, or changed in a buffer since its
        // record was made) is summarised now rather than left out.
        const TWavTmpCacheBuffer* cached = FindBlock(block);
        const bool haveRecord =
            size_t(block) < peakList->size() && (*peakList)[block] && (*peakList)[block]->State != 0;
        if (!haveRecord && !cached && !fat.HoldsData(block))
            continue;   // silence: nothing to read
        if (!haveRecord || (cached && cached->Modified)) {
            bool ok = true;
            const TStereoSample* frames = BlockFrames(block, scratch, ok);
            if (!ok)
                return false;
            ComputePeaks(block, frames, 1);
            peaksVerified = false;
        }
        // Present by now: either found above or just computed.
        const TWavTmpPeaksBlock& record = *(*peakList)[block];
        for (int channel = 0; channel < (peaksBothChannels ? 2 : 1); ++channel) {
            const TWavTmpPeakPair* pairs = channel == 0 ? record.Left : record.Right;
            auto take = [&](int aIndex) {
                largest[channel] =
                    std::max({largest[channel], std::abs(int(pairs[aIndex].Min)), std::abs(int(pairs[aIndex].Max))});
            };
            if (firstBlock == lastBlock) {
                for (int k = firstPair; k <= lastPair; ++k)
                    take(WavTmpPeakFinest + k);
            } else if (block == firstBlock) {
                for (int k = firstPair; k < WavTmpPeakFinestPairs; ++k)
                    take(WavTmpPeakFinest + k);
            } else if (block == lastBlock) {
                for (int k = 0; k <= lastPair; ++k)
                    take(WavTmpPeakFinest + k);
            } else {
                // A block wholly inside the range needs only pair 0, which stands for the entire
                // block.
                take(0);
            }
        }
    }
    // A stored peak of 32,767 gives 1.0.
    aLevels = {float(largest[0] * (1.0 / 32767)), float(largest[1] * (1.0 / 32767))};
    return true;
}

bool TWavTmpCache::ResolveSourceName(std::string& aSourceName) const
{
    if (aSourceName.empty() && fat.WavLoad())
        aSourceName = fat.WavLoad()->FileName();
    // False without peak records or without a name, which stops loading, saving and deleting
    // alike.
    return peakList && !aSourceName.empty();
}

bool TWavTmpCache::LoadPeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                                const std::string& aSourceName)
{
    std::string source = aSourceName;
    if (!ResolveSourceName(source))
        return false;
    peaksVerified = false;
    // The leading :: picks the free function; the plain name would find this member.
    return ::LoadPeakFile(*peakList, aFolder, source, aMagic, aSlots, peaksBothChannels);
}

bool TWavTmpCache::SavePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                                const std::string& aSourceName)
{
    std::string source = aSourceName;
    // Saves the records as they stand, so changes in buffers have to be flushed first to be
    // included.
    return ResolveSourceName(source) && ::SavePeakFile(*peakList, aFolder, source, aMagic, aSlots, peaksBothChannels);
}

bool TWavTmpCache::DeletePeakFile(const std::string& aFolder, const std::string& aMagic, int aSlots,
                                  const std::string& aSourceName)
{
    std::string source = aSourceName;
    return ResolveSourceName(source) && ::DeletePeakFile(aFolder, source, aMagic, aSlots);
}
