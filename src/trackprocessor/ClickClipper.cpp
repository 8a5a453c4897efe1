#include "trackprocessor/ClickClipper.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t Blocks = 13;   // the span judged at once, in milliseconds
constexpr int32_t MiddleFirst = 5, MiddleBlock = 6, MiddleLast = 7;
constexpr float PeakToMean = 5;   // a middle peak this many times the surroundings' mean is a click

}   // namespace

TClickClipper::TClickClipper(int32_t aSampleRate)
    // Below 1 kHz a millisecond would hold no sample; one frame per block keeps the clipper working.
    : blockLength(std::max(1, int32_t(std::lrint(aSampleRate * 0.001)))), delay(Blocks * blockLength),
      blockStart(MiddleFirst * blockLength), blockEnd((MiddleLast + 1) * blockLength)
{
    delayLine.SetSize(delay);
    blockMeans.SetSize(Blocks);
    blockPeaks.SetSize(Blocks);
}

float TClickClipper::Process(float x) noexcept
{
    const float out = delayLine.GetItem(0);
    delayLine.Push(x);
    const float a = std::fabs(x);
    blockSum += a;
    blockPeak = std::max(blockPeak, a);
    if (++blockFill < blockLength)
        return out;
    blockFill = 0;
    blockMeans.Push(blockSum / float(blockLength));
    blockPeaks.Push(blockPeak);
    blockSum = blockPeak = 0;
    // The delay line now holds exactly the 13 blocks, oldest first: the middle three are judged
    // against the ten around them.
    float s = 0;
    for (int32_t i = 0; i < Blocks; ++i)
        if (i < MiddleFirst || i > MiddleLast)
            s += blockMeans.GetItem(i);
    if (blockPeaks.GetItem(MiddleBlock) >= PeakToMean * (s / float(Blocks - 3)))
        for (int32_t i = blockStart; i < blockEnd; ++i)
            delayLine.SetItem(i, 0);
    return out;
}

void TClickClipper::Reset() noexcept
{
    delayLine.Clear();
    blockMeans.Clear();
    blockPeaks.Clear();
    blockFill = 0;
    blockSum = blockPeak = 0;
}
