#pragma once
// Removes short impulses (clicks and crackle, up to 3 ms) that stand out from the 10 ms around
// them, so the track splitter does not hear them as sound. Delays its input by 13 ms.
#include "dsp/Fifo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

class TClickClipper {
public:
    explicit TClickClipper(int32_t aSampleRate);

    float Process(float x) noexcept
    {
        const auto same = [](float v) { return v; };
        Process(std::span(&x, 1), same, same);
        return x;
    }
    // The same over a run of samples in place, each sample through Before on its way in and
    // through After on its way out: the stages around the clipper run in the same loop, their
    // recursions side by side.
    template <class TBefore, class TAfter>
    void Process(std::span<float> aSamples, TBefore aBefore, TAfter aAfter) noexcept
    {
        // The running values stay in registers between the calls for finished milliseconds.
        int32_t at = head, fill = blockFill;
        float sum = blockSum, peak = blockPeak;
        for (float& x : aSamples) {
            const float in = aBefore(x);
            float* const oldest = line.data() + at;
            const float out = oldest[0];
            oldest[delay] = in;
            ++at;
            const float a = std::fabs(in);
            sum += a;
            peak = std::max(peak, a);
            x = aAfter(out);
            if (++fill == blockLength || at == Room) {
                head = at;
                blockFill = fill;
                blockSum = sum;
                blockPeak = peak;
                if (fill == blockLength)
                    EndBlock();
                if (head == Room)
                    Slide();
                at = head;
                fill = blockFill;
                sum = blockSum;
                peak = blockPeak;
            }
        }
        head = at;
        blockFill = fill;
        blockSum = sum;
        blockPeak = peak;
    }
    void Reset() noexcept;
    int32_t Delay() const { return delay; }

private:
    // Samples taken before the delay line is moved back to the start of its buffer.
    static constexpr int32_t Room = 4096;

    void EndBlock() noexcept;
    void Slide() noexcept;

    int32_t blockLength;   // frames per millisecond
    int32_t delay;         // 13 blocks
    int32_t blockStart;    // first sample of the three middle blocks in the delay line
    int32_t blockEnd;      // one past their last
    // The delay line, oldest first, from head on: a straight run, so no sample needs a wrap.
    std::vector<float> line;
    int32_t head = 0;
    TSingleFifo blockMeans;
    TSingleFifo blockPeaks;
    int32_t blockFill = 0;
    float blockSum = 0;
    float blockPeak = 0;
};
