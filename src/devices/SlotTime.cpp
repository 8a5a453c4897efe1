/*
 * Converts between milliseconds and frames, rounding to the nearest.
 */
#include "devices/SlotTime.h"

#include <algorithm>
#include <cmath>

int64_t MsToSamples(double aMs, int aFrequency, int64_t aLength)
{
    const auto frames = int64_t(std::llround(aMs / 1000.0 * aFrequency));
    // The lower bound goes last: an empty document gives min -1, raised to 0.
    return std::max<int64_t>(0, std::min(frames, aLength - 1));
}

int64_t SamplesToMs(int64_t aFrames, int aFrequency)
{
    if (aFrequency <= 0)
        return 0;
    return std::max<int64_t>(0, std::llround(double(aFrames) / aFrequency * 1000.0));
}
