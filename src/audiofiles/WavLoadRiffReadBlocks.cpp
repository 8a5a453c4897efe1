#include "audiofiles/WavLoadRiffReadBlocks.h"

#include "samplestore/WavLoad.h"

#include <algorithm>

void TWavLoadRiffReadBlocks::Reset(int Stride)
{
    stride = std::max(Stride, 1);
    // A block holds whole frames, at least one however wide the frames are.
    const int64_t size = std::max<int64_t>(BlockBytes / stride, 1) * stride;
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

TWavLoadRiffReadBlocks::TBlock* TWavLoadRiffReadBlocks::Find(TWavLoad& Loader, int64_t Pos)
{
    auto holds = [Pos](const TBlock& b) { return b.FirstByte >= 0 && Pos >= b.FirstByte && Pos <= b.LastByte; };
    if (!holds(blocks[size_t(current)])) {
        const auto hit = std::find_if(blocks.begin(), blocks.end(), holds);
        if (hit != blocks.end()) {
            current = int(hit - blocks.begin());
        } else {
            const auto oldest = std::min_element(
                blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.LastUse < b.LastUse; });
            current = int(oldest - blocks.begin());
            TBlock& b = *oldest;
            Loader.SeekData(Pos);
            const int64_t got = b.Data.empty() ? 0 : Loader.ReadRaw(b.Data.data(), int64_t(b.Data.size()));
            b.FirstByte = got > 0 ? Pos : -1;
            b.LastByte = got > 0 ? Pos + got - 1 : -1;
        }
    }
    TBlock& b = blocks[size_t(current)];
    b.LastUse = ++useCounter;
    return b.FirstByte >= 0 ? &b : nullptr;
}

void TWavLoadRiffReadBlocks::Read(TWavLoad& Loader, int64_t& Pos, int64_t Count, TConverter Convert, uint32_t Mask,
                                  TStereoSample* Frames)
{
    while (Count > 0) {
        const TBlock* b = Find(Loader, Pos);
        const int64_t available = b ? (b->LastByte + 1 - Pos) / stride : 0;
        if (available <= 0) {
            // A read error or a file cut short: the rest is silence.
            std::fill_n(Frames, Count, TStereoSample{0, 0});
            Pos += Count * stride;
            return;
        }
        const int64_t n = std::min(Count, available);
        Convert(b->Data.data() + (Pos - b->FirstByte), n, stride, Mask, Frames);
        Frames += n;
        Count -= n;
        Pos += n * stride;
    }
}
