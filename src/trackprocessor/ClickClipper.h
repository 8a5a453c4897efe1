#pragma once
// Removes short impulses (clicks and crackle, up to 3 ms) that stand out from the 10 ms around
// them, so the track splitter does not hear them as sound. Delays its input by 13 ms.
#include "dsp/Fifo.h"

#include <cstdint>

class TClickClipper {
public:
    explicit TClickClipper(int32_t aSampleRate);

    float Process(float x) noexcept;
    void Reset() noexcept;
    int32_t Delay() const { return delay; }

private:
    int32_t blockLength;   // frames per millisecond
    int32_t delay;         // 13 blocks
    int32_t blockStart;    // first sample of the three middle blocks in the delay line
    int32_t blockEnd;      // one past their last
    TSingleFifo delayLine;
    TSingleFifo blockMeans;
    TSingleFifo blockPeaks;
    int32_t blockFill = 0;
    float blockSum = 0;
    float blockPeak = 0;
};
