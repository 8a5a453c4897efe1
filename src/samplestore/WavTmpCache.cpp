#include "samplestore/WavTmpCache.h"

#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpPeakFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TWavTmpCache::TWavTmpCache() : scratchBlock(std::make_unique_for_overwrite<TStereoSample[]>(WavTmpBlockFrames)) {}

TWavTmpCache::~TWavTmpCache() { Close(); }

bool TWavTmpCache::Open(const std::string& Name, TWavLoad* Loader, bool WriteCache)
{
    opened = fat.Open(Name, Loader, WriteCache);
    buffers.clear();
    return opened;
}

void TWavTmpCache::Close()
{
    FlushAll();
    fat.Close();
    opened = false;
    peaksVerified = false;
    SetPeaks(0);
    buffers.clear();
}

void TWavTmpCache::Reset(bool WithPeaks)
{
    fat.Reset();
    if (WithPeaks && peakList) {
        ClearPeakList(*peakList, true);
        peaksVerified = false;
    }
    buffers.clear();
}

void TWavTmpCache::FlushAll()
{
    for (auto& buffer : buffers) {
        if (buffer->Modified) {
            buffer->Modified = false;
            WriteBack(*buffer);
        }
    }
}

void TWavTmpCache::TruncateBlocks(int32_t Count)
{
    fat.Truncate(Count);
    // The record of block Count belongs to a block that is gone now, so it goes too.
    if (peakList)
        TruncatePeakList(*peakList, int64_t(Count) - 1);
}

void TWavTmpCache::SetNumBuffers(int32_t Value)
{
    if (!opened)
        numBuffers = std::max(Value, 1);
}

void TWavTmpCache::SetWavLoad(TWavLoad* Loader)
{
    fat.SetWavLoad(Loader);
    if (Loader)
        Reset(false);
}

void TWavTmpCache::SetOnWriteBlock(std::function<void(uint16_t, const TStereoSample*)> Event)
{
    fat.OnWrite = std::move(Event);
}

void TWavTmpCache::SetOnFatalErrorAbort(std::function<void()> Event) { fat.SetOnFatalErrorAbort(std::move(Event)); }

int TWavTmpCache::Peaks() const { return !peakList ? 0 : peaksBothChannels ? 2 : 1; }

void TWavTmpCache::SetPeaks(int Mode)
{
    Mode = std::clamp(Mode, 0, 2);
    if (Mode == Peaks())
        return;
    peaksVerified = false;
    peakList.reset();
    peaksBothChannels = Mode > 1;
    if (Mode > 0)
        peakList = NewPeakList();
}

std::vector<int32_t> TWavTmpCache::BufferBlocks() const
{
    std::vector<int32_t> blocks;
    for (const auto& buffer : buffers)
        blocks.push_back(buffer->Block);
    return blocks;
}

TWavTmpCacheBuffer& TWavTmpCache::GetBlock(int32_t Block)
{
    for (size_t i = buffers.size(); i-- > 0;) {
        if (buffers[i]->Block == Block) {
            TWavTmpCacheBuffer& hit = *buffers[i];
            if (i == 0)
                std::rotate(buffers.begin(), buffers.begin() + 1, buffers.end());
            return hit;
        }
    }
    if (int32_t(buffers.size()) < numBuffers) {
        buffers.push_back(std::make_unique_for_overwrite<TWavTmpCacheBuffer>());
    } else {
        TWavTmpCacheBuffer& oldest = *buffers.front();
        if (oldest.Modified) {
            oldest.Modified = false;
            WriteBack(oldest);
        }
        std::rotate(buffers.begin(), buffers.begin() + 1, buffers.end());
    }
    TWavTmpCacheBuffer& buffer = *buffers.back();
    buffer.Block = uint16_t(Block);
    buffer.Modified = false;
    LoadBuffer(buffer);
    return buffer;
}

void TWavTmpCache::LoadBuffer(TWavTmpCacheBuffer& Buffer)
{
    bool markModified = false;
    fat.ReadBlockEx(Buffer.Block, Buffer.Frames, markModified);
    Buffer.Modified = markModified;
    if (!peakList)
        return;
    const size_t block = Buffer.Block;
    if (block >= peakList->size() || !(*peakList)[block] || (*peakList)[block]->State == 0) {
        ComputePeaks(Buffer.Block, Buffer.Frames, 1);
        peaksVerified = false;
    }
}

void TWavTmpCache::WriteBack(TWavTmpCacheBuffer& Buffer) { WriteBlockThrough(Buffer.Block, Buffer.Frames); }

void TWavTmpCache::WriteBlockThrough(int32_t Block, const TStereoSample* Frames)
{
    fat.WriteBlockNotify(Block, Frames);
    if (peakList) {
        ComputePeaks(Block, Frames, 1);
        peaksVerified = false;
    }
}

TWavTmpPeaksBlock& TWavTmpCache::ComputePeaks(int32_t Block, const TStereoSample* Frames, int32_t State)
{
    TWavTmpPeakList& list = *peakList;
    if (list.size() <= size_t(Block))
        list.resize(size_t(Block) + 1);
    auto& record = list[Block];
    if (!record)
        record = std::make_unique<TWavTmpPeaksBlock>();
    BuildPeakBlock(Frames, *record, peaksBothChannels);
    record->State = State;
    return *record;
}

bool TWavTmpCache::PeaksReady(int64_t Start, int64_t Stop)
{
    if (!peakList || Start < 0 || Stop < Start)
        return true;
    const int32_t first = int32_t(std::min<int64_t>(Start >> 16, WavTmpMaxBlocks - 1));
    const int32_t last = int32_t(std::min<int64_t>(Stop >> 16, WavTmpMaxBlocks - 1));
    if (!(peaksVerified && first == passFirstBlock && last == passLastBlock)) {
        passFirstBlock = first;
        passLastBlock = last;
        peaksVerified = false;
        for (int32_t i = 0; i < last - first + 2; ++i) {
            if (peakCursor < first || peakCursor > last)
                peakCursor = first;
            const size_t block = size_t(peakCursor);
            const bool complete = block < peakList->size() && (*peakList)[block] && (*peakList)[block]->State == 2;
            ++peakCursor;
            if (!complete) {
                bool markModified = false;
                fat.ReadBlockEx(int32_t(block), scratchBlock.get(), markModified);
                ComputePeaks(int32_t(block), scratchBlock.get(), 2);
                return false;
            }
        }
        peaksVerified = true;
    }
    FlushAll();
    return true;
}

TWavTmpCacheBuffer* TWavTmpCache::FindBlock(int32_t Block)
{
    for (const auto& buffer : buffers)
        if (buffer->Block == Block)
            return buffer.get();
    return nullptr;
}

const TStereoSample* TWavTmpCache::BlockFrames(int32_t Block, std::unique_ptr<TStereoSample[]>& Scratch, bool& Ok)
{
    Ok = true;
    if (const TWavTmpCacheBuffer* cached = FindBlock(Block))
        return cached->Frames;
    if (!Scratch)
        Scratch = std::make_unique_for_overwrite<TStereoSample[]>(WavTmpBlockFrames);
    bool markModified = false;
    Ok = fat.ReadBlockEx(Block, Scratch.get(), markModified);
    return Scratch.get();
}

bool TWavTmpCache::GetMaxLevel(int64_t Start, int64_t Stop, std::array<float, 2>& Levels)
{
    if (!peakList) {
        Levels = {0, 0};
        return false;
    }
    if (Start < 0 || Stop < Start)
        return false;
    Stop = std::min<int64_t>(Stop, int64_t(WavTmpMaxBlocks) * WavTmpBlockFrames - 1);
    Start = std::min(Start, Stop);
    return Stop - Start < 4999 ? ExactMaxLevel(Start, Stop, Levels) : PeakMaxLevel(Start, Stop, Levels);
}

bool TWavTmpCache::ExactMaxLevel(int64_t Start, int64_t Stop, std::array<float, 2>& Levels)
{
    Levels = {0, 0};
    std::unique_ptr<TStereoSample[]> scratch;
    bool ok = true;
    for (int64_t block = Start >> 16; block <= (Stop >> 16) && ok; ++block) {
        const TStereoSample* frames = BlockFrames(int32_t(block), scratch, ok);
        if (!ok)
            break;
        const int64_t from = std::max(Start, block << 16) & 0xFFFF;
        const int64_t to = std::min(Stop, (block << 16) + 0xFFFF) & 0xFFFF;
        for (int64_t i = from; i <= to; ++i) {
            Levels[0] = std::max(Levels[0], std::fabs(frames[i].Left));
            if (peaksBothChannels)
                Levels[1] = std::max(Levels[1], std::fabs(frames[i].Right));
        }
    }
    Levels = {std::min(Levels[0], 1.0f), std::min(Levels[1], 1.0f)};
    return ok;
}

bool TWavTmpCache::PeakMaxLevel(int64_t Start, int64_t Stop, std::array<float, 2>& Levels)
{
    Levels = {0, 0};
    const int32_t firstBlock = int32_t(Start >> 16);
    const int32_t lastBlock = int32_t(Stop >> 16);
    const int firstPair = int((Start & 0xFFFF) >> 8);
    const int lastPair = int((Stop & 0xFFFF) >> 8);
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
        const TWavTmpPeaksBlock& record = *(*peakList)[block];
        for (int channel = 0; channel < (peaksBothChannels ? 2 : 1); ++channel) {
            const TWavTmpPeakPair* pairs = channel == 0 ? record.Left : record.Right;
            auto take = [&](int index) {
                largest[channel] =
                    std::max({largest[channel], std::abs(int(pairs[index].Min)), std::abs(int(pairs[index].Max))});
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
                take(0);
            }
        }
    }
    Levels = {float(largest[0] * (1.0 / 32767)), float(largest[1] * (1.0 / 32767))};
    return true;
}

bool TWavTmpCache::ResolveSourceName(std::string& SourceName) const
{
    if (SourceName.empty() && fat.WavLoad())
        SourceName = fat.WavLoad()->FileName();
    return peakList && !SourceName.empty();
}

bool TWavTmpCache::LoadPeakFile(const std::string& Folder, const std::string& Magic, int Slots,
                                const std::string& SourceName)
{
    std::string source = SourceName;
    if (!ResolveSourceName(source))
        return false;
    peaksVerified = false;
    return ::LoadPeakFile(*peakList, Folder, source, Magic, Slots, peaksBothChannels);
}

bool TWavTmpCache::SavePeakFile(const std::string& Folder, const std::string& Magic, int Slots,
                                const std::string& SourceName)
{
    std::string source = SourceName;
    return ResolveSourceName(source) && ::SavePeakFile(*peakList, Folder, source, Magic, Slots, peaksBothChannels);
}

bool TWavTmpCache::DeletePeakFile(const std::string& Folder, const std::string& Magic, int Slots,
                                  const std::string& SourceName)
{
    std::string source = SourceName;
    return ResolveSourceName(source) && ::DeletePeakFile(Folder, source, Magic, Slots);
}
