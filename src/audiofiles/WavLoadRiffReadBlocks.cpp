/*
 * Caches stretches of a loader's audio data and converts frames out of them. Read walks the
 * request block by block; Find returns the block holding a byte position, refilling the least
 * recently used one when none does. Reset has to run first, because it sets the stride and
 * allocates the buffers.
 */
#include "audiofiles/WavLoadRiffReadBlocks.h"

#include "samplestore/WavLoad.h"

#include <algorithm>

void TWavLoadRiffReadBlocks::Reset(int aStride)
{
    stride = std::max(aStride, 1);
    // A block holds whole frames, at least one however wide the frames are.
    const int64_t size = std::max<int64_t>(BlockBytes / stride, 1) * stride;
    // With a stride of 6 the size is 2730 * 6 = 16380 bytes, so a block filled from a frame
    // boundary ends on one. The fresh TBlock has FirstByte -1, which marks it empty.
    for (TBlock& b : blocks) {
        b = TBlock{};
        b.Data.resize(size_t(size));
    }
    current = 0;
    useCounter = 0;
}

void TWavLoadRiffReadBlocks::Release()
{
    for (TBlock& b : blocks)
        b = TBlock{};
}

TWavLoadRiffReadBlocks::TBlock* TWavLoadRiffReadBlocks::Find(TWavLoad& aLoader, int64_t aPos)
{
    auto holds = [aPos](const TBlock& b) { return b.FirstByte >= 0 && aPos >= b.FirstByte && aPos <= b.LastByte; };
    if (!holds(blocks[size_t(current)])) {
        const auto hit = std::find_if(blocks.begin(), blocks.end(), holds);
        if (hit != blocks.end()) {
            current = int(hit - blocks.begin());
        } else {
            // Blocks unused since Reset still have LastUse 0 and are taken first, as the counter
            // hands out 1 upwards.
            const auto oldest = std::min_element(
                blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.LastUse < b.LastUse; });
            current = int(oldest - blocks.begin());
            TBlock& b = *oldest;
            aLoader.SeekData(aPos);
            const int64_t got = b.Data.empty() ? 0 : aLoader.ReadRaw(b.Data.data(), int64_t(b.Data.size()));
            // After a short read the block covers just the bytes that came; after a failed one it
            // is marked empty, so a later Find tries the disk again.
            b.FirstByte = got > 0 ? aPos : -1;
            b.LastByte = got > 0 ? aPos + got - 1 : -1;
        }
    }
    TBlock& b = blocks[size_t(current)];
    b.LastUse = ++useCounter;
    return b.FirstByte >= 0 ? &b : nullptr;
}

void TWavLoadRiffReadBlocks::Read(TWavLoad& aLoader, int64_t& aPos, int64_t aCount, TConverter aConvert, uint32_t aMask,
                                  TStereoSample* aFrames)
{
    while (aCount > 0) {
        const TBlock* b = Find(aLoader, aPos);
        // The division drops a frame cut off by the end of the file: with 4 bytes left and a
        // stride of 8 it gives 0.
        const int64_t available = b ? (b->LastByte + 1 - aPos) / stride : 0;
        if (available <= 0) {
            // A read error or a file cut short: the rest is silence.
            std::fill_n(aFrames, aCount, TStereoSample{0, 0});
            aPos += aCount * stride;
            return;
        }
        const int64_t n = std::min(aCount, available);
        aConvert(b->Data.data() + (aPos - b->FirstByte), n, stride, aMask, aFrames);
        aFrames += n;
        aCount -= n;
        aPos += n * stride;
    }
}
