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
      blockStart(MiddleFirst * blockLength), blockEnd((MiddleLast + 1) * blockLength), line(size_t(delay + Room), 0.0f)
{
    blockMeans.SetSize(Blocks);
    blockPeaks.SetSize(Blocks);
}

void TClickClipper::EndBlock() noexcept
{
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
        std::fill(line.begin() + head + blockStart, line.begin() + head + blockEnd, 0.0f);
}

void TClickClipper::Slide() noexcept
{
    std::copy(line.begin() + head, line.begin() + head + delay, line.begin());
    head = 0;
}

void TClickClipper::Reset() noexcept
{
    std::fill(line.begin(), line.end(), 0.0f);
    head = 0;
    blockMeans.Clear();
    blockPeaks.Clear();
    blockFill = 0;
    blockSum = blockPeak = 0;
}
